#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/client/write_outcome.h"
#include "services/kanban/kanban_files.h"
#include "services/kanban/kanban_records.h"

#include <QCoroTask>
#include <QHash>
#include <memory>
#include <optional>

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

    // Whether its tab is read as the write starts: a row new after the
    // write, or the values a change found, are told against that read.
    bool readsFirst() const { return _readsFirst; }

private:
    friend class KanbanService;
    KanbanCardWrite(QString operation, Row fields, WriteOutcomes::Expected expected, bool readsFirst = false);

    QString _operation;
    Row _fields;
    WriteOutcomes::Expected _expected;
    bool _readsFirst = false;
    // A new file: the Files list gives its name and description, the file
    // itself its content and type.
    std::optional<WriteOutcomes::Sent> _file;
};

// One change to the board: a new card, a card moved to another column, a
// column recoloured. What it sends, and how it shows on the board read
// again after a lost reply.
class KanbanBoardWrite {
public:
    // A new card under an identifier of this write's own.
    static KanbanBoardWrite create(QString cardId, QString templateCode);
    static KanbanBoardWrite move(QString cardId, QString fromColumn, QString toColumn, QString templateCode);
    static KanbanBoardWrite paintColumn(QString columnId, QString fromColor, QString color, QString templateCode);

private:
    friend class KanbanService;
    KanbanBoardWrite(QString operation, QString id, Row fields, WriteOutcomes::Sent sent, bool columns, Row opened);

    QString _operation;
    QString _id;
    Row _fields;
    WriteOutcomes::Sent _sent;
    bool _columns = false; // it changes a column, not a card
    Row _opened; // the card or column as the board showed it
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
    // A new card, a move or a column's colour. A new card's identifier is
    // its own: repeating it with the same one makes no second card.
    QCoro::Task<> write(KanbanBoardWrite change) const;
    // How a board write shows on the boards of `templateCode` read again:
    // the card keyed by the write's identifier, or the column, holding
    // what it sent.
    static WriteOutcomes::Reread judge(const KanbanBoardWrite &change, const QList<KanbanBoard> &boards,
                                       const QString &templateCode);

    // The card. Its editable fields, from its "Read".
    QCoro::Task<QList<KanbanField>> fields(QString cardId) const;
    // One of its lists, rows as they come.
    QCoro::Task<RowList> list(KanbanCardList list, QString cardId) const;
    // Throws BrevantException, unconfirmed unless the reply confirms it.
    QCoro::Task<> write(QString cardId, KanbanCardWrite change) const;
    // How a card write shows in its tab read again: `before`, the tab as
    // read when the write started (or as the dialog opened it), `after`,
    // now. A new file's content and type are read from the file itself.
    QCoro::Task<WriteOutcomes::Reread> judge(KanbanCardWrite change, RowList before, RowList after) const;
    // A stored file, as the address a Files row gives reads: its content
    // (Conteudo, in Base64) and media type (Tipo). None when it cannot be
    // read, or is kept elsewhere than on the server, over https.
    QCoro::Task<std::optional<Row>> file(Row listed) const;

    // The text of an unconfirmed write.
    static QString unconfirmedText();
    static bool confirmed(const RowList &rows);
    // The columns of the Query reply rows: their payloads joined into one list.
    static QList<KanbanBoard> readBoards(const RowList &rows);
    // The boards as rows: one per card (id, its column as State, the
    // template read as Cards), or one per column (id, Color, Cards).
    static RowList cardRows(const QList<KanbanBoard> &boards, const QString &templateCode);
    static RowList columnRows(const QList<KanbanBoard> &boards, const QString &templateCode);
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
