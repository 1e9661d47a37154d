#pragma once

#include "models/row.h"
#include "services/client/write_outcome.h"
#include "services/kanban/kanban_records.h"
#include "services/kanban/kanban_service.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// One permission of the catalogue: the reply column that carries it, the id
// an update sends, and its group and label (Portuguese, translated where
// shown).
struct KanbanPermission {
    QString group;
    QString column;
    QString id;
    QString label;

    // The 21 permissions in display order.
    static const QList<KanbanPermission> &all();
};

// A set of permissions chosen by its state: saved with an observation, or
// copied without one.
struct KanbanStateChoice {
    QString state;
    std::optional<QString> observation;
};

// What one user may do on one card, over the kanban service. Nothing
// written is trusted until the reply echoes it in full: one row, every
// permission column a clear yes or no, the values sent, the card and the
// user. A value, as the kanban service is.
class KanbanPermissionsService {
public:
    KanbanPermissionsService(KanbanService api, QString cardId, QString userId);

    const QString &cardId() const { return _cardId; }
    const QString &userId() const { return _userId; }

    // The permission row.
    QCoro::Task<Row> read() const;
    // One permission on or off by its id; "todos" is every one, and "ver"
    // on is view only. The row the reply confirmed.
    QCoro::Task<Row> set(QString permission, bool on) const;
    // The states the chooser offers to copy or to save as.
    QCoro::Task<QList<KanbanOption>> states(bool copy) const;
    QCoro::Task<Row> applyState(bool copy, KanbanStateChoice choice) const;
    // The permissions read again after a write whose reply was lost, into
    // `found`: the write counts as done when the switches it sent hold what
    // it sent (WriteOutcomes::changed against `before`).
    QCoro::Task<WriteOutcomes::Reread> reread(Row before, WriteOutcomes::Sent sent,
                                              std::shared_ptr<RowList> found) const;
    // What `set` sends, as the permission row gives it back: the switch's
    // column, or every column for "todos". "Só Ver" leaves the others to
    // the server, and a state's switches are the server's: nothing to
    // recognise them by (an empty set).
    static WriteOutcomes::Sent sentBySet(const QString &permission, bool on);

    // The accepted row of a reply; throws the unconfirmed BrevantException.
    static Row snapshot(const RowList &rows, bool confirmation, const Row &echoes, const QString &cardId,
                        const QString &userId);
    // The chooser's entries: code State, else Code; label Label, else Name
    // (as sent), else "Sem descrição" translated; a repeated code keeps its
    // place, takes the later label; rows without a code are left out.
    static QList<KanbanOption> stateOptions(const RowList &rows);
    // A permission column's value as a yes.
    static bool isYes(const QString &value);

private:
    QCoro::Task<Row> _write(QString operation, Row values) const;

    KanbanService _api;
    QString _cardId;
    QString _userId;
};
