#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/client/write_outcome.h"
#include "services/kanban/kanban_files.h"
#include "services/kanban/kanban_records.h"

#include <QCoroTask>
#include <QHash>
#include <memory>

class BrevantService;

// The lists of a card beside its fields, each read by its own operation.
enum class KanbanCardList { users, notes, files, history, maps, links };

// One change to a card: what it sends, and how it shows in the list it
// changes when that list is read again after a lost reply. Made only by the
// named changes below.
class KanbanCardWrite {
public:
    // The Values document of changedFields(), and the edited values it
    // holds, by field id.
    static KanbanCardWrite save(QString values, Row edited);
    static KanbanCardWrite wait(bool waiting);
    static KanbanCardWrite addUser(QString user, bool coOwner);
    static KanbanCardWrite deleteUser(QString user);
    static KanbanCardWrite addNote(QString recipient, QString text);
    // `date` as the note's row gave it.
    static KanbanCardWrite react(QString messageId, bool like, QString date);
    static KanbanCardWrite addFile(const KanbanFiles::ChosenFile &file, QString description);
    static KanbanCardWrite deleteFile(QString file, QString date);
    static KanbanCardWrite saveMap(QString address, QString latitude, QString longitude);
    static KanbanCardWrite addLink(QString url, QString note);
    static KanbanCardWrite deleteLink(QString link);

    // How the write shows in its tab read again.
    const WriteOutcomes::Expected &expected() const { return _expected; }

private:
    friend class KanbanService;
    KanbanCardWrite(QString operation, Row fields, WriteOutcomes::Expected expected);

    QString _operation;
    Row _fields;
    WriteOutcomes::Expected _expected;
};

// The kanban screens' one road to the back end: every operation is the
// back-office action "Kanban.<operation>", sent with every field, blank
// ones too. A value: copies share the client, and an operation touches the
// service only before its first wait, so the service may go meanwhile.
class KanbanService {
public:
    KanbanService() = default;
    KanbanService(std::shared_ptr<BrevantService> client, BrevantSession session);

    const BrevantSession &session() const { return _session; }
    bool isValid() const { return bool(_client); }

    // The board screen. The lookup's rows as they come: users and templates,
    // told apart by their Kind.
    QCoro::Task<RowList> lookup() const;
    // The columns of a template's cards for the signed-in user between two
    // dates.
    QCoro::Task<QList<KanbanBoard>> boards(QString templateCode, QString begin, QString end, bool openOnly) const;
    // A new card of the template under `cardId`; repeating it with the same
    // identifier makes no second card.
    QCoro::Task<> create(QString cardId, QString templateCode) const;
    QCoro::Task<> move(QString cardId, QString columnId) const;
    QCoro::Task<> paintColumn(QString columnId, QString templateCode, QString color) const;

    // The card. Its editable fields, from its "Read".
    QCoro::Task<QList<KanbanField>> fields(QString cardId) const;
    // One of its lists, rows as they come.
    QCoro::Task<RowList> list(KanbanCardList list, QString cardId) const;
    // Throws BrevantException, unconfirmed unless the reply confirms it.
    QCoro::Task<> write(QString cardId, KanbanCardWrite change) const;

    // The text of an unconfirmed write.
    static QString unconfirmedText();
    static bool confirmed(const RowList &rows);
    // The columns of the Query reply rows: their payloads joined into one list.
    static QList<KanbanBoard> readBoards(const RowList &rows);
    static QList<KanbanField> readFields(const RowList &rows);
    // The writable fields whose edited text differs from their value, by id.
    static Row editedFields(const QList<KanbanField> &fields, const QHash<QString, QString> &values);
    // The Values document of a save: editedFields(), each with its stamp.
    // "<fields></fields>" when none. Throws BrevantException
    // (invalidRequest) naming a field whose text XML cannot carry.
    static QString changedFields(const QList<KanbanField> &fields, const QHash<QString, QString> &values);
    // A random (version 4) UUID from the system's secure source.
    static QString newId();

private:
    // The user's permissions on a card go through the same road.
    friend class KanbanPermissionsService;

    QCoro::Task<RowList> _call(QString operation, Row fields, QString id, bool readOnly) const;
    // An operation that changes nothing (readOnly): it may go once more
    // when its connection closed before any answer.
    QCoro::Task<RowList> _read(QString operation, Row fields = {}, QString id = {}) const;
    // The rows, only when one of them has Confirmado "1" or "true";
    // otherwise a BrevantException that asks the user to refresh.
    QCoro::Task<RowList> _write(QString operation, QString id, Row fields) const;

    std::shared_ptr<BrevantService> _client;
    BrevantSession _session;
};
