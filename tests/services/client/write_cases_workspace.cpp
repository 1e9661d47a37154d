// The write table's rows for the kanban board, card and permissions, the
// agenda and the administration pages. Each fake server keeps what a write
// carries and its reads give back only what the real lists give.
#include "write_table.h"

#include "fake_backend.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "platform/https_only.h"
#include "screens/agenda/agenda_controller.h"
#include "screens/agenda/agenda_editor_controller.h"
#include "screens/kanban/kanban_card_dialog_controller.h"
#include "screens/kanban/kanban_permissions_controller.h"
#include "screens/kanban/kanban_screen_controller.h"
#include "screens/workspace/tablet_admin_controller.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "services/kanban/kanban_literal.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using TestSupport::run;

using namespace WriteTable;

namespace {

// The fields a request carries, without the action's own.
Row _sentFields(const FakeBackend::Request &request)
{
    // These names address a request rather than describe a row. Dropping Query here loses nothing,
    // as the handlers that need the identifier take it from the request with elementText.
    static const QStringList own{"Action", "Version", "Query", "Page", "Operation"};
    Row fields;
    for (const auto &[field, value] : request.children(QStringLiteral("xml"))) {
        if (!own.contains(field))
            fields.insert(field, value);
    }
    return fields;
}

// The rows as a list gives them: these columns alone.
RowList _listed(const RowList &rows, const QStringList &columns)
{
    // A column that a row lacks stays absent in the result instead of appearing empty, so a reader
    // sees a missing field and not a blank one. Columns that are not named disappear: a file row
    // listed by "Nome" and "Data" loses its "Conteudo". The server's rows themselves are left as
    // they are.
    RowList listed;
    for (const Row &row : rows) {
        Row shown;
        for (const QString &column : columns) {
            if (row.contains(column))
                shown.insert(column, row.value(column));
        }
        listed.append(shown);
    }
    return listed;
}

// Counts the rows whose field has exactly this value. With the seeded series "A" and "C", asking
// for "Serie" equal to "B" gives 0 until a create has been applied.
qsizetype _holding(const RowList &rows, const QString &field, const QString &value)
{
    // A row without the field compares as whatever value() gives for a missing key, so the
    // document type and settings rows, which have no "Serie", do not count towards a series code.
    return std::count_if(rows.cbegin(), rows.cend(), [&](const Row &row) { return row.value(field) == value; });
}

const QString _uncarriableWords = QStringLiteral("não podem ser enviados");

// --- the kanban card ---------------------------------------------------------

const KanbanCard _montra{KanbanLiteral::parse("{id: 'c-7', label: 'Montra'}").toMap(), "1"};

// Drives one tab of the card dialog. A write that must not leave the terminal is produced in one
// of two ways: the send function appends the `uncarriable` text to a field, or, for a write with
// no text to append it to, the UnsentByAddress base deals with the service's address. The flag
// _byAddress picks the way, and the expected words follow it.
class KanbanScreen : public Screen, UnsentByAddress {
public:
    using Send = std::function<QCoro::Task<>(KanbanCardDialogController &, QString)>;
    using Typed = std::function<bool(const KanbanCardDialogController &)>;

    // The base takes its copy of the service before the member initialiser moves the pointer into
    // KanbanService. Bases are initialised before members, so this order holds however the list is
    // written.
    KanbanScreen(std::shared_ptr<BrevantService> service, int tab, Send send, Typed typed, bool byAddress,
                 QString unknown)
        : UnsentByAddress(service), _controller(KanbanService(std::move(service), testSession), _montra, {}),
          _send(std::move(send)), _typed(std::move(typed)), _byAddress(byAddress), _unknown(std::move(unknown))
    {
        // The tab is read at once, so the fake server's rows and responders must be in place
        // before a screen is constructed. A tab can fail on its own while the load reports
        // success, hence the second check.
        if (!run(_controller.load(tab)).ok() || _controller.tabError(tab))
            qFatal("the tab was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        // Called for both values of the flag, before the send, so the address is settled for this
        // write and not left as an earlier write had it.
        if (_byAddress)
            sendable(carriable);
        // The suffix is empty when the write is carriable and also when the address does the
        // refusing. It is non-empty in one case: not carriable and not by address.
        return _send(_controller, carriable || _byAddress ? QString() : uncarriable);
    }
    // No error reads as an empty string, so a write that went through shows nothing.
    QString shown() const override { return _controller.errorText().value_or(QString()); }
    QString notSentWords() const override { return _byAddress ? HttpsOnly::refusal() : Screen::notSentWords(); }
    // An empty _unknown means the row has no wording of its own and takes the general one. Rows
    // whose list cannot settle a lost reply pass _unclear instead.
    QString unknownWords() const override { return _unknown.isEmpty() ? Screen::unknownWords() : _unknown; }
    // Rows without a check, such as the removals and the like on a note, have no typed text to
    // lose and count as keeping it.
    bool keepsTyped() const override { return !_typed || _typed(_controller); }
    // A write repeated onto what it made holds it once (a user on the
    // card, the hold).
    std::function<int(const Server &)> heldBy;
    // Without a heldBy the number of applied writes is the answer. That suits a write that adds a
    // row each time, but not one that sets a state, where two applied writes still leave a single
    // result.
    int held(const Server &server) const override { return heldBy ? heldBy(server) : server.applied; }

private:
    KanbanCardDialogController _controller;
    Send _send;
    Typed _typed;
    bool _byAddress;
    QString _unknown;
};

// What a card write's row needs: its operation and list, how the server
// keeps it, what the list gives back, and the user's write.
struct CardRow {
    // The part after "Kanban.": "Note.Add" is served as "Kanban.Note.Add", and the writeKey in the
    // table has to spell out the same full key.
    QString operation;
    QString list; // the read of its tab
    int tab;
    // The rows held before the first write; left empty for lists that start with nothing, as
    // notes, links and files do.
    RowList start;
    // Changes the held rows by one write. `sent` is without the action's own fields, so the Query
    // element is handed over separately as `id`.
    std::function<void(Server &, const Row &sent, const QString &id)> apply;
    // Empty means the rows are given back whole. Naming columns hides what the server keeps but
    // the list does not tell, such as "CoOwner" among the users.
    QStringList columns; // what the list gives
    // Receives the text to append to one of its fields, empty for a write that can be carried. It
    // sets its fields afresh on each call, so a suffix from an earlier attempt does not linger.
    KanbanScreen::Send send;
    KanbanScreen::Typed typed = {};
    // Set for a write that has no text field to take the suffix.
    bool byAddress = false;
    // The words expected after a lost reply; empty for the general ones.
    QString unknown = {};
    // Counts how often the server holds the result; left out when counting the applied writes is
    // enough.
    std::function<int(const Server &)> held = {};
};

// Common setup of the card rows. The order matters: rows, write handler and list responder first,
// then the screen, because its constructor already reads the tab through them.
std::unique_ptr<Screen> _card(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                              std::shared_ptr<Server> server, CardRow row)
{
    // Replaces whatever the server held, so the row starts from its own data.
    server->rows = row.start;
    serveWrite(
        backend, "Kanban." + row.operation, server,
        [apply = row.apply](Server &held, const FakeBackend::Request &request) {
            // The handler changes the shared server state, and the confirmed reply is configured
            // apart from it. The two being separate is what lets a write be applied while its
            // answer is lost.
            apply(held, _sentFields(request), request.elementText(QStringLiteral("Query")));
        },
        confirmed());
    // The rows are looked up when the request comes, not when the responder is set, so a read
    // after a write shows its effect. Capturing the shared pointer keeps the server alive as long
    // as the responder.
    backend.setResponder("Kanban." + row.list, [server, columns = row.columns](const FakeBackend::Request &) {
        return FakeBackend::okRows(columns.isEmpty() ? server->rows : _listed(server->rows, columns));
    });
    auto screen = std::make_unique<KanbanScreen>(std::move(service), row.tab, row.send, row.typed, row.byAddress,
                                                 row.unknown);
    // Assigned after construction; the reads made by the constructor do not depend on it.
    screen->heldBy = row.held;
    return screen;
}

// The words for a write whose lost reply cannot be settled by reading again. Used where the list
// leaves out the very value in which a colleague's write differs.
const QString _unclear = WriteOutcomes::rereadText(WriteOutcomes::Reread::unclear);

QCoro::Task<> _kanbanNote(KanbanCardDialogController &card, QString bad)
{
    // The text is assigned whole and not appended to, so a carriable write after an uncarriable
    // one sends "Montra pronta" again.
    card.noteText = QStringLiteral("Montra pronta") + bad;
    co_await card.addNote();
}

QCoro::Task<> _kanbanLink(KanbanCardDialogController &card, QString bad)
{
    card.linkUrl = QStringLiteral("https://loja.pt/montra");
    // The suffix goes on the note and leaves the URL well formed, so a refusal is down to the text
    // and not to a malformed link.
    card.linkNote = QStringLiteral("fotos") + bad;
    co_await card.addLink();
}

QCoro::Task<> _kanbanFile(KanbanCardDialogController &card, QString bad)
{
    // The file is chosen on the first write and reused afterwards. A second attempt therefore
    // depends on the controller still holding the file, which is part of what the row's typed
    // check looks at.
    if (!card.pickedFile()) {
        // Static, so the directory and its file outlive this coroutine and can still be read by a
        // later attempt; a local one would delete the file on return.
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("montra.txt"));
        QFile file(path);
        // write() returns the number of bytes taken, 6 for "montra"; a short or failed write stops
        // the run here instead of showing up later as a different file content.
        if (!file.open(QIODevice::WriteOnly) || file.write("montra") != 6)
            qFatal("cannot write the test file");
        // Closing flushes the buffered bytes, so the file is complete on disk before the
        // controller is pointed at it.
        file.close();
        auto chooser = std::make_shared<MemoryFileChooser>();
        // The path is queued as the answer before the chooser is installed and chooseFile asks for
        // it, so no real dialog is needed.
        chooser->enqueue(path);
        FileChooser::setInstance(chooser);
        co_await card.chooseFile();
    }
    // The suffix goes on the description; the file's path and content stay the same in both kinds
    // of write.
    card.fileDescription = QStringLiteral("Montra") + bad;
    co_await card.addFile();
}

// The Files list names a file and gives its address; the file itself, read
// there, gives its content and type.
std::unique_ptr<Screen> _kanbanFiles(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                     std::shared_ptr<Server> server)
{
    const QUrl root = backend.url();
    // Serves the content behind the address the list gives. File "1" is asked for as /ficheiros/1
    // and found by its "Ficheiro" value, so files added after this point are served too.
    backend.setGetResponder(QString(), [server](const FakeBackend::Request &request) {
        for (const Row &file : server->rows) {
            if (request.path == ("/ficheiros/" + file.value(u"Ficheiro")).toUtf8()) {
                // The server keeps the content in base64, as the write sent it. Decoding gives
                // back the raw bytes, which is how a colleague's "outra montra" differs from
                // "montra" although both list alike.
                FakeBackend::Reply reply = FakeBackend::ok(QByteArray::fromBase64(file.value(u"Conteudo").toLatin1()));
                reply.contentType = file.value(u"Tipo").toUtf8();
                return reply;
            }
        }
        // An address that matches no held file is answered as not found, not with an empty file.
        return FakeBackend::status(404);
    });
    return _card(backend, std::move(service), server,
                 {.operation = "File.Add",
                  .list = "Files",
                  .tab = KanbanCardDialogController::files,
                  .apply =
                      [root](Server &held, const Row &sent, const QString &) {
                          // Numbers follow the row count: the first file gets "1", the second "2".
                          // This gives distinct numbers because no row is removed in this setup.
                          const QString id = QString::number(held.rows.size() + 1);
                          Row file = sent;
                          file.insert("Ficheiro", id);
                          // The list shows the sent description as the file's name, so two files
                          // with one description look the same there.
                          file.insert("Nome", sent.value(u"Descricao"));
                          file.insert("Data", "2025-03-12 10:00:00");
                          // Resolved against the backend's own URL, giving an absolute address
                          // that leads back to the GET responder above.
                          file.insert("HL", root.resolved(QUrl("/ficheiros/" + id)).toString());
                          held.rows.append(file);
                      },
                  .columns = {"Nome_Ficheiro", "Nome", "Data", "Ficheiro", "HL"},
                  .send = _kanbanFile,
                  .typed = [](const KanbanCardDialogController &card) {
                      // Both parts of the input have to survive a write that did not go through:
                      // the chosen file and the description without its suffix.
                      return card.pickedFile() && card.fileDescription == u"Montra";
                  }});
}

std::unique_ptr<Screen> _kanbanNotes(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                     std::shared_ptr<Server> server)
{
    return _card(backend, std::move(service), server,
                 {.operation = "Note.Add",
                  .list = "Notes",
                  .tab = KanbanCardDialogController::notes,
                  .apply =
                      [](Server &held, const Row &sent, const QString &) {
                          // The sent fields are kept whole and the list gives them back whole, so
                          // a colleague's note that differs in "To" alone can be told apart.
                          Row note = sent;
                          // The number, author, date and marks are the server's to give, so they
                          // are added after the sent fields and replace any of the same name.
                          note.insert("IDMessage", QString::number(held.rows.size() + 1));
                          note.insert("From", "ana");
                          note.insert("Data", "2025-03-12 10:00:00");
                          note.insert("Like", "0");
                          note.insert("Dislike", "0");
                          held.rows.append(note);
                      },
                  .columns = {},
                  .send = _kanbanNote,
                  .typed = [](const KanbanCardDialogController &card) { return card.noteText == u"Montra pronta"; }});
}

std::unique_ptr<Screen> _kanbanLinks(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                     std::shared_ptr<Server> server)
{
    return _card(backend, std::move(service), server,
                 {.operation = "Link.Add",
                  .list = "Links",
                  .tab = KanbanCardDialogController::links,
                  .apply =
                      [](Server &held, const Row &sent, const QString &) {
                          Row link = sent;
                          // Inserted after the sent fields so that "Link" ends up holding the
                          // server's number for the row, which starts at "1".
                          link.insert("Link", QString::number(held.rows.size() + 1));
                          link.insert("Data", "2025-03-12 10:00:00");
                          held.rows.append(link);
                      },
                  .columns = {},
                  .send = _kanbanLink,
                  .typed = [](const KanbanCardDialogController &card) {
                      return card.linkUrl == u"https://loja.pt/montra" && card.linkNote == u"fotos";
                  }});
}

// A user is on a card once: adding one already there sets its co-owner
// flag. The Users list does not say who is a co-owner.
std::unique_ptr<Screen> _kanbanUserAdd(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                       std::shared_ptr<Server> server)
{
    return _card(backend, std::move(service), server,
                 {.operation = "User.Add",
                  .list = "Users",
                  .tab = KanbanCardDialogController::users,
                  .start = {Row{{"UserID", "All"}, {"CoOwner", "0"}, {"Data_Criacao", "2025-03-01"}, {"Views", "3"}}},
                  .apply =
                      [](Server &held, const Row &sent, const QString &) {
                          // Someone already on the card gets the flag replaced and no second row.
                          // Adding rui twice leaves one row for him, which is why this row counts
                          // the outcome and not the applied writes.
                          for (Row &user : held.rows) {
                              if (user.value(u"UserID") == sent.value(u"User")) {
                                  user.insert("CoOwner", sent.value(u"CoOwner"));
                                  return;
                              }
                          }
                          // Reached when no row has the sent user. The creation date and the view
                          // count come from the server.
                          held.rows.append(Row{{"UserID", sent.value(u"User")},
                                               {"CoOwner", sent.value(u"CoOwner")},
                                               {"Data_Criacao", "2025-03-12"},
                                               {"Views", "0"}});
                      },
                  .columns = {"UserID", "Data_Criacao", "Views"},
                  .send =
                      [](KanbanCardDialogController &card, QString bad) -> QCoro::Task<> {
                      // The suffix goes on the user's name; the co-owner flag is a plain boolean
                      // and has nowhere to take it.
                      card.selectedUser = QStringLiteral("rui") + bad;
                      card.coOwner = false;
                      co_await card.addUser();
                  },
                  .typed = [](const KanbanCardDialogController &card) {
                      return card.selectedUser == u"rui" && !card.coOwner;
                  },
                  .unknown = _unclear,
                  .held = [](const Server &held) {
                      // Counts rui as a user who is not a co-owner. If a colleague added him with
                      // "CoOwner" at "1" the count is 0; this user's own add then sets the flag to
                      // "0" and the count becomes 1, and stays 1 if it is repeated.
                      return int(std::count_if(held.rows.cbegin(), held.rows.cend(), [](const Row &user) {
                          return user.value(u"UserID") == u"rui" && user.value(u"CoOwner") == u"0";
                      }));
                  }});
}

QCoro::Task<> _remove(KanbanCardDialogController &card, QString bad, int tab, QString key)
{
    // Built by hand in the shape of a listed row, under the key column of its own list. The suffix
    // goes on the key, since a removal has no typed text.
    const Row row{{key, QStringLiteral("rui") + bad}, {"Data", "2025-03-01 09:00:00"}};
    if (tab == KanbanCardDialogController::users)
        co_await card.deleteUser(row);
    else if (tab == KanbanCardDialogController::files)
        co_await card.deleteFile(row);
    else
        co_await card.deleteLink(row);
}

// A row removed by its key; a colleague removes the other one.
std::unique_ptr<Screen> _kanbanRemove(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server, const QString &operation, const QString &list,
                                      int tab, const QString &key, const QString &field)
{
    // Two rows are held so that a colleague's removal of eva also shortens the list while rui
    // remains: a shorter list alone does not prove that this user's removal went through.
    return _card(
        backend, std::move(service), server,
        {.operation = operation,
         .list = list,
         .tab = tab,
         .start = {Row{{key, "rui"}, {"Data", "2025-03-01 09:00:00"}}, Row{{key, "eva"}, {"Data", "2025-03-02 09:00:00"}}},
         .apply =
             [key, field](Server &held, const Row &sent, const QString &) {
                 // The list's column and the request's field can have different names: users are
                 // listed by "UserID" but removed by "User". Removing a row that is already gone
                 // matches nothing and leaves the list as it was.
                 held.rows.removeIf([&](const Row &row) { return row.value(key) == sent.value(field); });
             },
         .columns = {},
         .send = [tab, key](KanbanCardDialogController &card, QString bad) { return _remove(card, bad, tab, key); }});
}

// A like on a note: the Notes list gives both marks back.
std::unique_ptr<Screen> _kanbanReact(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                     std::shared_ptr<Server> server)
{
    return _card(backend, std::move(service), server,
                 {.operation = "Note.React",
                  .list = "Notes",
                  .tab = KanbanCardDialogController::notes,
                  .start = {Row{{"IDMessage", "7"},
                                {"From", "rui"},
                                {"To", "ana"},
                                {"Message", "Vidro partido"},
                                {"Data", "2025-03-11 18:00:00"},
                                {"Like", "0"},
                                {"Dislike", "0"}}},
                  .apply =
                      [](Server &held, const Row &sent, const QString &) {
                          // Both marks are replaced, not only the one clicked, so a colleague's
                          // reaction that differs in "Dislike" leaves a visible difference. A
                          // number that no note has changes nothing.
                          for (Row &note : held.rows) {
                              if (note.value(u"IDMessage") == sent.value(u"IDMessage")) {
                                  note.insert("Like", sent.value(u"Like"));
                                  note.insert("Dislike", sent.value(u"Dislike"));
                              }
                          }
                      },
                  .columns = {},
                  .send = [](KanbanCardDialogController &card, QString bad) -> QCoro::Task<> {
                      // The row stands for the listed note, and the suffix goes on its number
                      // because a reaction carries no text of its own. The final true asks for a
                      // like.
                      co_await card.react(Row{{"IDMessage", QStringLiteral("7") + bad}, {"Data", "2025-03-11 18:00:00"}},
                                          true);
                  }});
}

std::unique_ptr<Screen> _kanbanMap(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                   std::shared_ptr<Server> server)
{
    // A card has a single address: a save replaces the whole list with the one row it sent, so
    // saving twice still leaves one row.
    return _card(backend, std::move(service), server,
                 {.operation = "Maps.Save",
                  .list = "Maps",
                  .tab = KanbanCardDialogController::maps,
                  .start = {Row{{"Morada", "-"}, {"X", "0"}, {"Y", "0"}}},
                  .apply = [](Server &held, const Row &sent, const QString &) { held.rows = {sent}; },
                  .columns = {},
                  .send =
                      [](KanbanCardDialogController &card, QString bad) -> QCoro::Task<> {
                      // The suffix goes on the address alone, so the coordinates stay readable as
                      // numbers in both kinds of write.
                      card.address = QStringLiteral("Rua Augusta 1") + bad;
                      card.latitude = QStringLiteral("38.7");
                      card.longitude = QStringLiteral("-9.1");
                      co_await card.saveMap();
                  },
                  .typed = [](const KanbanCardDialogController &card) {
                      return card.address == u"Rua Augusta 1" && card.latitude == u"38.7" && card.longitude == u"-9.1";
                  }});
}

// The Data tab: each field a row of the card's Read, its value in a JSON
// payload; a save's Values document names the fields it changes.
void _applyValues(Server &held, const QString &values)
{
    // The first start element is the enclosing "fields", which is stepped into; after that each
    // pass stops at the next "field". An id that no row has is ignored, and an empty document
    // changes nothing.
    QXmlStreamReader reader(values);
    while (reader.readNextStartElement()) {
        if (reader.name() != u"field")
            continue; // the document's own "fields"
        // The id is read before the text because readElementText moves the reader on to the
        // closing tag, where the attributes are gone.
        const QString id = reader.attributes().value(QStringLiteral("id")).toString();
        const QString text = reader.readElementText();
        // For a document with "Montra nova" under nome and "vidro" under nota, the row bound to
        // nome changes and nota keeps the text it had. An empty element sets an empty value, so
        // clearing a field is carried as well.
        for (Row &field : held.rows) {
            if (field.value(u"bind") == id)
                field.insert("value", text);
        }
    }
}

// Serves both the save of the Data tab and the hold. It does not go through _card because the read
// has to be built as JSON payloads and cannot give the held rows back directly.
std::unique_ptr<Screen> _kanbanSave(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                    std::shared_ptr<Server> server, bool wait)
{
    // Two fields, so one save can change one and empty the other.
    server->rows = {Row{{"bind", "nome"}, {"value", "Montra"}, {"Stamp", "s1"}},
                    Row{{"bind", "nota"}, {"value", "vidro"}, {"Stamp", "s2"}}};
    serveWrite(
        backend, wait ? "Kanban.Wait" : "Kanban.Save", server,
        [wait](Server &held, const FakeBackend::Request &request) {
            const Row sent = _sentFields(request);
            // The hold belongs to the card, so it is written on both field rows, and the screen's
            // count can look at the first one.
            if (wait) {
                for (Row &field : held.rows)
                    field.insert("Wait", sent.value(u"Wait"));
                return;
            }
            _applyValues(held, sent.value(u"Values"));
        },
        confirmed());
    // The payload carries bind, label and value but not "Wait". A hold whose reply was lost
    // therefore cannot be confirmed by this read, and its screen expects the _unclear words.
    backend.setResponder("Kanban.Read", [server](const FakeBackend::Request &) {
        RowList rows;
        for (const Row &field : server->rows) {
            const QJsonObject payload{{"bind", field.value(u"bind")}, {"label", field.value(u"bind")},
                                      {"value", field.value(u"value")}};
            rows.append(Row{{"Payload", QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))},
                            {"Stamp", field.value(u"Stamp")}});
        }
        return FakeBackend::okRows(rows);
    });
    if (wait) {
        // A hold is a flag without text, so its uncarriable case goes by address and the suffix
        // parameter is left unnamed. There is no typed check because nothing is typed.
        auto screen = std::make_unique<KanbanScreen>(
            std::move(service), KanbanCardDialogController::data,
            [](KanbanCardDialogController &card, QString) -> QCoro::Task<> { co_await card.setWaiting(true); },
            KanbanScreen::Typed(), true, _unclear);
        // On hold is a state: set twice, it holds once.
        screen->heldBy = [](const Server &held) { return held.rows.first().value(u"Wait") == u"1" ? 1 : 0; };
        return screen;
    }
    return std::make_unique<KanbanScreen>(
        std::move(service), KanbanCardDialogController::data,
        [](KanbanCardDialogController &card, QString bad) -> QCoro::Task<> {
            // One field gets a new text and the other is emptied. A colleague's save with the same
            // nome but nota still "vidro" differs only in the emptied field, so a comparison that
            // skipped empty values would take it for this one.
            card.setValue(QStringLiteral("nome"), QStringLiteral("Montra nova") + bad);
            card.setValue(QStringLiteral("nota"), QString());
            co_await card.save();
        },
        [](const KanbanCardDialogController &card) {
            // Checks both edits, as the emptied field is just as much the user's input as the
            // changed one.
            return card.value(QStringLiteral("nome")) == u"Montra nova" && card.value(QStringLiteral("nota")).isEmpty();
        },
        false, QString());
}

// --- the board -----------------------------------------------------------------

// The board's columns and cards as the server keeps them: columns "1" to
// "3" of template T1, each card in one, each with its template.
void _serveBoard(FakeBackend &backend, std::shared_ptr<Server> server)
{
    backend.setReply("Kanban.Lookup", FakeBackend::okRows({Row{{"Kind", "Template"}, {"Code", "T1"}, {"Label", "Loja"}}}));
    // Rebuilds the board from the held rows on each query. Columns and cards share one list and
    // are told apart by "kind"; a card appears in the column whose id is its "State", provided its
    // template is the one asked for.
    backend.setResponder("Kanban.Query", [server](const FakeBackend::Request &request) {
        const QString templateCode = request.children(QStringLiteral("xml")).value(u"Cards");
        QStringList columns;
        for (const Row &column : server->rows) {
            if (column.value(u"kind") != u"column")
                continue;
            // Collected anew for each column, so a moved card leaves its old column and shows in
            // the other at the next read.
            QStringList cards;
            for (const Row &card : server->rows) {
                if (card.value(u"kind") == u"card" && card.value(u"State") == column.value(u"id")
                    && card.value(u"Cards") == templateCode)
                    cards.append(QStringLiteral("{id: '%1', label: 'Cartão'}").arg(card.value(u"id")));
            }
            // The three values go into a single arg() call, which replaces the placeholders in one
            // pass, so a percent sign inside a card's text is not taken for a placeholder. Column
            // "1" comes out with color 'Navy' and an item list holding card 'a'.
            columns.append(QStringLiteral("{id: '%1', title: 'Coluna', color: '%2', dragTo: ['1', '2', '3'], item: [%3]}")
                               .arg(column.value(u"id"), column.value(u"Color"), cards.join(u',')));
        }
        // The whole board travels as one row, its "Payload" being an array of the columns.
        return FakeBackend::okRows({Row{{"Payload", u'[' + columns.join(u',') + u']'}}});
    });
    // Card "a" starts in column "1". This user moves it to "2" and a colleague to "3", so the
    // starting place and the two outcomes are all different.
    server->rows = {Row{{"kind", "column"}, {"id", "1"}, {"Color", "Navy"}},
                    Row{{"kind", "column"}, {"id", "2"}, {"Color", "Navy"}},
                    Row{{"kind", "column"}, {"id", "3"}, {"Color", "Navy"}},
                    Row{{"kind", "card"}, {"id", "a"}, {"State", "1"}, {"Cards", "T1"}}};
}

// Drives the board itself. Its writes all have a text to take the suffix, so there is no refusal
// by address as there is for the card dialog.
class BoardScreen : public Screen {
public:
    using Send = std::function<QCoro::Task<>(KanbanScreenController &, QString)>;

    BoardScreen(std::shared_ptr<BrevantService> service, Send send)
        : _board(std::move(service), testSession), _send(std::move(send))
    {
        // The board must show the three seeded columns before a write, since the move and the
        // colour change look their column up in it.
        if (!run(_board.prepare()).ok() || _board.boards().size() != 3)
            qFatal("the board was not read");
    }
    QCoro::Task<> write(bool carriable) override { return _send(_board, carriable ? QString() : uncarriable); }
    // What the write came to, before a new card's note on its identifier.
    QString shown() const override { return _board.errorText().value_or(QString()).section(u'\n', 0, 0); }

private:
    KanbanScreenController _board;
    Send _send;
};

std::unique_ptr<Screen> _boardWrite(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                    std::shared_ptr<Server> server, const QString &operation, BoardScreen::Send send)
{
    // Served before the screen is made, because the constructor reads the lookup and the columns.
    _serveBoard(backend, server);
    serveWrite(
        backend, "Kanban." + operation, server,
        [operation](Server &held, const FakeBackend::Request &request) {
            const Row sent = _sentFields(request);
            // For these writes the Query element names the target: the new card, the card being
            // moved, or the column being coloured.
            const QString id = request.elementText(QStringLiteral("Query"));
            // A new card is stored under the identifier that came with the request and starts in
            // column "1". Its template is kept as sent, so it is listed when that template is
            // queried.
            if (operation == u"Create") {
                held.rows.append(Row{{"kind", "card"}, {"id", id}, {"State", "1"}, {"Cards", sent.value(u"Cards")}});
                return;
            }
            // Columns and cards keep their ids in the same field, so the kind is checked along
            // with the id; a move cannot touch a column nor a colour a card. An id that is not
            // held changes nothing.
            for (Row &row : held.rows) {
                if (row.value(u"id") != id)
                    continue;
                if (operation == u"Move" && row.value(u"kind") == u"card")
                    row.insert("State", sent.value(u"State"));
                else if (operation == u"Column.Color" && row.value(u"kind") == u"column")
                    row.insert("Color", sent.value(u"Color"));
            }
        },
        confirmed());
    return std::make_unique<BoardScreen>(std::move(service), std::move(send));
}

// Returns a copy, so a caller may alter the column without changing the one the board shows.
KanbanBoard _column(const KanbanScreenController &board, const QString &id)
{
    for (const KanbanBoard &column : board.boards()) {
        if (column.id() == id)
            return column;
    }
    // qFatal ends the program, so no value has to be returned after it.
    qFatal("no column %s", qPrintable(id));
}

QCoro::Task<> _boardCreate(KanbanScreenController &board, QString bad)
{
    // The suffix goes on the template code, the one value chosen for a new card here.
    board.setTemplateCode(QStringLiteral("T1") + bad);
    co_await board.create();
}

// Card "a", wherever the board shows it, to column "2".
QCoro::Task<> _boardMove(KanbanScreenController &board, QString bad)
{
    KanbanCard card;
    // The board is searched afresh for each attempt so that the card passed on is the one last
    // shown, with whatever column the latest read gave it.
    for (const KanbanBoard &column : board.boards()) {
        for (const KanbanCard &shown : column.cards()) {
            if (shown.id() == u"a")
                card = shown;
        }
    }
    KanbanBoard target = _column(board, QStringLiteral("2"));
    // The suffix goes on the id of a local copy. The board's own column "2" keeps its id and is
    // found again at the next attempt.
    target.data.insert(QStringLiteral("id"), QStringLiteral("2") + bad);
    co_await board.move(card, target);
}

// A ready answer wrapped as a task, the form the colour picker has to return. The colour is taken
// by value so the coroutine's frame holds its own copy.
QCoro::Task<std::optional<QString>> _picked(QString colour)
{
    co_return colour;
}

QCoro::Task<> _boardColour(KanbanScreenController &board, QString bad)
{
    // The lambda is an ordinary function that calls the coroutine and not a coroutine itself. Its
    // captured text is copied into the call, so the task does not depend on the lambda staying
    // alive.
    board.setColourPicker([bad](KanbanBoard, QString) { return _picked(QStringLiteral("#FF0000") + bad); });
    co_await board.changeBoardColor(_column(board, QStringLiteral("2")));
}

// --- the agenda's booking editor ---------------------------------------------

const QDate _agendaDay(2025, 3, 12);

// Opens the booking editor on a given day, for a new booking or for one already stored, and types
// a name and a phone into it.
class BookingScreen : public Screen {
public:
    // Without a booking the editor starts a new one at 10:00 on the agenda's day; with one it
    // edits that row. The service is copied into the agenda, and the editor reaches it through
    // agenda().
    BookingScreen(std::shared_ptr<BrevantService> service, std::optional<Row> booking)
        : _agenda(service, testSession, _agendaDay),
          _editor(_agenda.agenda(), {}, std::move(booking), QDateTime(_agendaDay, QTime(10, 0)))
    {
        // The outcome is judged by the controller's state and not by the task's result: the agenda
        // must have finished loading and have no error.
        run(_agenda.prepare());
        if (_agenda.loading() || _agenda.error())
            qFatal("the agenda was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        // The name takes the suffix and the phone stays as it is. Both are set again on every
        // attempt, so a retry does not depend on what the last one left.
        _editor.setValue(QStringLiteral("name"), QStringLiteral("Maria") + (carriable ? QString() : uncarriable));
        _editor.setValue(QStringLiteral("phone"), QStringLiteral("912345678"));
        co_await _editor.save();
    }
    QString shown() const override { return _editor.error().value_or(QString()); }
    bool keepsTyped() const override
    {
        return _editor.value(QStringLiteral("name")) == u"Maria" && _editor.value(QStringLiteral("phone")) == u"912345678";
    }

private:
    // Declared before the editor because the editor is built from it; members are also destroyed
    // in reverse, so the editor goes first.
    AgendaController _agenda;
    AgendaEditorController _editor;
};

// A booking as the server keeps it: every field a save sends, under its
// number.
Row _booking(const QString &number, const Row &sent)
{
    // Built from nothing but the number and the sent fields, so an update made with it replaces
    // the booking and does not merge: a field that was not sent is gone.
    Row booking{{"Agenda", number}};
    for (const auto &[field, value] : sent)
        booking.insert(field, value);
    return booking;
}

// The reads of the agenda: a day's rows carry the number, the name and the
// start alone, as the real list does; a booking's read carries it whole.
void _serveAgendaReads(FakeBackend &backend, std::shared_ptr<Server> server)
{
    // A booking is listed on the day in its "Data_Agenda". The start is joined from day and hour:
    // "2025-03-12" and "09:00" give "2025-03-12 09:00:00". The phone is not among the columns, so
    // a twin with another phone looks the same here.
    backend.setResponder("Agenda.Query", [server](const FakeBackend::Request &request) {
        const QString day = request.children(QStringLiteral("xml")).value(u"Data_Inicio");
        RowList listed;
        for (const Row &booking : server->rows) {
            if (booking.value(u"Data_Agenda") == day)
                listed.append(Row{{"Agenda", booking.value(u"Agenda")},
                                  {"Nome", booking.value(u"Nome")},
                                  {"Inicio", day + u' ' + booking.value(u"Hora_Agenda") + ":00"}});
        }
        return FakeBackend::okRows(listed);
    });
    // Looks one booking up by number and gives every field it has. An unknown number is answered
    // with an empty list, not with an error.
    backend.setResponder("Agenda.Read", [server](const FakeBackend::Request &request) {
        for (const Row &booking : server->rows) {
            if (booking.value(u"Agenda") == request.elementText(QStringLiteral("Query")))
                return FakeBackend::okRows({booking});
        }
        return FakeBackend::okRows({});
    });
}

// A booking already on the agenda's day, at 09:00 and so an hour before the one a new booking
// opens at. Its date has to match _agendaDay, or the day's list would leave it out.
const Row _rui{{"Data_Agenda", "2025-03-12"}, {"Hora_Agenda", "09:00"}, {"Atendente", "0"}, {"Posicao", "0"},
               {"Nome", "Rui"},              {"Telefone", ""},         {"Telemovel", ""}, {"eMail", ""},
               {"Cartao_Cliente", ""},       {"Chave", ""},            {"Estado", "M"},   {"Observacoes", ""}};

std::unique_ptr<Screen> _agendaCreate(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server)
{
    // One booking is there from the start, so the day is not empty and a new one gets the number
    // "2".
    server->rows = {_booking("1", _rui)};
    serveWrite(
        backend, "Agenda.Create", server,
        [](Server &held, const FakeBackend::Request &request) {
            // The number comes from the row count before the append. Two creates add two bookings,
            // which is how a write sent twice shows up.
            held.rows.append(_booking(QString::number(held.rows.size() + 1), _sentFields(request)));
        },
        confirmed());
    _serveAgendaReads(backend, server);
    // No booking is passed, which puts the editor in its mode for a new one.
    return std::make_unique<BookingScreen>(std::move(service), std::nullopt);
}

std::unique_ptr<Screen> _agendaUpdate(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server)
{
    Row marta = _rui;
    marta.insert("Nome", "Marta");
    // The same row goes to the server and into the editor, so both start from the same values and
    // a difference found later comes from a write.
    const Row stored = _booking("41", marta);
    server->rows = {stored};
    serveWrite(
        backend, "Agenda.Update", server,
        [](Server &held, const FakeBackend::Request &request) {
            for (Row &booking : held.rows) {
                // The number is taken from the old row before the new one replaces it, so the
                // booking stays under "41" with the fields just sent.
                if (booking.value(u"Agenda") == request.elementText(QStringLiteral("Query")))
                    booking = _booking(booking.value(u"Agenda"), _sentFields(request));
            }
        },
        confirmed());
    _serveAgendaReads(backend, server);
    return std::make_unique<BookingScreen>(std::move(service), stored);
}

// --- the kanban permissions ------------------------------------------------------

Row _permissionRow(const QString &value)
{
    // Gives each known permission the same value under its own column. Going by
    // KanbanPermission::all() keeps these rows complete when a permission is added to that list.
    Row all;
    for (const KanbanPermission &permission : KanbanPermission::all())
        all.insert(permission.column, value);
    return all;
}

// Drives the permissions of user "rui" on card "c-7", for a single switch as well as for a whole
// state.
class PermissionsScreen : public Screen {
public:
    using Send = std::function<QCoro::Task<>(KanbanPermissionsController &, QString)>;
    using Typed = std::function<bool(const KanbanPermissionsController &)>;

    PermissionsScreen(std::shared_ptr<BrevantService> service, Send send, Typed typed, QString unknown)
        : _permissions(KanbanService(std::move(service), testSession), QStringLiteral("c-7"), QStringLiteral("rui")),
          _send(std::move(send)), _typed(std::move(typed)), _unknown(std::move(unknown))
    {
        // A successful load may still have brought no row, and without one there is nothing to
        // switch, so both are checked.
        if (!run(_permissions.load()).ok() || !_permissions.row())
            qFatal("the permissions were not read");
    }
    QCoro::Task<> write(bool carriable) override { return _send(_permissions, carriable ? QString() : uncarriable); }
    QString shown() const override { return _permissions.errorText().value_or(QString()); }
    QString unknownWords() const override { return _unknown.isEmpty() ? Screen::unknownWords() : _unknown; }
    // Switching a permission keeps no typed input, so it passes no check; choosing a state does,
    // and passes one.
    bool keepsTyped() const override { return !_typed || _typed(_permissions); }
    std::function<int(const Server &)> heldBy;
    int held(const Server &server) const override { return heldBy ? heldBy(server) : server.applied; }

private:
    KanbanPermissionsController _permissions;
    Send _send;
    Typed _typed;
    QString _unknown;
};

// A ready answer as a task for the state chooser. The choice is taken by value, so the coroutine's
// frame owns it.
QCoro::Task<std::optional<KanbanStateChoice>> _chosen(KanbanStateChoice choice)
{
    co_return choice;
}

QCoro::Task<> _applyState(KanbanPermissionsController &permissions, QString bad, bool copy)
{
    // An observation belongs to a save: copying passes none and saving passes "Loja". The
    // conversion to std::optional is written out because the conditional needs one type for both
    // its branches.
    const KanbanStateChoice choice{QStringLiteral("GER") + bad,
                                   copy ? std::nullopt : std::optional<QString>(QStringLiteral("Loja"))};
    // The chooser ignores the options it is offered and answers with the fixed choice. It has to
    // be set before stateAction, which asks it.
    permissions.setStateChooser(
        [choice](QList<KanbanOption>, bool, std::optional<KanbanStateChoice>) { return _chosen(choice); });
    co_await permissions.stateAction(copy);
}

// The user's permission row first; then the states the server keeps, each
// a row of permissions under its State, with its observation.
std::unique_ptr<Screen> _kanbanPermissions(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                           std::shared_ptr<Server> server, const QString &operation)
{
    // The two states differ widely on purpose. Copying "GER" turns every permission of the user
    // on, while copying "VIS" turns on "Note.View" and sets the others to "0".
    Row manager = _permissionRow(QStringLiteral("1"));
    manager.insert("State", "GER");
    manager.insert("Label", "Gerente");
    Row guest = _permissionRow(QStringLiteral("0"));
    guest.insert("Note.View", "1");
    guest.insert("State", "VIS");
    guest.insert("Label", "Visita");
    // The positions carry meaning: 0 is the user, 1 is "GER" and 2 is "VIS". The handler, the list
    // of states and the count of the outcome rely on this order.
    server->rows = {_permissionRow(QStringLiteral("0")), manager, guest};
    // The handler makes the reply itself, because this write is answered with the changed row and
    // not with a plain confirmation.
    serveWriteAnswered(backend, "Kanban." + operation, server, [operation](Server &held, const FakeBackend::Request &request) {
        const Row sent = _sentFields(request);
        // A reference into the list, used until the echo is built. It stays valid because the
        // handler changes rows in place and adds none.
        Row &user = held.rows.first();
        if (operation == u"Permissions.Update") {
            for (const KanbanPermission &permission : KanbanPermission::all()) {
                if (permission.id == sent.value(u"Permission") || sent.value(u"Permission") == u"todos")
                    user.insert(permission.column, sent.value(u"Value"));
            }
        }
        // Starts at 1 to pass over the user's row. A request whose "State" is neither "GER" nor
        // "VIS" leaves the states and the user's copy alone.
        for (qsizetype at = 1; at < held.rows.size(); ++at) {
            Row &state = held.rows[at];
            if (state.value(u"State") != sent.value(u"State"))
                continue;
            // The same columns go in opposite directions: a copy brings the state's switches to
            // the user, a save takes the user's switches to the state. Saving over "GER" from the
            // seeded user leaves its switches at "0".
            for (const KanbanPermission &permission : KanbanPermission::all()) {
                if (operation == u"Permissions.State.Copy")
                    user.insert(permission.column, state.value(permission.column));
                else if (operation == u"Permissions.State.Save")
                    state.insert(permission.column, user.value(permission.column));
            }
            if (operation == u"Permissions.State.Save")
                state.insert("Observation", sent.value(u"Observation"));
        }
        // A copy taken after the change, so the reply shows the user's new switches. The request's
        // own fields are added to the copy and do not end up in the held row.
        Row echo = user;
        for (const char *key : {"Permission", "Value", "User", "State"}) {
            // A field the request did not have is left out of the echo, so the reply does not
            // claim an empty state or value that was not sent.
            if (sent.contains(QString::fromLatin1(key)))
                echo.insert(QString::fromLatin1(key), sent.value(QString::fromLatin1(key)));
        }
        echo.insert(QStringLiteral("Confirmado"), QStringLiteral("1"));
        echo.insert(QStringLiteral("IDRequest"), QStringLiteral("c-7"));
        return FakeBackend::okRows({echo});
    });
    backend.setResponder("Kanban.Permissions", [server](const FakeBackend::Request &) {
        return FakeBackend::okRows({server->rows.first()});
    });
    // Gives the states' codes and names without their switches or observation. Neither of the two
    // state writes can thus be confirmed from this list.
    backend.setResponder("Kanban.Permissions.States", [server](const FakeBackend::Request &) {
        return FakeBackend::okRows(_listed(server->rows.mid(1), {"State", "Label"}));
    });
    if (operation == u"Permissions.Update") {
        return std::make_unique<PermissionsScreen>(
            std::move(service),
            [](KanbanPermissionsController &permissions, QString bad) -> QCoro::Task<> {
                // Takes the first permission from the shared list, with the suffix on its id.
                // Switching it on differs from the seeded "0", while the colleague's write leaves
                // it at "0".
                const QString id = KanbanPermission::all().first().id;
                co_await permissions.setPermission(id + bad, true);
            },
            PermissionsScreen::Typed(), QString());
    }
    // A state chosen, with an observation when saving; the states' rows are
    // the server's own, so nothing read can tell which went.
    const bool copy = operation == u"Permissions.State.Copy";
    auto screen = std::make_unique<PermissionsScreen>(
        std::move(service),
        [copy](KanbanPermissionsController &permissions, QString bad) { return _applyState(permissions, bad, copy); },
        [copy](const KanbanPermissionsController &permissions) {
            const std::optional<KanbanStateChoice> &kept = permissions.kept(copy);
            // The kept choice must be the one without a suffix, and its observation must match the
            // action: none for a copy, "Loja" for a save.
            return kept && kept->state == u"GER" && kept->observation == (copy ? std::nullopt : std::optional<QString>("Loja"));
        },
        _unclear);
    // Both actions set a state, so repeats count once. A copy shows in the user's first
    // permission, "0" at the start and "1" after "GER" is copied; a save shows in the observation
    // on row 1, where a colleague's "Armazém" counts as 0.
    screen->heldBy = [copy](const Server &held) {
        if (copy)
            return held.rows.first().value(KanbanPermission::all().first().column) == u"1" ? 1 : 0;
        return held.rows.at(1).value(u"Observation") == u"Loja" ? 1 : 0;
    };
    return screen;
}

// --- the administration pages ----------------------------------------------------

// The document types with their series, and the user's settings.
class AdminScreen : public Screen {
public:
    using Send = std::function<QCoro::Task<bool>(TabletAdminController &, QString)>;

    // With `documents` the page opens on type "FT", so its series are read too; without it the
    // user's settings are loaded. Which one is right follows from the write: only the settings
    // change uses the second.
    AdminScreen(std::shared_ptr<BrevantService> service, bool documents, Send send, QString unknown)
        : _admin(std::move(service), testSession, documents), _send(std::move(send)), _unknown(std::move(unknown))
    {
        if (!run(documents ? _admin.selectType(QStringLiteral("FT")) : _admin.load()).ok() || _admin.error())
            qFatal("the page was not read");
    }
    // The bool a send gives back is dropped; the outcome is read from the controller's error text,
    // as the user would see it.
    QCoro::Task<> write(bool carriable) override { co_await _send(_admin, carriable ? QString() : uncarriable); }
    QString shown() const override { return _admin.error().value_or(QString()); }
    QString unknownWords() const override { return _unknown.isEmpty() ? Screen::unknownWords() : _unknown; }
    // What was typed stays with the page until a change counts as done.
    bool keepsTyped() const override { return _admin.unsettled().has_value(); }
    std::function<int(const Server &)> heldBy;
    // Applied writes are counted unless the row gives its own measure, as the new series does
    // because the server refuses a second one of the same code.
    int held(const Server &server) const override { return heldBy ? heldBy(server) : server.applied; }

private:
    TabletAdminController _admin;
    Send _send;
    QString _unknown;
};

// The page's rows as the server keeps them: document types, series under
// their type, the settings. Each list gives its own columns only.
const QStringList _typeColumns{"Tipo_Documento", "Descricao", "Activo", "Ordem", "Observacoes", "Texto_E_Mail", "Data"};
// The document type is left out as well: a series is asked for by type, and the reply does not
// repeat it.
const QStringList _seriesColumns{"Serie", "Activo", "Fiscal", "Proximo_Numero", "Codigo_AT", "Estado_AT", "Data"};

// Sets the three reads of the administration pages over one mixed list of rows, then fills that
// list. It has to run before an AdminScreen is made, whose constructor reads at once.
void _serveAdmin(FakeBackend &backend, std::shared_ptr<Server> server)
{
    // Collects the current rows of one kind at the time of the call. The responders copy this
    // lambda and with it the shared pointer, so they see later writes and keep the server alive.
    const auto of = [server](const QString &kind) {
        RowList rows;
        for (const Row &row : server->rows) {
            if (row.value(u"kind") == kind)
                rows.append(row);
        }
        return rows;
    };
    backend.setResponder("Admin/Types.Query",
                         [of](const FakeBackend::Request &) { return FakeBackend::okRows(_listed(of("type"), _typeColumns)); });
    // A series code belongs to its document type, so the list is narrowed to the type asked for
    // before the columns are picked.
    backend.setResponder("Admin/Series.Query", [of](const FakeBackend::Request &request) {
        const QString type = request.children(QStringLiteral("xml")).value(u"Tipo_Documento");
        RowList series;
        for (const Row &row : of("series")) {
            if (row.value(u"Tipo_Documento") == type)
                series.append(row);
        }
        return FakeBackend::okRows(_listed(series, _seriesColumns));
    });
    // "kind" is this fake's own marker and is taken off the copies before they are sent. The
    // settings are otherwise given whole, as a reader can compare each of their fields.
    backend.setResponder("Admin/Config.Query", [of](const FakeBackend::Request &) {
        RowList settings = of("settings");
        for (Row &row : settings)
            row.remove(u"kind");
        return FakeBackend::okRows(settings);
    });
    // The type "FT" has series "A" and "C", so a colleague can act on a series other than the one
    // this user changes, and "B" is free for the new one. The stamps start at "s0", the value the
    // edits below send as the one they read.
    server->rows = {Row{{"kind", "type"}, {"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}, {"Activo", "1"},
                        {"Ordem", "1"}, {"Observacoes", ""}, {"Texto_E_Mail", "Obrigado"}, {"Data", "s0"}},
                    Row{{"kind", "series"}, {"Tipo_Documento", "FT"}, {"Serie", "A"}, {"Inicio_Serie", "1"},
                        {"Fim_Serie", "999999"}, {"Proximo_Numero", "12"}, {"Activo", "1"}, {"Fiscal", "1"},
                        {"Codigo_AT", ""}, {"Estado_AT", ""}, {"Data", "s0"}},
                    Row{{"kind", "series"}, {"Tipo_Documento", "FT"}, {"Serie", "C"}, {"Inicio_Serie", "1"},
                        {"Fim_Serie", "999999"}, {"Proximo_Numero", "3"}, {"Activo", "1"}, {"Fiscal", "1"},
                        {"Codigo_AT", ""}, {"Estado_AT", ""}, {"Data", "s0"}},
                    Row{{"kind", "settings"}, {"Utilizador", "ana"}, {"Nivel", "2"}, {"Codigo_Lingua", "EN"},
                        {"Color", "#228B62"}, {"E_Mail", ""}, {"PodeAdministrar", "1"}, {"Stamp", "s0"}}};
}

// An Admin write: a change of the row of its kind holding the sent key
// (a series within its type), with a new stamp; a new series, refused when
// its type has one of that code; a communication codes the series.
std::unique_ptr<Screen> _adminWrite(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                               std::shared_ptr<Server> server, const QString &operation, AdminScreen::Send send,
                               QString unknown = {})
{
    _serveAdmin(backend, server);
    serveWriteAnswered(backend, "Admin/" + operation, server, [operation](Server &held, const FakeBackend::Request &request) {
        const Row sent = _sentFields(request);
        // The operation's prefix decides: the three "Series." writes act on series, "Type.Update"
        // on a type, and what remains, "Config.Update", on the settings.
        const QString kind = operation.startsWith(u"Series") ? QStringLiteral("series")
            : operation == u"Type.Update"                    ? QStringLiteral("type")
                                                             : QStringLiteral("settings");
        // Unused for the settings, which are a single row and match without a key.
        const QString key = kind == u"series" ? QStringLiteral("Serie") : QStringLiteral("Tipo_Documento");
        const QString stamp = kind == u"settings" ? QStringLiteral("Stamp") : QStringLiteral("Data");
        for (Row &row : held.rows) {
            // A series has to match by code and by type, a type by its code, and the settings row
            // matches at once. Passing this test means the sent key is already held.
            if (row.value(u"kind") != kind || (kind != u"settings" && row.value(key) != sent.value(key))
                || (kind == u"series" && row.value(u"Tipo_Documento") != sent.value(u"Tipo_Documento")))
                continue;
            // Creating "B" under "FT" passes by "A" and "C" and is appended below; the same create
            // sent again finds "B" here and is refused.
            if (operation == u"Series.Create")
                return refusal();
            if (operation == u"Series.Send") {
                // Communicating a series fills in its code and takes nothing else from the
                // request, so the change shows in a column the list gives.
                row.insert("Codigo_AT", "AAJFJMVNTN");
            } else {
                // The sent fields are merged over the row, so those not sent stay as they were; an
                // empty value counts as sent and clears its field.
                for (const auto &[field, value] : sent)
                    row.insert(field, value);
            }
            // Set after the merge so that a stamp carried by the request does not survive. It is
            // numbered by the writes so far: 1 applied and 1 of a colleague's give "s2", which
            // differs from the seeded "s0".
            row.insert(stamp, QStringLiteral("s%1").arg(held.applied + held.colleagues));
            return confirmed();
        }
        if (operation == u"Series.Create") {
            // Keeps the bounds as sent although the list will not show them. The kind is what
            // makes the new row appear among the series at the next read.
            Row series = sent;
            series.insert("kind", "series");
            series.insert("Fiscal", "1");
            series.insert("Data", "s1");
            held.rows.append(series);
        }
        return confirmed();
    });
    // Only the settings change opens the page without documents; the other operations need type
    // "FT" selected to have their rows on show.
    return std::make_unique<AdminScreen>(std::move(service), operation != u"Config.Update", std::move(send),
                                         std::move(unknown));
}

QCoro::Task<bool> _adminSeriesCreate(TabletAdminController &admin, QString bad)
{
    // Over the three saveEdit calls here, the second argument is true for a new entry, and the
    // third is true for a series and false for a type. A new entry has no earlier row, so the
    // first is empty. The suffix goes on the code.
    return admin.saveEdit({}, true, true,
                          Row{{"Serie", "B" + bad},
                              {"Inicio_Serie", "1"},
                              {"Fim_Serie", "999999"},
                              {"Proximo_Numero", "1"},
                              {"Activo", "1"}});
}

QCoro::Task<bool> _adminSeriesUpdate(TabletAdminController &admin, QString bad)
{
    // The row as it was read, with its stamp, goes beside the changed values. "Activo" goes from
    // "1" to "0"; a colleague's update that leaves it at "1" brings a new stamp but not this
    // change.
    const Row series{{"Serie", "A"}, {"Activo", "1"}, {"Data", "s0"}};
    return admin.saveEdit(series, false, true, Row{{"Serie", "A"}, {"Activo", "0" + bad}});
}

QCoro::Task<bool> _adminType(TabletAdminController &admin, QString bad)
{
    // The edit changes the order from "1" to "2", adds a remark and empties the e-mail text, so
    // one write covers a changed, a filled and a cleared field. The suffix goes on the remark.
    return admin.saveEdit(Row{{"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}, {"Activo", "1"}, {"Ordem", "1"},
                              {"Observacoes", ""}, {"Texto_E_Mail", "Obrigado"}, {"Data", "s0"}},
                          false, false,
                          Row{{"Ordem", "2"}, {"Observacoes", "Pagamento a 30 dias" + bad}, {"Texto_E_Mail", ""},
                              {"Activo", "1"}});
}

QCoro::Task<bool> _adminSend(TabletAdminController &admin, QString bad)
{
    // Series "A" is passed without a code, as it stands before being communicated. A colleague
    // communicates "C", which gives that row a code and leaves "A" without one.
    return admin.send(Row{{"Serie", "A" + bad}, {"Activo", "1"}, {"Fiscal", "1"}, {"Data", "s0"}, {"Codigo_AT", ""}});
}

QCoro::Task<bool> _adminSettings(TabletAdminController &admin, QString bad)
{
    // The language goes from "EN" to "PT" and takes the suffix; the other values are those already
    // held. The e-mail stays empty, which is where a colleague's change differs.
    return admin.saveUserSettings(
        Row{{"Nivel", "2"}, {"Codigo_Lingua", "PT" + bad}, {"Color", "#228B62"}, {"E_Mail", ""}});
}

} // namespace

// Each entry ties a write to the read that can settle it. Its writeKey and readKey must be spelt
// as the opener registers them, and the opener fills the server before it makes the screen. The
// colleague names one field of the request and the value it has instead, so that write reaches the
// same handler with everything else equal. The table is built once, on the first call.
const Cases &WriteTable::workspaceWrites()
{
    using Card = KanbanCardDialogController;
    // Each colleague differs in the value a loose reading would pass over:
    // one a list does not carry, one the write empties, one it leaves as
    // it was, or another row's key.
    static const Cases cases{
        // A colleague's twin booking differs in its phone, which a day's rows
        // do not carry: the booking's own read tells.
        {"agenda Create",
         {.writeKey = "Agenda.Create",
          .readKey = "Agenda.Query",
          .open = _agendaCreate,
          .colleague = Colleague{"Telefone", "913000000"},
          .readsFirst = true}},
        {"agenda Update",
         {.writeKey = "Agenda.Update",
          .readKey = "Agenda.Read",
          .open = _agendaUpdate,
          .colleague = Colleague{"Telefone", "913000000"}}},
        {"kanban Note.Add",
         {.writeKey = "Kanban.Note.Add",
          .readKey = "Kanban.Notes",
          .open = _kanbanNotes,
          .colleague = Colleague{"To", "rui"},
          .readsFirst = true}},
        {"kanban Note.React",
         {.writeKey = "Kanban.Note.React",
          .readKey = "Kanban.Notes",
          .open = _kanbanReact,
          .colleague = Colleague{"Dislike", "1"},
          .readsFirst = true}},
        {"kanban Link.Add",
         {.writeKey = "Kanban.Link.Add",
          .readKey = "Kanban.Links",
          .open = _kanbanLinks,
          .colleague = Colleague{"Observacao", "outras fotos"},
          .readsFirst = true}},
        {"kanban Link.Delete",
         {.writeKey = "Kanban.Link.Delete",
          .readKey = "Kanban.Links",
          .open =
              [](FakeBackend &b, auto service, auto server) {
                  // The last two arguments are the list's column and the request's field, which
                  // have the same name for links.
                  return _kanbanRemove(b, service, server, "Link.Delete", "Links", Card::links, "Link", "Link");
              },
          .colleague = Colleague{"Link", "eva"}}},
        // Another file of the same name and description: the Files list
        // cannot tell it, the file itself can.
        {"kanban File.Add",
         {.writeKey = "Kanban.File.Add",
          .readKey = "Kanban.Files",
          .open = _kanbanFiles,
          .colleague = Colleague{"Conteudo", QString::fromLatin1(QByteArray("outra montra").toBase64())},
          .readsFirst = true}},
        {"kanban File.Delete",
         {.writeKey = "Kanban.File.Delete",
          .readKey = "Kanban.Files",
          .open =
              [](FakeBackend &b, auto service, auto server) {
                  return _kanbanRemove(b, service, server, "File.Delete", "Files", Card::files, "Ficheiro", "Ficheiro");
              },
          .colleague = Colleague{"Ficheiro", "eva"}}},
        // The Users list does not say who is a co-owner: an add cannot be
        // told from a colleague's that differs there.
        {"kanban User.Add",
         {.writeKey = "Kanban.User.Add",
          .readKey = "Kanban.Users",
          .open = _kanbanUserAdd,
          .colleague = Colleague{"CoOwner", "1"},
          .readsFirst = true}},
        {"kanban User.Delete",
         {.writeKey = "Kanban.User.Delete",
          .readKey = "Kanban.Users",
          .open =
              [](FakeBackend &b, auto service, auto server) {
                  // Here the two names differ: the list identifies a user by "UserID" and the
                  // removal sends "User". The colleague below is therefore given by the request's
                  // name.
                  return _kanbanRemove(b, service, server, "User.Delete", "Users", Card::users, "UserID", "User");
              },
          .colleague = Colleague{"User", "eva"}}},
        {"kanban Maps.Save",
         {.writeKey = "Kanban.Maps.Save",
          .readKey = "Kanban.Maps",
          .open = _kanbanMap,
          .colleague = Colleague{"Y", "-9.2"},
          .readsFirst = true}},
        // The colleague keeps the field this save empties.
        {"kanban Save",
         {.writeKey = "Kanban.Save",
          .readKey = "Kanban.Read",
          .open = [](FakeBackend &b, auto service, auto server) { return _kanbanSave(b, service, server, false); },
          .colleague = Colleague{"Values", "<fields><field id=\"nome\" stamp=\"s1\">Montra nova</field>"
                                           "<field id=\"nota\" stamp=\"s2\">vidro</field></fields>"}}},
        {"kanban Wait",
         {.writeKey = "Kanban.Wait",
          .readKey = "Kanban.Read",
          .open = [](FakeBackend &b, auto service, auto server) { return _kanbanSave(b, service, server, true); },
          .colleague = Colleague{"Wait", "0"}}},
        {"kanban Create",
         {.writeKey = "Kanban.Create",
          .readKey = "Kanban.Query",
          .open = [](FakeBackend &b, auto service, auto server) { return _boardWrite(b, service, server, "Create", _boardCreate); },
          .colleague = Colleague{"Query", "c-colleague"}}},
        {"kanban Move",
         {.writeKey = "Kanban.Move",
          .readKey = "Kanban.Query",
          .open = [](FakeBackend &b, auto service, auto server) { return _boardWrite(b, service, server, "Move", _boardMove); },
          .colleague = Colleague{"State", "3"}}},
        {"kanban Column.Color",
         {.writeKey = "Kanban.Column.Color",
          .readKey = "Kanban.Query",
          .open =
              [](FakeBackend &b, auto service, auto server) {
                  return _boardWrite(b, service, server, "Column.Color", _boardColour);
              },
          .colleague = Colleague{"Color", "#00FF00"}}},
        {"kanban Permissions.Update",
         {.writeKey = "Kanban.Permissions.Update",
          .readKey = "Kanban.Permissions",
          .open = [](FakeBackend &b, auto service, auto server) { return _kanbanPermissions(b, service, server, "Permissions.Update"); },
          .colleague = Colleague{"Value", "0"}}},
        // A state's switches are the server's: no read tells which went.
        {"kanban Permissions.State.Copy",
         {.writeKey = "Kanban.Permissions.State.Copy",
          .readKey = "Kanban.Permissions",
          .open =
              [](FakeBackend &b, auto service, auto server) {
                  return _kanbanPermissions(b, service, server, "Permissions.State.Copy");
              },
          .colleague = Colleague{"State", "VIS"}}},
        {"kanban Permissions.State.Save",
         {.writeKey = "Kanban.Permissions.State.Save",
          .readKey = "Kanban.Permissions",
          .open =
              [](FakeBackend &b, auto service, auto server) {
                  return _kanbanPermissions(b, service, server, "Permissions.State.Save");
              },
          .colleague = Colleague{"Observation", "Armazém"}}},
        // The series list gives no bounds: a new series cannot be told from
        // a colleague's of the same code and other bounds.
        {"admin Series.Create",
         {.writeKey = "Admin/Series.Create",
          .readKey = "Admin/Series.Query",
          .open =
              [](FakeBackend &b, auto service, auto server) {
                  // The opener passes the _unclear words because the columns listed for a series
                  // cannot tell two of the same code apart.
                  auto screen = _adminWrite(b, service, server, "Series.Create", _adminSeriesCreate, _unclear);
                  // The cast holds because _adminWrite makes an AdminScreen whatever the
                  // operation; the common Screen type has no heldBy to set here.
                  static_cast<AdminScreen &>(*screen).heldBy = [](const Server &held) {
                      // Counts the series with code "B" whatever their bounds. Sent twice, the
                      // create leaves one, as the second is refused; the number of writes received
                      // would not tell this.
                      return int(_holding(held.rows, "Serie", "B"));
                  };
                  return screen;
              },
          .colleague = Colleague{"Fim_Serie", "5000"},
          .readsFirst = true}},
        {"admin Series.Update",
         {.writeKey = "Admin/Series.Update",
          .readKey = "Admin/Series.Query",
          .open = [](FakeBackend &b, auto service, auto server) { return _adminWrite(b, service, server, "Series.Update", _adminSeriesUpdate); },
          .colleague = Colleague{"Activo", "1"}}},
        {"admin Series.Send",
         {.writeKey = "Admin/Series.Send",
          .readKey = "Admin/Series.Query",
          .open = [](FakeBackend &b, auto service, auto server) { return _adminWrite(b, service, server, "Series.Send", _adminSend); },
          .colleague = Colleague{"Serie", "C"}}},
        // The colleague keeps the e-mail text this change empties.
        {"admin Type.Update",
         {.writeKey = "Admin/Type.Update",
          .readKey = "Admin/Types.Query",
          .open = [](FakeBackend &b, auto service, auto server) { return _adminWrite(b, service, server, "Type.Update", _adminType); },
          .colleague = Colleague{"Texto_E_Mail", "Obrigado"}}},
        {"admin Config.Update",
         {.writeKey = "Admin/Config.Update",
          .readKey = "Admin/Config.Query",
          .open = [](FakeBackend &b, auto service, auto server) { return _adminWrite(b, service, server, "Config.Update", _adminSettings); },
          .colleague = Colleague{"E_Mail", "ana@loja.pt"}}},
    };
    // A reference to the static table, valid for the rest of the program, so callers need not copy
    // it.
    return cases;
}
