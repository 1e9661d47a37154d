#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/repair/repair_service.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class BrevantService;

// The state the three repair modules share: the view (0 dashboard, 1 list,
// 2 service order), the list with its search, state filter and order, and
// the dashboard's figures. Only the newest load applies what it read.
class RepairHomeController : public QObject {
    Q_OBJECT
public:
    RepairHomeController(std::shared_ptr<BrevantService> service, BrevantSession session, int view,
                       QObject *parent = nullptr);
    ~RepairHomeController() override;

    const RepairService &repairs() const { return _repairs; }
    const BrevantSession &session() const { return _repairs.session(); }
    int view() const { return _view; }

    // The workspace shows another view, or the session or server changed:
    // a change starts clean (search, state, order, lookups) and loads. True
    // when it changed anything.
    bool configure(std::shared_ptr<BrevantService> service, BrevantSession session, int view);

    const QString &searchText() const { return _searchText; }
    void setSearchText(const QString &text) { _searchText = text; }
    const QString &chosenState() const { return _chosenState; }
    // The state list's entries: "<Todos>" ("%") first, then one per state row.
    QList<std::pair<QString, QString>> stateEntries() const;
    bool hasStates() const { return _stateRows.has_value(); }

    const RowList &rows() const { return _rows; }
    int sortColumn() const { return _sortColumn; }
    bool ascending() const { return _ascending; }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    const Row &summary() const { return _summary; }
    const RowList &activities() const { return _activities; }

    QCoro::Task<> load();
    // A header tap: the direction a table asks for it.
    void sort(int column, bool ascending);
    // The direction a tap on a header asks for.
    bool ascendingForTap(int column) const { return column == _sortColumn ? !_ascending : true; }
    // A state chosen in the filter: the rows go at once, then a load.
    QCoro::Task<> chooseState(QString state);
    // The screen goes: loads on their way apply nothing.
    void close() { _loads.invalidate(); }

Q_SIGNALS:
    void changed();

private:
    QString _stateKey() const;
    QCoro::Task<> _loadList(LatestRequest::Ticket ticket);
    QCoro::Task<> _loadDashboard(LatestRequest::Ticket ticket);

    RepairService _repairs;
    int _view = 0;
    QString _searchText;
    RowList _rows;
    int _sortColumn = 0;
    bool _ascending = false;
    QString _chosenState = QStringLiteral("%");
    std::optional<RowList> _stateRows;
    QString _stateRowsKey;
    bool _loading = true;
    std::optional<QString> _error;
    LatestRequest _loads;
    Row _summary;
    RowList _activities;
};
