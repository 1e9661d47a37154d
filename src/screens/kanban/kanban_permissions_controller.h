#pragma once

#include "services/kanban/kanban_service.h"
#include "support/guarded_operation.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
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

// What one user may do on one card. Nothing written is trusted until the
// reply echoes it in full: one row, every permission column a clear yes or
// no, the values sent, the card and the user.
class KanbanPermissionsController : public QObject {
    Q_OBJECT
public:
    // The state chooser: the chosen fields (State, and Observation when
    // saving), or none.
    using StateChooser = std::function<QCoro::Task<std::optional<Row>>(RowList, bool)>;

    KanbanPermissionsController(KanbanService api, QString cardId, QString userId, QObject *parent = nullptr);

    void setStateChooser(StateChooser chooser) { _chooser = std::move(chooser); }

    const QString &cardId() const { return _cardId; }
    const QString &userId() const { return _userId; }
    const std::optional<Row> &row() const { return _row; }
    bool busy() const { return _operation.isBusy(); }
    const std::optional<QString> &errorText() const { return _errorText; }
    // Whether the permission row holds this column on; off without a row.
    bool isOn(const QString &column) const;
    // Switches and bulk actions act only with a row and while idle.
    bool canAct() const { return _row.has_value() && !_operation.isBusy(); }

    QCoro::Task<> load();
    QCoro::Task<> write(QString operation, Row values);
    QCoro::Task<> setPermission(QString id, bool on);
    // "Todos", "Nenhum", "Só Ver".
    QCoro::Task<> setAll(bool on);
    QCoro::Task<> viewOnly();
    QCoro::Task<> stateAction(bool copy);

    // The accepted row of a reply; throws the unconfirmed BrevantException.
    static Row snapshot(const RowList &rows, bool confirmation, const Row &echoes, const QString &cardId,
                        const QString &userId);
    // The chooser's entries: code State, else Code; label Label, else Name,
    // else "Sem descrição"; a repeated code keeps its place, takes the later
    // label; rows without a code are left out.
    static QList<KanbanOption> stateOptions(const RowList &rows);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _read();
    QCoro::Task<> _write(QString operation, Row values);
    QCoro::Task<> _readStates(bool copy, std::shared_ptr<RowList> states);

    KanbanService _api;
    QString _cardId;
    QString _userId;
    StateChooser _chooser;
    std::optional<Row> _row;
    std::optional<QString> _errorText;
    // Reads and writes one at a time; a failure becomes the error text.
    GuardedOperation _operation;
};
