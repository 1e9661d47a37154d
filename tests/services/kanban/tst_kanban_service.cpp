// The kanban service against the fake back end: what each operation sends,
// how board payloads are joined, which replies confirm a write, how field
// rows are read, and the Values document and card identifiers it builds.
#include "fake_backend.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/kanban/kanban_literal.h"
#include "services/kanban/kanban_service.h"
#include "task_runner.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <functional>

using TestSupport::run;

// Sends one operation; true when it succeeded.
using Send = std::function<bool(const KanbanService &)>;

// Runs KanbanService against a local fake back end and checks both directions: the request each
// operation sends and the meaning drawn from the rows that come back. Tests set a reply for an
// action, run the call to its end and then look at the outcome and the recorded requests. A second
// group judges writes whose reply was lost by comparing what was read before and after. The rest
// checks the static helpers that read boards and fields and build the Values document. The macros
// let these types serve as table columns.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(Send)

Q_DECLARE_METATYPE(RowList)
Q_DECLARE_METATYPE(FakeBackend::Reply)
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

namespace {

// The signed-in user is "ana"; the boards query must send that name as User although the caller
// does not pass it.
const BrevantSession _session{QStringLiteral("0d3c2b1a-9f8e-4d7c-8b6a-5e4f3d2c1b0a"), QStringLiteral("1"),
                              QStringLiteral("Loja Centro"), QStringLiteral("ana")};

QList<KanbanField> _fields(const RowList &rows)
{
    return KanbanService::readFields(rows);
}

// The write is captured by value because the table is filled before the test runs; the stored
// function is called later with the service that init() has made by then.
Send _card(KanbanCardWrite write)
{
    return [write](const KanbanService &api) { return run(api.write("c-3", write)).ok(); };
}

} // namespace

class TestKanbanService : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    KanbanService _api;

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so recorded requests start
    // from none each time. The tests that expect exactly one request rely on that.
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _api = KanbanService(BrevantService::create({.api = _backend->url().toString()}), _session);
    }
    void cleanup()
    {
        // The back end is also a child of the test object, which would keep it until the end of
        // the run. Deleting it here frees it after each row and takes it off its parent, so it is
        // not deleted twice.
        delete _backend;
        _backend = nullptr;
    }

    void writeSendsEveryFieldInOrder()
    {
        _backend->setReply("Kanban.Maps.Save", FakeBackend::ok(FakeBackend::rows({{{"Confirmado", "1"}}})));
        // One value for each concern: " 4 " must arrive trimmed, the empty X must still be sent,
        // and "a<b" must survive the XML.
        const auto outcome = run(_api.write("c-1", KanbanCardWrite::saveMap(" 4 ", "", "a<b")));
        QVERIFY(outcome.ok());
        const auto sent = _backend->requestsFor("Kanban.Maps.Save");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("c-1"));
        const Row job = sent.first().children("xml");
        QStringList names = job.keys();
        // Other entries may come before the operation's own fields, so the comparison starts at
        // the first of them and runs to the end. A field added after Y would therefore fail it.
        names = names.mid(names.indexOf("Morada"));
        QCOMPARE(names, QStringList({"Morada", "X", "Y"}));
        QCOMPARE(job.value(u"Morada"), QStringLiteral("4"));
        // A missing value and an empty one compare equal as QString; the list of names above is
        // what proves that X was sent.
        QCOMPARE(job.value(u"X"), QString(""));
        QCOMPARE(job.value(u"Y"), QStringLiteral("a<b"));
    }

    // Each operation that sends fields: its action, the card or column in
    // Query, and its fields in order; a board's user is the signed-in one.
    void operationsOnTheWire_data()
    {
        QTest::addColumn<Send>("send");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("query");
        QTest::addColumn<Row>("fields");
        QTest::newRow("save") << _card(KanbanCardWrite::save("<fields></fields>", Row())) << "Save" << "c-3"
                              << Row{{"Values", "<fields></fields>"}};
        QTest::newRow("on hold") << _card(KanbanCardWrite::wait(true)) << "Wait" << "c-3" << Row{{"Wait", "1"}};
        QTest::newRow("off hold") << _card(KanbanCardWrite::wait(false)) << "Wait" << "c-3" << Row{{"Wait", "0"}};
        QTest::newRow("user added") << _card(KanbanCardWrite::addUser("rui", false)) << "User.Add" << "c-3"
                                    << Row{{"User", "rui"}, {"CoOwner", "0"}};
        QTest::newRow("user deleted") << _card(KanbanCardWrite::deleteUser("rui")) << "User.Delete" << "c-3"
                                      << Row{{"User", "rui"}};
        QTest::newRow("note added") << _card(KanbanCardWrite::addNote("marta", "Rever")) << "Note.Add" << "c-3"
                                    << Row{{"To", "marta"}, {"Message", "Rever"}};
        // Like and Dislike are both sent, as opposites, so a dislike is "0" and "1" and not just a
        // missing Like.
        QTest::newRow("disliked") << _card(KanbanCardWrite::react("m9", false, "2026-05-01")) << "Note.React" << "c-3"
                                  << Row{{"IDMessage", "m9"}, {"Like", "0"}, {"Dislike", "1"}, {"Data", "2026-05-01"}};
        // The content travels as Base64, so the three bytes "abc" become "YWJj". The caller passes
        // no type, yet text/plain is sent for this .txt name.
        QTest::newRow("file added") << _card(KanbanCardWrite::addFile({"notas.txt", "abc"}, "Notas")) << "File.Add"
                                    << "c-3"
                                    << Row{{"Nome_Ficheiro", "notas.txt"}, {"Descricao", "Notas"}, {"Tipo", "text/plain"},
                                           {"Conteudo", "YWJj"}};
        QTest::newRow("file deleted") << _card(KanbanCardWrite::deleteFile("f1", "2026-05-01")) << "File.Delete"
                                      << "c-3" << Row{{"Ficheiro", "f1"}, {"Data", "2026-05-01"}};
        QTest::newRow("map") << _card(KanbanCardWrite::saveMap("Rua Augusta", "38.7", "-9.1")) << "Maps.Save" << "c-3"
                             << Row{{"Morada", "Rua Augusta"}, {"X", "38.7"}, {"Y", "-9.1"}};
        QTest::newRow("link added") << _card(KanbanCardWrite::addLink("https://a.pt", "")) << "Link.Add" << "c-3"
                                    << Row{{"URL", "https://a.pt"}, {"Observacao", ""}};
        QTest::newRow("link deleted") << _card(KanbanCardWrite::deleteLink("l1")) << "Link.Delete" << "c-3"
                                      << Row{{"Link", "l1"}};
        QTest::newRow("create")
            << Send([](const KanbanService &api) { return run(api.write(KanbanBoardWrite::create("c-new", "T1"))).ok(); })
            << "Create" << "c-new" << Row{{"Cards", "T1"}};
        // The destination goes out as State; the origin "1" does not follow it on the wire, but
        // judge() needs it to tell a card that has not moved.
        QTest::newRow("move")
            << Send([](const KanbanService &api) { return run(api.write(KanbanBoardWrite::move("c-1", "1", "2", "T1"))).ok(); })
            << "Move" << "c-1" << Row{{"State", "2"}};
        // The column stands in Query and the new colour in Color; the old colour "Navy" is not
        // among the fields and serves the judging of a lost reply.
        QTest::newRow("column colour") << Send([](const KanbanService &api) {
            return run(api.write(KanbanBoardWrite::paintColumn("2", "Navy", "#FF0000", "T1"))).ok();
        }) << "Column.Color" << "2" << Row{{"Cards", "T1"}, {"Color", "#FF0000"}};
        QTest::newRow("boards")
            << Send([](const KanbanService &api) { return run(api.boards("T1", "2026-05-01", "2026-05-31", true)).ok(); })
            << "Query" << ""
            << Row{{"Cards", "T1"}, {"User", "ana"}, {"Begin", "2026-05-01"}, {"End", "2026-05-31"}, {"Open", "1"},
                   {"Agenda", "0"}};
    }
    void operationsOnTheWire()
    {
        QFETCH(Send, send);
        QFETCH(QString, action);
        QFETCH(QString, query);
        QFETCH(Row, fields);
        // The boards row gets this same reply, which has no Payload, and must still succeed with
        // it.
        _backend->setReply("Kanban." + action, FakeBackend::ok(FakeBackend::rows({{{"Confirmado", "1"}}})));
        QVERIFY(send(_api));
        // The total is checked as well as the count for the action, so a stray request under
        // another name is noticed.
        QCOMPARE(_backend->requests().size(), 1);
        const auto sent = _backend->requestsFor("Kanban." + action);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), query);
        const Row job = sent.first().children("xml");
        const QStringList names = job.keys();
        // Both lists are cut to start at the operation's first field, which checks the order and
        // the absence of anything after the last one.
        QCOMPARE(names.mid(names.indexOf(fields.keys().first())), fields.keys());
        for (const auto &[key, value] : fields)
            QCOMPARE(job.value(key), value);
    }

    // How each change of a card shows in its tab read again after a lost
    // reply: by the row or the fields it sent, never by another user's.
    void cardWriteIsRecognised_data()
    {
        using Reread = WriteOutcomes::Reread;
        // This number is an index into the writes array of cardWriteIsRecognised(). A write put in
        // the middle of that array would silently pair the rows after it with the wrong write, so
        // add new ones at the end.
        QTest::addColumn<int>("write");
        QTest::addColumn<RowList>("before");
        QTest::addColumn<RowList>("after");
        QTest::addColumn<Reread>("found");
        const Row rui{{"UserID", "rui"}}, ana{{"UserID", "ana"}}, eva{{"UserID", "eva"}};
        Row anaOwner = ana, anaMember = ana;
        anaOwner.insert("CoOwner", "1");
        anaMember.insert("CoOwner", "0");
        const Row note{{"IDMessage", "7"}, {"Message", "Olá"}, {"Like", "0"}, {"Dislike", "0"}};
        Row liked = note, edited = note;
        liked.insert("Like", "true");
        edited.insert("Message", "Olá!");
        const Row map{{"Morada", "-"}, {"X", "0"}, {"Y", "0"}};
        const Row mapped{{"Morada", "Rua A, 1"}, {"X", "40.2"}, {"Y", "-8.4"}};
        Row mappedElsewhere = mapped;
        mappedElsewhere.insert("Y", "-8.5");
        const Row fields{{"f1", "a"}, {"f2", "b"}};
        const Row saved{{"f1", "x"}, {"f2", "b"}};
        const Row othersSave{{"f1", "a"}, {"f2", "c"}};
        const Row cleared{{"f1", ""}, {"f2", "b"}};
        // The write adds "ana" as a plain member. Without a CoOwner column the row might be a
        // co-owner that someone else added, so the new row alone does not settle it.
        QTest::newRow("user added, the list silent on co-owners") << 0 << RowList{rui} << RowList{rui, ana} << Reread::unclear;
        QTest::newRow("user added as a member") << 0 << RowList{rui} << RowList{rui, anaMember} << Reread::shown;
        QTest::newRow("user added as a co-owner") << 0 << RowList{rui} << RowList{rui, anaOwner} << Reread::unclear;
        // The list did change, but not by the row that was sent. That is unclear, while an
        // unchanged list, in the next row, says the write is not shown.
        QTest::newRow("another user added") << 0 << RowList{rui} << RowList{rui, eva} << Reread::unclear;
        QTest::newRow("user not added") << 0 << RowList{rui} << RowList{rui} << Reread::notShown;
        QTest::newRow("user removed") << 1 << RowList{rui, ana} << RowList{ana} << Reread::shown;
        QTest::newRow("user still there") << 1 << RowList{rui, ana} << RowList{rui} << Reread::notShown;
        QTest::newRow("liked") << 2 << RowList{note} << RowList{liked} << Reread::shown;
        // The note differs from before, but its Like is still "0"; the edited message is no sign
        // of this write either way.
        QTest::newRow("not liked, the note edited") << 2 << RowList{note} << RowList{edited} << Reread::notShown;
        // The write sends X as "40,2" and the list gives "40.2"; the comma and the point must
        // count as the same coordinate.
        QTest::newRow("map saved") << 3 << RowList{map} << RowList{mapped} << Reread::shown;
        QTest::newRow("another map saved") << 3 << RowList{map} << RowList{mappedElsewhere} << Reread::unclear;
        QTest::newRow("fields saved") << 4 << RowList{fields} << RowList{saved} << Reread::shown;
        // Just the fields that were sent are compared. f1 still holds "a" where "x" was sent, and
        // the change of f2 from "b" to "c" does not matter.
        QTest::newRow("another field saved by someone") << 4 << RowList{fields} << RowList{othersSave} << Reread::notShown;
        // An empty value that was sent is a change to look for like any other, so f1 going from
        // "a" to "" shows the write.
        QTest::newRow("a field emptied") << 6 << RowList{fields} << RowList{cleared} << Reread::shown;
        QTest::newRow("a field to empty kept") << 6 << RowList{fields} << RowList{fields} << Reread::notShown;
        // The hold flag is not among the rows read again, so even a tab that did change proves
        // nothing about it.
        QTest::newRow("hold: nothing gives it back") << 5 << RowList{fields} << RowList{saved} << Reread::unclear;
    }

    void cardWriteIsRecognised()
    {
        QFETCH(int, write);
        QFETCH(RowList, before);
        QFETCH(RowList, after);
        QFETCH(WriteOutcomes::Reread, found);
        // The order here gives the numbers used in the table. For the saves, the values to look
        // for come from the Row argument; the document beside it names no field.
        const KanbanCardWrite writes[] = {
            KanbanCardWrite::addUser("ana", false),
            KanbanCardWrite::deleteUser("rui"),
            KanbanCardWrite::react("7", true, "2025-03-12"),
            KanbanCardWrite::saveMap("Rua A, 1", "40,2", "-8.4"),
            KanbanCardWrite::save("<fields/>", Row{{"f1", "x"}}),
            KanbanCardWrite::wait(true),
            KanbanCardWrite::save("<fields/>", Row{{"f1", ""}}),
        };
        QCOMPARE(*run(_api.judge(writes[write], before, after)).value, found);
    }

    // A new file: the Files list gives its name and description; its
    // content and type are read from the file itself, at the address the
    // row gives, on the server alone. A file of the same name with another
    // content is another user's.
    void aNewFileIsReadBackWhole_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<QString>("address"); // "" for the server's own
        QTest::addColumn<FakeBackend::Reply>("download");
        QTest::addColumn<Reread>("found");
        // The type carries a charset that the written file does not have; it must not keep the two
        // from matching.
        FakeBackend::Reply same = FakeBackend::ok("montra");
        same.contentType = "text/plain; charset=utf-8";
        FakeBackend::Reply other = same;
        other.body = "montra 2";
        FakeBackend::Reply typed = same;
        typed.contentType = "application/octet-stream";
        QTest::newRow("the same file") << "" << same << Reread::shown;
        QTest::newRow("another content") << "" << other << Reread::unclear;
        QTest::newRow("another type") << "" << typed << Reread::unclear;
        // The new row is there but its content cannot be compared, so the answer is unclear and
        // not that the file is absent.
        QTest::newRow("not readable") << "" << FakeBackend::status(404) << Reread::unclear;
        QTest::newRow("kept elsewhere") << "https://ficheiros.example/montra.txt" << same << Reread::unclear;
    }

    void aNewFileIsReadBackWhole()
    {
        QFETCH(QString, address);
        QFETCH(FakeBackend::Reply, download);
        QFETCH(WriteOutcomes::Reread, found);
        _backend->setGetReply("/ficheiros/2", download);
        const QString own = _backend->url().resolved(QUrl("/ficheiros/2")).toString();
        // The old row has the same name and description as the new one. Only the identifier tells
        // them apart, so a match by name alone would take the wrong row.
        const Row old{{"Ficheiro", "1"}, {"Nome_Ficheiro", "montra.txt"}, {"Nome", "Montra"}, {"HL", "x"}};
        const Row added{{"Ficheiro", "2"}, {"Nome_Ficheiro", "montra.txt"}, {"Nome", "Montra"},
                        {"HL", address.isEmpty() ? own : address}};
        const KanbanCardWrite write = KanbanCardWrite::addFile({"montra.txt", "montra"}, "Montra");
        // The result is shown only when the new row, its content and its type all fit the file
        // that was sent.
        QCOMPARE(*run(_api.judge(write, {old}, {old, added})).value, found);
        // Only the new row is read, and only from the server.
        QCOMPARE(_backend->getRequests().size(), address.isEmpty() ? 1 : 0);
        // With no new row there is nothing to download, and the write is reported as not shown
        // whatever the table row says.
        QCOMPARE(*run(_api.judge(write, {old}, {old})).value, WriteOutcomes::Reread::notShown);
    }

    // A board write after a lost reply: the card keyed by the write's own
    // identifier, in the column it went to; the column in its colour.
    void boardWriteIsRecognised_data()
    {
        using Reread = WriteOutcomes::Reread;
        // As with the card writes, this number is an index into the array in
        // boardWriteIsRecognised(): 0 creates, 1 moves, 2 paints.
        QTest::addColumn<int>("write");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<Reread>("found");
        const QString ours = "[{id:'1', color:'Navy', item:[{id:'c-1'}]}, {id:'2', color:'#ff0000', item:[{id:'c-new'}]}]";
        const QString theirs = "[{id:'1', color:'Navy', item:[{id:'c-1'}, {id:'c-other'}]}, {id:'2', color:'Navy'}]";
        const QString moved = "[{id:'1', color:'Navy'}, {id:'2', item:[{id:'c-1'}]}]";
        const QString elsewhere = "[{id:'1'}, {id:'2'}, {id:'3', item:[{id:'c-1'}]}]";
        QTest::newRow("card made") << 0 << ours << Reread::shown;
        // "c-other" is new but "c-new" is nowhere on the boards. The absence of the write's own
        // identifier leaves the result unclear rather than denying it.
        QTest::newRow("another's card made") << 0 << theirs << Reread::unclear;
        QTest::newRow("moved") << 1 << moved << Reread::shown;
        // The card is still in column "1", the origin named in the write, which is what allows a
        // plain no. In the next row it stands in "3", neither origin nor destination, and the
        // answer is unclear.
        QTest::newRow("not moved") << 1 << ours << Reread::notShown;
        QTest::newRow("moved elsewhere") << 1 << elsewhere << Reread::unclear;
        // Renaming c-1 takes the moved card off every column; a card that cannot be found is no
        // proof that the move failed.
        QTest::newRow("gone") << 1 << QString(theirs).replace("c-1", "c-9") << Reread::unclear;
        // The payload has "#ff0000" and the write "#FF0000", so colours must be compared without
        // regard to case.
        QTest::newRow("painted") << 2 << ours << Reread::shown;
        // Column "2" gives no colour here and so reads as the default Navy, which is the old
        // colour named in the write.
        QTest::newRow("not painted") << 2 << moved << Reread::notShown;
        QTest::newRow("painted otherwise") << 2 << "[{id:'2', color:'#00ff00'}]" << Reread::unclear;
    }

    void boardWriteIsRecognised()
    {
        QFETCH(int, write);
        QFETCH(QString, payload);
        QFETCH(WriteOutcomes::Reread, found);
        const KanbanBoardWrite writes[] = {
            KanbanBoardWrite::create("c-new", "T1"),
            KanbanBoardWrite::move("c-1", "1", "2", "T1"),
            KanbanBoardWrite::paintColumn("2", "Navy", "#FF0000", "T1"),
        };
        // Judging a board write is static and works on boards already read, so this test sends
        // nothing to the back end.
        const QList<KanbanBoard> boards = KanbanService::readBoards({Row{{"Payload", payload}}});
        QCOMPARE(KanbanService::judge(writes[write], boards, "T1"), found);
    }

    void listsReadByTheirOperation_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("action");
        QTest::newRow("users") << int(KanbanCardList::users) << "Users";
        QTest::newRow("notes") << int(KanbanCardList::notes) << "Notes";
        QTest::newRow("files") << int(KanbanCardList::files) << "Files";
        QTest::newRow("history") << int(KanbanCardList::history) << "History";
        QTest::newRow("maps") << int(KanbanCardList::maps) << "Maps";
        QTest::newRow("links") << int(KanbanCardList::links) << "Links";
    }
    void listsReadByTheirOperation()
    {
        QFETCH(int, list);
        QFETCH(QString, action);
        _backend->setReply("Kanban." + action, FakeBackend::ok(FakeBackend::rows({{{"Linha", "1"}}, {{"Linha", "2"}}})));
        const auto outcome = run(_api.list(KanbanCardList(list), "c-4"));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->size(), 2);
        QCOMPARE(_backend->requests().size(), 1);
        QCOMPARE(_backend->requestsFor("Kanban." + action).first().elementText("Query"), QStringLiteral("c-4"));
    }

    void boardsFromPayloads_data()
    {
        QTest::addColumn<QStringList>("payloads");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("one list") << QStringList{"[{id: 1, title: 'A'}, {id: 2, title: 'B'},]"}
                                  << QStringList{"1", "2"};
        // Rows may each carry a single board instead of one row carrying the list; the blank
        // payload between them is skipped and the order of the rows is kept.
        QTest::newRow("one board a row") << QStringList{"{id: 1, title: 'A'}", "  ", "{id: 2, title: 'B'}"}
                                         << QStringList{"1", "2"};
        QTest::newRow("no rows") << QStringList{} << QStringList{};
        QTest::newRow("blank payloads") << QStringList{"", " \n"} << QStringList{};
        QTest::newRow("number skipped") << QStringList{"[7, {id: 'x'}]"} << QStringList{"x"};
    }
    void boardsFromPayloads()
    {
        QFETCH(QStringList, payloads);
        QFETCH(QStringList, ids);
        RowList rows;
        for (const QString &payload : payloads)
            rows.append(Row{{"Payload", payload}});
        _backend->setReply("Kanban.Query", FakeBackend::ok(FakeBackend::rows(rows)));
        const auto outcome = run(_api.boards("T1", "2026-05-01", "2026-05-31", false));
        QVERIFY(outcome.ok());
        QStringList read;
        for (const KanbanBoard &board : *outcome.value)
            read.append(board.id());
        QCOMPARE(read, ids);
    }

    void malformedBoardsFail()
    {
        _backend->setReply("Kanban.Query", FakeBackend::ok(FakeBackend::rows({{{"Payload", "[{id: 1}] extra"}}})));
        const auto outcome = run(_api.boards("T1", "2026-05-01", "2026-05-31", false));
        const auto error = outcome.errorAs<KanbanFormatException>();
        QVERIFY(error.has_value());
        // Counting from 0, the list closes at 8, the space is 9 and the "e" of "extra" is at 10.
        // The parser's exception must reach the caller with its type and offset intact.
        QCOMPARE(error->offset(), 10);
    }

    void writeNeedsConfirmation_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<bool>("confirmed");
        // The confirming row need not be the first; one among the rows is enough.
        QTest::newRow("1 among others") << RowList{{{"Estado", "x"}}, {{"Confirmado", "1"}}} << true;
        QTest::newRow("true") << RowList{{{"Confirmado", "true"}}} << true;
        // The match is exact in case, so "true" in the row above confirms and "True" does not.
        QTest::newRow("True in capitals") << RowList{{{"Confirmado", "True"}}} << false;
        QTest::newRow("sim") << RowList{{{"Confirmado", "sim"}}} << false;
        QTest::newRow("nothing") << RowList{{{"Estado", "ok"}}} << false;
        QTest::newRow("no rows") << RowList{} << false;
    }
    void writeNeedsConfirmation()
    {
        QFETCH(RowList, rows);
        QFETCH(bool, confirmed);
        _backend->setReply("Kanban.Wait", FakeBackend::ok(FakeBackend::rows(rows)));
        const auto outcome = run(_api.write("c-9", KanbanCardWrite::wait(true)));
        QCOMPARE(outcome.ok(), confirmed);
        if (!confirmed) {
            const auto error = outcome.errorAs<BrevantException>();
            QVERIFY(error.has_value());
            QCOMPARE(error->rawMessage(), QStringLiteral("O servidor não confirmou a operação. Atualize antes de repetir."));
            // Without its confirmation the write may still have been made.
            QCOMPARE(error->code(), std::optional<QString>("UNCONFIRMED"));
            QVERIFY(!error->fromServer());
        }
    }

    void serverFailuresPassUnchanged()
    {
        _backend->setReply("Kanban.Move", FakeBackend::status(500, FakeBackend::fault("Cartão bloqueado")));
        const auto outcome = run(_api.write(KanbanBoardWrite::move("c-1", "1", "2", "T1")));
        const auto error = outcome.errorAs<BrevantException>();
        QVERIFY(error.has_value());
        // A failure the server reports itself must not be replaced by the unconfirmed text, which
        // is meant for replies that arrive but confirm nothing.
        QVERIFY(error->rawMessage() != KanbanService::unconfirmedText());
    }

    void fieldsFromReadRows()
    {
        // Three rows give two fields, as the one without a Payload is skipped. Descricao replaces
        // the payload's label unless it is blank, type is put in lower case and defaults to
        // "text", and a missing Stamp reads as empty.
        _backend->setReply(
            "Kanban.Read",
            FakeBackend::ok(FakeBackend::rows({
                {{"Payload", R"({"bind":"obs","label":"Obs","type":"TEXTAREA","value":"a"})"}, {"Descricao", "Observações"}, {"Stamp", "s1"}},
                {{"Descricao", "sem dados"}},
                {{"Payload", R"({"bind":"valor","label":"Valor"})"}, {"Descricao", "  "}},
            })));
        const auto outcome = run(_api.fields("c-2"));
        QVERIFY(outcome.ok());
        const QList<KanbanField> fields = *outcome.value;
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields.at(0).label(), QStringLiteral("Observações"));
        QCOMPARE(fields.at(0).type(), QStringLiteral("textarea"));
        QCOMPARE(fields.at(0).stamp, QStringLiteral("s1"));
        QCOMPARE(fields.at(1).label(), QStringLiteral("Valor"));
        QCOMPARE(fields.at(1).type(), QStringLiteral("text"));
        QCOMPARE(fields.at(1).stamp, QString());
        QCOMPARE(_backend->requestsFor("Kanban.Read").first().elementText("Query"), QStringLiteral("c-2"));
    }

    void fieldsFailAsAWhole_data()
    {
        QTest::addColumn<QString>("payload");
        // The relaxed board parser would accept this text; field payloads must be strict JSON.
        QTest::newRow("not JSON") << "{bind: 'x'}";
        QTest::newRow("not an object") << "[1]";
    }
    void fieldsFailAsAWhole()
    {
        QFETCH(QString, payload);
        // The first row is good, yet the call must throw instead of returning the one field it
        // could read.
        QVERIFY_THROWS_EXCEPTION(FormatException,
                                 _fields({{{"Payload", R"({"bind":"ok"})"}}, {{"Payload", payload}}}));
    }

    void changedFieldsDocument()
    {
        // One field for each case: two that can be written, one read-only, one marked as an object
        // and one with neither value nor stamp. The quote in the first stamp tests attribute
        // escaping.
        const QList<KanbanField> fields = _fields({
            {{"Payload", R"({"bind":"obs","value":"a"})"}, {"Stamp", "s\"1"}},
            {{"Payload", R"({"bind":"fixo","value":"f","ReadOnly":"1"})"}},
            {{"Payload", R"({"bind":"cab","value":"c","object":"true"})"}},
            {{"Payload", R"({"bind":"preco","value":1.5})"}, {"Stamp", "s2"}},
            {{"Payload", R"({"bind":"nada"})"}},
        });
        QCOMPARE(KanbanService::changedFields(fields, {}), QStringLiteral("<fields></fields>"));
        // Values are compared as text, so "1.5" equals the number 1.5, and "" equals the value
        // that "nada" never had. Nothing counts as changed.
        QCOMPARE(KanbanService::changedFields(fields, {{"obs", "a"}, {"preco", "1.5"}, {"nada", ""}}),
                 QStringLiteral("<fields></fields>"));
        // "fixo" and "cab" were edited too but cannot be written, so they are left out without an
        // error. The others keep the order of the fields, and each carries the stamp it was read
        // with.
        QCOMPARE(KanbanService::changedFields(
                     fields, {{"obs", "P&D <já> 'x'"}, {"fixo", "mudado"}, {"cab", "mudado"}, {"preco", "2"}}),
                 QStringLiteral("<fields><field id=\"obs\" stamp=\"s&quot;1\">P&amp;D &lt;já&gt; &apos;x&apos;</field>"
                                "<field id=\"preco\" stamp=\"s2\">2</field></fields>"));
        // A carriage return survives the reader; a control character is
        // refused, naming the field, never sent as another text.
        QCOMPARE(KanbanService::changedFields(fields, {{"obs", "a\rb"}}),
                 QStringLiteral("<fields><field id=\"obs\" stamp=\"s&quot;1\">a&#13;b</field></fields>"));
        QVERIFY_THROWS_EXCEPTION(BrevantException, KanbanService::changedFields(fields, {{"obs", QStringLiteral("a\x01")}}));
    }

    void newIdShape()
    {
        // The pattern is a random (version 4) UUID in lower case without braces: the third group
        // starts with 4 and the fourth with 8, 9, a or b.
        static const QRegularExpression shape(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString id = KanbanService::newId();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A set drops repeats, so a single duplicate among the 2000 identifiers would make it
        // smaller.
        QCOMPARE(seen.size(), 2000);
    }
};

QTEST_GUILESS_MAIN(TestKanbanService)
#include "tst_kanban_service.moc"
