#pragma once

#include "models/brevant_session.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class BrevantService;
class BvValueList;
class FervDashboard;
class RepairHomeController;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class RecordTable;

// The workspace's body for its three repair modules: view 0 the dashboard,
// view 1 the repair list, view 2 the service order. The
// state lives in the shared RepairHomeController, so a module switch keeps
// what the other views hold.
class FervNativeScreen : public QWidget {
    Q_OBJECT
public:
    FervNativeScreen(RepairHomeController *home, std::shared_ptr<BrevantService> service, BrevantSession session,
                     int view, std::function<void()> back, QWidget *parent = nullptr);
    ~FervNativeScreen() override;

    RepairHomeController *home() const { return _home; }
    // The workspace's refresh.
    void reload();
    // Opens a list row in the editor (nothing for a row without number);
    // the list reloads when the editor closes.
    void openRow(int index);
    void createRepair();

private:
    void _buildList();
    void _refresh();
    void _refreshTable();
    void _retranslate();
    void _openEditor(const QString &identifier, int index);

    QPointer<RepairHomeController> _home;
    std::function<void()> _back;
    FervDashboard *_dashboard = nullptr;
    QLabel *_searchLabel = nullptr;
    QLineEdit *_search = nullptr;
    BvValueList *_state = nullptr;
    QPushButton *_searchButton = nullptr;
    QPushButton *_newButton = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_error = nullptr;
    QLabel *_empty = nullptr;
    RecordTable *_table = nullptr;
};
