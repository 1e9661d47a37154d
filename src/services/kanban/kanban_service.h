#pragma once

#include "models/brevant_session.h"
#include "services/kanban/kanban_records.h"
#include "models/row.h"

#include <QCoroTask>
#include <QHash>
#include <memory>

class BrevantService;

// The kanban screens' one road to the back end: every operation is the
// back-office action "Kanban.<operation>", sent with every field, blank
// ones too. A value: copies share the client.
class KanbanService {
public:
    KanbanService() = default;
    KanbanService(std::shared_ptr<BrevantService> client, BrevantSession session);

    const BrevantSession &session() const { return _session; }
    bool isValid() const { return bool(_client); }

    QCoro::Task<RowList> call(QString operation, Row fields = {}, QString id = {}) const;
    // The rows, only when one of them has Confirmado "1" or "true";
    // otherwise a BrevantException that asks the user to refresh.
    QCoro::Task<RowList> write(QString operation, QString id, Row fields) const;
    // The columns of a "Query".
    QCoro::Task<QList<KanbanBoard>> boards(Row filter) const;
    // The editable fields of a card, from its "Read".
    QCoro::Task<QList<KanbanField>> fields(QString cardId) const;

    // The text of an unconfirmed write.
    static QString unconfirmedText();
    static bool confirmed(const RowList &rows);
    // The columns of the Query reply rows: their payloads joined into one list.
    static QList<KanbanBoard> readBoards(const RowList &rows);
    static QList<KanbanField> readFields(const RowList &rows);
    // The Values document of a save: the writable fields whose edited text
    // differs from their value. "<fields></fields>" when none does. Throws
    // BrevantException (invalidRequest) naming a field whose text XML cannot
    // carry.
    static QString changedFields(const QList<KanbanField> &fields, const QHash<QString, QString> &values);
    // A random (version 4) UUID from the system's secure source.
    static QString newId();

private:
    std::shared_ptr<BrevantService> _client;
    BrevantSession _session;
};
