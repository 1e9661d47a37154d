#pragma once

#include "models/row.h"
#include "services/client/session_client.h"
#include "services/client/write_outcome.h"
#include "services/values/lookup_values.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class BrevantService;

// The categories' one road to the back end: the catalogue's category
// filter, a category read again to be edited, the category editor's option
// lists and its save. Failures are the client's BrevantException. A value:
// copies share the client.
class CategoryService {
public:
    CategoryService() = default;
    CategoryService(std::shared_ptr<BrevantService> client, BrevantSession session);

    bool isValid() const { return _requests.isValid(); }

    // The company's active categories (50 at most asked; one that does not
    // say is active): code and label by the first filled key, "Sem
    // descrição" (translated) without a label.
    QCoro::Task<QList<LookupEntry>> activeCategories() const;
    // The category whose first filled Categoria or Codigo is `code`, read
    // again; none when the server does not return it.
    QCoro::Task<std::optional<Row>> readCategory(QString code) const;

    // The editor's option-list fields, in the order they load.
    static const QStringList &optionFields();
    // A field's options in reply order: code and label per row that has
    // both; repeats stay.
    QCoro::Task<QList<LookupEntry>> options(QString field) const;

    // Creates or updates the category with every field, empty ones too;
    // completes once the reply confirms it (see saveBvCategory).
    QCoro::Task<> save(Row values, bool create) const;
    // A save whose reply was lost, judged by the category read again by its
    // code: created (`before`: the category as the create started, none
    // when it was not there), a new one holding every value sent; updated,
    // every value sent held, those changed since it was `opened` included.
    QCoro::Task<WriteOutcomes::Reread> rereadSave(Row sent, Row opened, bool create,
                                                  std::optional<Row> before = std::nullopt) const;

private:
    QCoro::Task<RowList> _withCode(QString code) const;

    SessionClient _requests;
};
