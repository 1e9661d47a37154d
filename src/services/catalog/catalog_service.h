#pragma once

#include "models/row.h"
#include "services/client/session_client.h"
#include "services/catalog/catalog_line_editor.h"
#include "services/client/write_outcome.h"
#include "services/values/lookup_values.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class BrevantService;

// The article editor's one road to the back end: the article and its two
// sections, the pick lists of its fields, the article search, and the lists
// its detail panels show and write (prices, translations, components,
// compatibles, industrialisation, stock movements). Lists come back as the
// server's rows, which the panels show as they come; a write gives nothing
// back, the panel reads its list again to see it. Failures are the client's
// BrevantException. A value: copies share the client.
class CatalogService {
public:
    CatalogService() = default;
    CatalogService(std::shared_ptr<BrevantService> client, BrevantSession session);

    const BrevantSession &session() const { return _requests.session(); }
    bool isValid() const { return _requests.isValid(); }

    // The article read by its reference: the first row whose Referencia is
    // `reference`, or none.
    QCoro::Task<std::optional<Row>> readArticle(QString reference) const;
    // Saves one section (the editor's values with their control keys, see
    // catalogSaveRequest) with every field, empty ones too, and gives the
    // confirming row.
    QCoro::Task<Row> saveSection(Row values) const;
    // A section save whose reply was lost, judged by the article read again:
    // created, it is there with a stamp and holds what was sent; updated,
    // the stamp sent back still there says no save landed, a new one counts
    // only with the changes sent held. The row read goes to `read` when it
    // has its stamp.
    QCoro::Task<WriteOutcomes::Reread> rereadSection(QString reference, QString section, QString stampSent,
                                                     bool wasNew, Row changes, std::shared_ptr<Row> read) const;
    // The articles a text finds (reference or description), as the server
    // lists them.
    QCoro::Task<RowList> searchArticles(QString text) const;

    // The fields with a pick list, in the order they load.
    static const QStringList &lookupFields();
    // A field's pick list: code and description per row that has a code.
    QCoro::Task<QList<LookupEntry>> lookup(QString field) const;
    // The signed-in company's country from its header (Pais, else
    // Pais_Empresa); none when the header has no row.
    QCoro::Task<std::optional<QString>> companyCountry() const;

    // The article's price lines.
    QCoro::Task<RowList> prices(QString reference) const;
    // Adds or changes a price line: the editor's values under the reference.
    QCoro::Task<> savePrice(QString reference, Row price, bool change) const;
    // Deletes the line by its type, start and stamp.
    QCoro::Task<> deletePrice(QString reference, Row line) const;

    // The article's translations, and the languages the server offers.
    QCoro::Task<RowList> translations(QString reference) const;
    QCoro::Task<RowList> languageOptions() const;
    QCoro::Task<> createTranslation(QString reference, QString language, QString description) const;
    // Deletes the translation by its language, entity and stamp.
    QCoro::Task<> deleteTranslation(QString reference, Row translation) const;

    // The article's lines of one kind.
    QCoro::Task<RowList> links(CatalogLinkKind kind, QString reference) const;
    // Adds or changes a line: the editor's values under the reference.
    QCoro::Task<> saveLink(CatalogLinkKind kind, QString reference, Row line, bool change) const;
    // Deletes the line by its linked article and stamp.
    QCoro::Task<> deleteLink(CatalogLinkKind kind, QString reference, Row line) const;

    // The article's stock movements from `start` to `end` (yyyy-MM-dd) in
    // one view ("conta", "todos", ...).
    QCoro::Task<RowList> stockMovements(QString reference, QString view, QString start, QString end) const;

private:
    // An action that changes nothing (SessionClient::read).
    QCoro::Task<RowList> _read(QString action, QString query, Row fields) const;
    QCoro::Task<RowList> _query(QString action, QString search) const;
    // A panel's list, read by the article's reference.
    QCoro::Task<RowList> _list(QString action, QString reference) const;
    // A panel's write under the article's reference; its reply's rows are
    // not read.
    QCoro::Task<> _write(QString action, QString reference, Row fields) const;

    SessionClient _requests;
};
