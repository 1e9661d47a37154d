#pragma once

#include "services/kanban/kanban_permissions_service.h"

#include <QDialog>
#include <QHash>
#include <optional>

class KanbanPermissionsController;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QPlainTextEdit;
class BvValueList;

// The switches of what one user may do on one card, grouped, with the bulk
// and permission-state actions. Opening it reads; only the user's actions
// write.
class KanbanPermissionsDialog : public QDialog {
    Q_OBJECT
public:
    KanbanPermissionsDialog(KanbanService api, QString cardId, QString userId, QWidget *parent = nullptr);

    KanbanPermissionsController *controller() const { return _controller; }
    QCheckBox *permissionSwitch(const QString &id) const { return _switches.value(id); }
    QLabel *errorLabel() const { return _error; }
    QPushButton *retryButton() const { return _retry; }

    void reject() override;

private:
    void _refresh();

    KanbanPermissionsController *_controller;
    QProgressBar *_busy;
    QLabel *_error;
    QPushButton *_retry;
    QHash<QString, QCheckBox *> _switches;
    QList<QPushButton *> _actions;
    QPushButton *_close;
};

// Picks a permission state to copy from or save as.
class PermissionStateDialog : public QDialog {
    Q_OBJECT
public:
    // `kept`: a choice to start from, as made before.
    PermissionStateDialog(QList<KanbanOption> options, bool copy, QWidget *parent = nullptr,
                          std::optional<KanbanStateChoice> kept = std::nullopt);

    // The state, with the observation when saving; none until accepted.
    std::optional<KanbanStateChoice> result() const { return _result; }
    BvValueList *stateList() const { return _state; }

private:
    bool _copy;
    std::optional<QString> _code;
    std::optional<KanbanStateChoice> _result;
    BvValueList *_state;
    QPlainTextEdit *_observation = nullptr;
    QPushButton *_done;
};
