#pragma once

#include "models/row.h"
#include "screens/pos/customers/pos_entity_form_controller.h"
#include "services/values/lookup_values.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

// The value lists of the customer card, with the country, state and
// municipality cascade. A part of its card's controller, on the
// controller's fields.
class PosEntityFormLists {
public:
    using List = PosEntityFormController::List;

    explicit PosEntityFormLists(PosEntityFormController &owner);

    const QList<LookupEntry> &list(List which) const;
    // A choice in a value list (empty: none); a country empties state and
    // municipality and reads the states again, a state the municipalities.
    void choose(const QString &key, const QString &code);
    bool lookupsLoading() const { return _lookupsLoading; }
    QCoro::Task<> loadLookups();
    QCoro::Task<> loadStates();
    QCoro::Task<> loadCities();
    // A list read through the card's callback; empty when it cannot be read.
    QCoro::Task<RowList> read(QString name, QString query);

    static QList<LookupEntry> parseLookup(const RowList &rows, const QStringList &codeKeys,
                                          const QStringList &descriptionKeys);
    // Case is ignored: a current code already listed adds nothing.
    static QList<LookupEntry> withCurrent(const QList<LookupEntry> &list, const QString &current);

private:
    PosEntityFormController &_owner;
    bool _lookupsLoading = false;
    std::array<QList<LookupEntry>, 8> _lists;
};
