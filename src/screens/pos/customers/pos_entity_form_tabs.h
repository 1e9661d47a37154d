#pragma once

#include "models/row.h"
#include "services/values/lookup_values.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class PosEntityFormController;

// The customer card's sub-record tabs: 0 (the record), 1 contacts,
// 2 addresses, 3 brand and model, 8 prices, 9 map points. Each is read once
// when first selected (again after a write in its dialog); a new customer
// has none but the record. A part of its card's controller, which it tells
// of each change.
class PosEntityFormTabs {
public:
    explicit PosEntityFormTabs(PosEntityFormController &owner);

    static const QList<int> &numbers();
    int tabIndex() const { return _tabIndex; }
    // Another number selects 0; a new customer stays on 0.
    void selectTab(int tab);
    bool tabEnabled(int tab) const;
    bool tabLoading() const { return _tabLoading; }
    const std::optional<QString> &tabError() const { return _tabError; }
    // None while the tab was not read.
    std::optional<RowList> tabRows(int tab) const;
    QCoro::Task<> loadTab(int tab);
    // After a confirmed write in the tab's dialog: read it again.
    QCoro::Task<> reloadTab(int tab);
    static QString tabAction(int tab);
    static QString tabLabelKey(int tab);
    static QString tabWriteKind(int tab);
    static QString newButtonKey(int tab); // empty: no button
    // Rows of tabs 1, 2 and 9 open the sub-record dialog.
    static bool tabOpensDialog(int tab) { return tab == 1 || tab == 2 || tab == 9; }
    Row tabDialogFields(int tab, const Row &row) const;
    QCoro::Task<QHash<QString, QList<LookupEntry>>> tabDialogLookups(int tab, Row fields);
    static bool canDelete(const Row &row) { return !row.isEmpty() && row.value(u"Sistema") != u"1"; }
    // "Soap_Bv.<operation>_<kind>" with the entity code. Throws the
    // callback's failure.
    QCoro::Task<> executeTab(int tab, QString operation, Row fields);

private:
    PosEntityFormController &_owner;
    int _tabIndex = 0;
    bool _tabLoading = false;
    std::optional<QString> _tabError;
    QHash<int, RowList> _tabRows;
};
