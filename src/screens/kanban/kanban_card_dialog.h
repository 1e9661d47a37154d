#pragma once

#include "services/kanban/kanban_service.h"
#include "widgets/record_table.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <functional>

class KanbanCardDialogController;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

// The dialog of one card: a header with save and cancel, and seven tabs
// (data, users, notes, files, history, map, links), each read when first
// shown. Closes with Accepted when some write was confirmed.
class KanbanCardDialog : public QDialog {
    Q_OBJECT
public:
    KanbanCardDialog(KanbanService api, KanbanCard card, RowList lookupRows, QWidget *parent = nullptr);
    ~KanbanCardDialog() override;

    KanbanCardDialogController *controller() const { return _controller; }
    QTabWidget *tabs() const { return _tabs; }
    QPushButton *headerSave() const { return _save; }
    QLabel *errorLabel() const { return _error; }
    QLabel *noticeLabel() const { return _notice; }
    // The check messages under the Data tab's fields, by bind.
    const QHash<QString, QString> &fieldErrors() const { return _fieldErrors; }
    // Runs the form checks and, when they pass, the save.
    void save();
    // Rebuilds the shown tab now rather than on the next turn of the loop.
    void refreshNow();

    void reject() override;

    // The height of a table's rows: three lines of text, within 48 to 96.
    static int tableRowHeight(const QFontMetrics &metrics)
    {
        return std::clamp(metrics.lineSpacing() * 3 + 8, 48, 96);
    }

private:
    void _scheduleRefresh() { _refreshTimer.start(); }
    void _refresh();
    // The header's messages, without drawing the tab again.
    void _showMessages();
    QWidget *_body(int tab);
    QWidget *_dataTab();
    QWidget *_fieldWidget(const KanbanField &field);
    QWidget *_usersTab();
    QWidget *_notesTab();
    QWidget *_filesTab();
    QWidget *_mapsTab();
    QWidget *_linksTab();
    // The buttons at the end of a row, and what a press on one does.
    using RowButtons = std::function<CellButtons(const Row &)>;
    using ButtonAction = std::function<void(const Row &, const QString &name)>;
    QWidget *_table(int tab, const QList<std::pair<QString, QString>> &columns,
                    std::function<void(const Row &)> onTap = {}, RowButtons buttons = {}, ButtonAction onButton = {});
    QWidget *_userSelect(const QString &caption, const QString &current, std::function<void(const QString &)> chosen);
    void _start(QCoro::Task<> &&task);
    void _openPermissions(const QString &userId);

    KanbanCardDialogController *_controller;
    QTabWidget *_tabs;
    QLabel *_user;
    QPushButton *_cancel;
    QPushButton *_save;
    QToolButton *_close;
    QProgressBar *_saving;
    QLabel *_error;
    QLabel *_notice;
    QList<QWidget *> _pages;
    QHash<QString, QString> _fieldErrors;
    // Each tab's record table, kept while the tab is drawn anew: new rows
    // are one reset, anything else only draws its buttons again.
    QHash<int, QPointer<RecordTable>> _tables;
    QTimer _refreshTimer;
};
