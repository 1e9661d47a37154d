#pragma once

#include "services/client/write_outcome.h"
#include "services/kanban/kanban_permissions_service.h"
#include "support/guarded_operation.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What one user may do on one card: the switches follow the row the last
// read or confirmed write gave; a write whose reply was lost reads them
// again before the user can repeat it.
class KanbanPermissionsController : public QObject {
    Q_OBJECT
public:
    // The state chooser: the state chosen among the offered ones (with an
    // observation when saving), or none. It starts from the choice given,
    // when there is one.
    using StateChooser = std::function<QCoro::Task<std::optional<KanbanStateChoice>>(
        QList<KanbanOption>, bool copy, std::optional<KanbanStateChoice> kept)>;

    KanbanPermissionsController(KanbanService api, QString cardId, QString userId, QObject *parent = nullptr);

    void setStateChooser(StateChooser chooser) { _chooser = std::move(chooser); }

    const QString &cardId() const { return _api.cardId(); }
    const QString &userId() const { return _api.userId(); }
    const std::optional<Row> &row() const { return _row; }
    bool busy() const { return _operation.isBusy(); }
    const std::optional<QString> &errorText() const { return _errorText; }
    // Whether the permission row holds this column on; off without a row.
    bool isOn(const QString &column) const;
    // Switches and bulk actions act only with a row and while idle.
    bool canAct() const { return _row.has_value() && !_operation.isBusy(); }
    // The state last chosen to copy or to save as, with its observation,
    // while that write is not known done: the chooser opens on it again.
    const std::optional<KanbanStateChoice> &kept(bool copy) const { return copy ? _keptCopy : _keptSave; }

    QCoro::Task<> load();
    QCoro::Task<> setPermission(QString id, bool on);
    // "Todos", "Nenhum", "Só Ver".
    QCoro::Task<> setAll(bool on);
    QCoro::Task<> viewOnly();
    QCoro::Task<> stateAction(bool copy);

Q_SIGNALS:
    void changed();

private:
    // A confirmed row the write returns; written one at a time.
    using Write = std::function<QCoro::Task<Row>()>;

    QCoro::Task<> _read();
    // True when the write counts as done.
    QCoro::Task<bool> _guardedWrite(Write write, WriteOutcomes::Sent sent);
    QCoro::Task<> _write(Write write, WriteOutcomes::Sent sent, std::shared_ptr<bool> done);
    QCoro::Task<> _readStates(bool copy, std::shared_ptr<QList<KanbanOption>> states);

    KanbanPermissionsService _api;
    StateChooser _chooser;
    std::optional<Row> _row;
    std::optional<QString> _errorText;
    std::optional<KanbanStateChoice> _keptCopy;
    std::optional<KanbanStateChoice> _keptSave;
    // Reads and writes one at a time; a failure becomes the error text.
    GuardedOperation _operation;
};
