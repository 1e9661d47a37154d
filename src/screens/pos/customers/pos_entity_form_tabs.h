#pragma once

#include "models/row.h"
#include "services/client/write_outcome.h"
#include "services/values/lookup_values.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

class PosEntityFormController;

// The customer card's sub-record tabs: 0 (the record), 1 contacts,
// 2 addresses, 3 brand and model, 8 prices, 9 map points. Each is read once
// when first selected (again as a write in its dialog starts, and after
// it); a new customer has none but the record. A part of its card's controller, which it tells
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
    // callback's failure. The tab's rows are read as the write starts; a
    // write with no clear answer reads them again (the tab then shows
    // them) and WriteOutcomes judges what it sent: a new row not there
    // before that holds it, the row holding it, the row gone. Done, the
    // card's notice says so; else PosEntityActionError says what the read
    // found.
    QCoro::Task<> executeTab(int tab, QString operation, Row fields);

private:
    QCoro::Task<std::optional<RowList>> _readRows(int tab, QString code);
    static WriteOutcomes::Expected _expected(int tab, const QString &operation, const Row &fields);
    static bool _unknown(const std::exception_ptr &failure);

    PosEntityFormController &_owner;
    int _tabIndex = 0;
    bool _tabLoading = false;
    std::optional<QString> _tabError;
    QHash<int, RowList> _tabRows;
};
