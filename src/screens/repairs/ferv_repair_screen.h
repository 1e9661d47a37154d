#pragma once

#include "services/repair/repair_editor_service.h"
#include "widgets/record_table.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class FervRepairController;
class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class RepairTabBar;
class QToolButton;
class QVBoxLayout;

// Pushes the repair editor and completes when it closes: with the new
// identifier after a create, else with nothing.
QCoro::Task<QVariant> openRepairEditor(QWidget *from, RepairEditorService repair, Row initial);

// The repair editor page: seven tabs over one FervRepairController, the
// message line, the command row and "Voltar". Widgets only bind to the
// controller's value store and forward taps.
class FervRepairScreen : public QWidget {
    Q_OBJECT
public:
    FervRepairScreen(RepairEditorService repair, Row initial, QWidget *parent = nullptr);
    ~FervRepairScreen() override;

    FervRepairController *controller() const { return _controller; }
    void start();

    // The laboratory's description field: an article's name fits.
    static constexpr int descriptionWidth = 340;

    // A column of a record table: its label and the names it reads.
    struct GridColumn {
        QString label;
        QStringList names;
    };
    // The button at the end of each line of a record table, and what it
    // does with its row; `enabled` is asked whenever the line is drawn.
    struct GridAction {
        CellButton button;
        std::function<bool()> enabled;
        std::function<void(const Row &)> run;
    };

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _build();
    void _refresh();
    void _rebuildTab();
    // New rows for the tab shown: its tables take them, the rest stays.
    void _showData();
    // The repair's service order, as a page over the editor.
    QCoro::Task<> _openServiceOrder();
    QList<RowList> _tabData() const;
    void _run(QCoro::Task<> &&task);
    void _close(const QVariant &result = {});

    // Controls bound to one key of the value store.
    QWidget *_field(const QString &key, const QString &label, int lines = 1, bool numeric = false,
                    bool readOnly = false);
    QCheckBox *_check(const QString &key, const QString &label);
    QWidget *_lookupField(const QString &key, const QString &label, const QString &list = {});
    QWidget *_customerField(const QString &key, const QString &label, bool ownCustomer);
    QGroupBox *_box(const QString &title);
    QPushButton *_button(const QString &label, std::function<void()> action);
    RecordTable *_grid(const RowList &rows, const QList<GridColumn> &columns, const QString &emptyText = {},
                       const QStringList &money = {}, std::optional<GridAction> action = {},
                       std::function<void(const Row &)> onRow = {});
    GridAction _deleteAction(std::function<void(const Row &)> run);
    GridAction _textAction(const QString &name, const QString &label, std::function<void(const Row &)> run);

    QWidget *_general();
    QWidget *_actions();
    QWidget *_laboratory();
    QWidget *_variables();
    QWidget *_billing();
    QWidget *_history();
    QWidget *_files();
    QWidget *_commands();

    FervRepairController *_controller;
    QToolButton *_refreshButton = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_message = nullptr;
    RepairTabBar *_tabs = nullptr;
    QVBoxLayout *_tabHost = nullptr;
    QPointer<QWidget> _tabContent;
    QPushButton *_backButton = nullptr;
    int _shownTab = -1;
    bool _shownWide = false;
    QList<RowList> _shownData;
    // Each bound control keeps itself up to date through one of these.
    std::vector<std::function<void()>> _syncers;
    // The tab's tables, in the order of _tabData(): each takes new rows.
    std::vector<std::function<void(const RowList &)>> _gridResets;
};
