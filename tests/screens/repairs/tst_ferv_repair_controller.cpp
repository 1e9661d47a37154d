// The repair editor's flows against the fake back end: the first load, the
// save rules, the busy rule, stale replies, the tabs' writes, the confirmed
// moves and the files' limits and addresses.
#include "backend_test.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "platform/url_opener.h"
#include "screens/repairs/ferv_repair_controller.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "widgets/dialogs.h"
#include "widgets/document_preview/pdf_bytes_preview.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <QSignalSpy>
#include <QTest>

// The _data slots carry Row and FakeBackend::Reply as table columns, and addColumn and QFETCH pass
// them through QVariant, so both types must be registered here, at global scope, before the class
// uses them.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(FakeBackend::Reply)

namespace {

// Builds a successful reply holding the given rows. A delay above zero holds the reply back for
// that many milliseconds, which gives a test time to act while the request is still under way.
FakeBackend::Reply _rows(const RowList &rows, int delayMs = 0)
{
    auto reply = FakeBackend::ok(FakeBackend::rows(rows));
    reply.delayMs = delayMs;
    return reply;
}

// The plain "the server accepted it" answer, for writes whose reply needs no other field than
// Confirmado.
const FakeBackend::Reply _confirmed = _rows({Row{{"Confirmado", "1"}}});

// Lets the event loop run for the full time. It suits checks that something does not happen, where
// there is no condition to poll for as QTRY_COMPARE does.
void _wait(int ms)
{
    QTest::qWait(ms);
}

} // namespace

// Each test scripts the replies by operation name, drives one controller through its public calls,
// then checks two sides: the requests the back end recorded and the state the page would show.
// Calls that return a task are run to their end with TestSupport::run, or kept in a variable when
// the test must act while they are pending.
class TestFervRepairController : public BackendTest {
    Q_OBJECT

    std::shared_ptr<ScriptedDialogs> _dialogs;

    // An empty identifier makes the editor of a new repair, any other that of an existing one.
    // Building the editor sends no request: a test that needs the first load calls start() itself,
    // and the others can count requests from zero.
    std::unique_ptr<FervRepairController> _make(const QString &identifier, Row initial = {})
    {
        return std::make_unique<FervRepairController>(RepairEditorService{_service, shopSession(), identifier},
                                                      std::move(initial));
    }

    // Gives the "xml" fields of one recorded request, the latest when at is negative. The
    // operation must have been requested at least once: with an empty list the index would be -1,
    // so tests check the count first where a request might be absent.
    Row _sent(const QString &operation, qsizetype at = -1) const
    {
        const auto sent = _backend->requestsFor("FERV/" + operation);
        return sent.at(at < 0 ? sent.size() - 1 : at).children("xml");
    }
    // Counts what reached the back end, whatever became of the reply. A dropped or delayed reply
    // still counts, and zero proves that a refused command sent nothing.
    qsizetype _count(const QString &operation) const { return _backend->requestsFor("FERV/" + operation).size(); }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so scripted
    // replies and recorded requests never pass from one row to the next. A failed QVERIFY here
    // keeps the test itself from running.
    void init()
    {
        QVERIFY(startBackend());
        // Operations a test does not script succeed with no rows. Side requests, such as a tab's
        // reload or a series lookup, therefore need no set-up and raise no error of their own.
        _backend->setDefaultReply(_rows({}));
        // Far above the longest scripted delay, 400 ms, so a slow reply is never mistaken for one
        // that timed out.
        _service->setTimeLimits({.standard = std::chrono::milliseconds(15000)});
        // A new instance for each test keeps asked() limited to the questions of that test.
        _dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(_dialogs);
    }

    // Runs after each test, a failed one too. The dialogs are installed through a static setter,
    // so they must be taken out here or they would still be in place for whatever runs next.
    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        stopBackend();
    }

    // The editor opens with the row the list already had, then lays the record it reads over it.
    // Fields in both take the record's value, and fields the record leaves out keep the first one.
    void firstLoadOverlaysTheRecordAndFillsTheLists()
    {
        _backend->setReply("FERV/Read", _rows({Row{{"Reparacao", "41"},
                                                   {"Estado", "X9"},
                                                   {"Descricao_Estado", "Arquivada"},
                                                   {"Data_Inicio", "2024-05-02T10:00:00"}}}));
        // One operation serves all the lookups, and the Lookup field says which list is wanted.
        // Only Estado gets an entry, so the extra state expected below cannot come from the
        // server's list.
        _backend->setResponder("FERV/Repair.Lookup", [](const FakeBackend::Request &request) {
            if (request.children("xml").value(u"Lookup") == u"Estado")
                return _rows({Row{{"Codigo", "A"}, {"Descricao", "Aberta"}}});
            return _rows({});
        });
        auto editor = _make("41", Row{{"Reparacao", "41"}, {"Contacto", "Rui"}});
        // The editor counts as loading before start() is even called, so a page shown in between
        // does not present the first row as if it were complete.
        QVERIFY(editor->loading());
        TestSupport::run(editor->start());
        QVERIFY(!editor->loading());
        QCOMPARE(editor->message().value_or(QString()), QString());
        QCOMPARE(editor->value("Contacto"), "Rui"); // the list's row stays under the read one
        // The date field keeps only the day: "2024-05-02T10:00:00" becomes "2024-05-02".
        QCOMPARE(editor->value("Data_Inicio"), "2024-05-02");
        // No row gives this field, so the value is the default quantity for a new line.
        QCOMPARE(editor->value("LabQuantidade"), "1.0");
        QCOMPARE(_count("Repair.Lookup"), 5);
        const auto states = editor->options("Estado", "Estado");
        // The three are the empty option, "A" from the lookup, and "X9". The record's state is
        // missing from the server's list, so it is added at the end with the record's own
        // description; without it the page could not show the state the repair has.
        QCOMPARE(states.size(), 3);
        QCOMPARE(states.last(), (RepairOption{"X9", "Arquivada"}));
    }

    // A new repair has no number to read by, so start() asks for no record. The other tabs depend
    // on that number too: selecting one leaves the first tab open and sends nothing.
    void newRepairOpensOnlyTheFirstTab()
    {
        auto editor = _make("");
        TestSupport::run(editor->start());
        QCOMPARE(_count("Read"), 0);
        TestSupport::run(editor->selectTab(FervRepairController::actions));
        QCOMPARE(editor->tab(), 0);
        QCOMPARE(_count("Action.Query"), 0);
    }

    void saveRefusesWithoutFaultOrCustomer_data()
    {
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<QString>("entidade");
        QTest::addColumn<QString>("fieldError");
        QTest::addColumn<QString>("message");
        // Three spaces count as no fault description. The customer is filled in, so the fault rule
        // alone can stop the save.
        QTest::newRow("blank fault") << "   " << "C1" << "Obrigatório" << "";
        QTest::newRow("no customer") << "Não liga" << "" << "" << "Selecione a entidade.";
    }
    // The two refusals show in different places: the missing fault under its own field, the
    // missing customer in the message line. In both cases nothing is sent and the typed text stays
    // exactly as it was, blanks included.
    void saveRefusesWithoutFaultOrCustomer()
    {
        QFETCH(QString, descricao);
        QFETCH(QString, entidade);
        QFETCH(QString, fieldError);
        QFETCH(QString, message);
        auto editor = _make("");
        editor->setValue("Descricao", descricao);
        editor->setValue("Entidade", entidade);
        // Neither rule concerns this field. It is here to show that a refused save does not clear
        // the rest of the form.
        editor->setValue("Telefone", "912345678");
        TestSupport::run(editor->save());
        QCOMPARE(editor->fieldError("Descricao"), fieldError);
        QCOMPARE(editor->message().value_or(QString()), message);
        QCOMPARE(_count("Repair.Create"), 0);
        QCOMPARE(editor->value("Telefone"), "912345678");
        QCOMPARE(editor->value("Descricao"), descricao);
    }

    // A typed amount turns its comma into a point: one that is then no
    // number ("1.234,5" would go out as "1.234.5") is marked under its field
    // and nothing is sent.
    void numbersThatDoNotReadSendNothing_data()
    {
        // The operation column chooses the path as well as the request to count: a create needs a
        // new repair, while a save and a new line need an existing one.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("operation");
        QTest::newRow("grouped budget") << "Orcamentado" << "1.234,5" << "Repair.Create";
        QTest::newRow("deposit in words") << "Caucao" << "dez" << "Repair.Create";
        QTest::newRow("grouped current value on an existing repair") << "Actual" << "1.000,00" << "Repair.Save";
        QTest::newRow("grouped line quantity") << "LabQuantidade" << "1.234,5" << "Line.Create";
        QTest::newRow("line value with two commas") << "LabValor" << "1,2,3" << "Line.Create";
    }
    void numbersThatDoNotReadSendNothing()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, operation);
        auto editor = _make(operation == u"Repair.Create" ? QString() : QStringLiteral("41"));
        // Fault and customer are filled in so that save() gets past those two rules and only the
        // number can stop it.
        editor->setValue("Descricao", "Ecrã partido");
        editor->setValue("Entidade", "C1");
        editor->setValue(key, text);
        TestSupport::run(operation == u"Line.Create" ? editor->createLine() : editor->save());
        QCOMPARE(_count(operation), 0);
        QCOMPARE(editor->fieldError(key), "Indique um valor numérico válido.");
        // The text stays as typed, comma and all, so the user can correct it; the point is put in
        // only for sending.
        QCOMPARE(editor->value(key), text);
        QVERIFY(!editor->busy());
        // Typing again clears the mark; a number then goes out with its point.
        _backend->setReply("FERV/" + operation, _rows({Row{{"Confirmado", "1"}, {"Reparacao", "41"}}}));
        // Setting the field again is enough to remove the mark, before any new attempt to save.
        editor->setValue(key, "1234,5");
        QCOMPARE(editor->fieldError(key), "");
        TestSupport::run(operation == u"Line.Create" ? editor->createLine() : editor->save());
        // Exactly one request: the earlier refused attempt was not kept back to be sent later.
        QCOMPARE(_count(operation), 1);
        // The form's line fields have keys of their own and go out under other names,
        // LabQuantidade as Quantidade and LabValor as Valor. The repair's fields keep their key.
        const QString sentKey = key == u"LabQuantidade" ? QStringLiteral("Quantidade")
                                : key == u"LabValor"    ? QStringLiteral("Valor")
                                                        : key;
        QCOMPARE(_sent(operation).value(sentKey), "1234.5");
    }

    void createOutcomes_data()
    {
        // The last two rows differ only in how the number goes missing: in one the server confirms
        // without it, in the other no reply comes at all. The page must treat them alike, since in
        // neither case can it tell which repair to open.
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("identifier"); // empty: the page stays open
        QTest::addColumn<QString>("message");
        QTest::newRow("confirmed") << _rows({Row{{"Confirmado", "1"}, {"Reparacao", "88"}}}) << "88" << "";
        // The customer's list, empty before and after, shows nothing made.
        QTest::newRow("no identifier") << _rows({Row{{"Confirmado", "1"}}}) << ""
                                       << WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown);
        QTest::newRow("no reply") << FakeBackend::drop() << ""
                                  << WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown);
    }
    // Covers both what a create sends and how the page ends. It closes only when it has the new
    // repair's number, which it hands on through finished; otherwise it stays open with the typed
    // text and explains itself in the message line.
    void createOutcomes()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, identifier);
        QFETCH(QString, message);
        _backend->setReply("FERV/Repair.Create", reply);
        auto editor = _make("");
        editor->setValue("Descricao", "Ecrã partido");
        editor->setValue("Entidade", "C1");
        editor->setValue("Orcamentado", "12,50");
        // The spy must be connected before save(), because a signal sent during the save is not
        // repeated for later listeners.
        QSignalSpy finished(editor.get(), &FervRepairController::finished);
        TestSupport::run(editor->save());
        QCOMPARE(_count("Repair.Create"), 1);
        const Row sent = _sent("Repair.Create");
        // The typed "12,50" goes out as "12.50". Activo is "true" without being set, and the
        // number is empty because the server's reply is what gives it.
        QCOMPARE(sent.value(u"Orcamentado"), "12.50");
        QCOMPARE(sent.value(u"Activo"), "true");
        QCOMPARE(sent.value(u"Reparacao"), "");
        QVERIFY(!editor->busy());
        if (identifier.isEmpty()) {
            QCOMPARE(finished.size(), 0);
            QCOMPARE(editor->message().value_or(QString()), message);
            QCOMPARE(editor->value("Descricao"), "Ecrã partido");
        } else {
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toString(), identifier);
        }
    }

    // A new repair whose create loses its reply, after the server wrote it
    // or before: the customer's repairs, read when it starts and again
    // after, tell. The one new repair holding every value sent (its record
    // read for what the list leaves out) closes the page as created; no new
    // one, the create may go again; any other new repair, or a list or
    // record not read, cannot tell and says where to look. The page keeps
    // what was typed either way, and a repeat reads the list again first.
    void lostCreate_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("answered"); // confirmed, but without the number; else the reply is lost
        QTest::addColumn<QString>("other"); // another new repair of the customer, its Deixou; "": none
        QTest::addColumn<int>("failingRead"); // 1: the list before, 2: the list after, 3: the record
        QTest::addColumn<int>("found"); // -1: opened as created
        // The list holds repair 12 before and 12 and 57 after. Only 57 is new and its record holds
        // every value sent, so the page closes as if the reply had come.
        QTest::newRow("made") << true << false << "" << 0 << -1;
        QTest::newRow("made, its number missing from the reply") << true << true << "" << 0 << -1;
        // The list is the same before and after, so nothing was made and sending again cannot
        // create a second repair.
        QTest::newRow("not made") << false << false << "" << 0 << int(Reread::notShown);
        // Repair 56 is new and looks right in the list, with the same customer and Serie. Only its
        // record shows Deixou as "mochila" instead of "carregador", so without that read it would
        // be taken for ours.
        QTest::newRow("not made, another like it but for what the list leaves out")
            << false << false << "mochila" << 0 << int(Reread::unclear);
        QTest::newRow("made, and another repair of the customer")
            << true << false << "mochila" << 0 << int(Reread::unclear);
        // Repairs 56 and 57 both hold every value sent. With two matches the page must not pick
        // one, or it might open somebody else's repair.
        QTest::newRow("made, and another like it in every field")
            << true << false << "carregador" << 0 << int(Reread::unclear);
        // Without the first list there is nothing to compare with: repair 57 is there afterwards,
        // but nothing shows that it is new.
        QTest::newRow("list not read before") << true << false << "" << 1 << int(Reread::unclear);
        QTest::newRow("list not read after") << true << false << "" << 2 << int(Reread::failed);
        QTest::newRow("record not read") << true << false << "" << 3 << int(Reread::unclear);
    }
    void lostCreate()
    {
        QFETCH(bool, made);
        QFETCH(bool, answered);
        QFETCH(QString, other);
        QFETCH(int, failingRead);
        QFETCH(int, found);
        // The customer's repairs: the list gives a few fields, the record all.
        auto records = std::make_shared<RowList>(RowList{Row{{"Reparacao", "12"}, {"Entidade", "A"}, {"Serie", "SN"}}});
        // The responders stay in the back end and share this state through pointers they copy.
        // This flag separates a list read before the create from one read after it, which look the
        // same as requests.
        auto created = std::make_shared<bool>(false);
        auto failing = std::make_shared<int>(failingRead);
        _backend->setResponder("FERV/Query", [records, created, failing](const FakeBackend::Request &) {
            // Before the create only case 1 drops the list, after it only case 2. With failingRead
            // 2, the first read compares 2 with 1 and is answered; the read after the create
            // compares 2 with 2 and is lost.
            if (*failing == (*created ? 2 : 1))
                return FakeBackend::drop();
            // The list leaves out Descricao and Deixou on purpose, so the editor has to read the
            // record to compare all it sent.
            RowList listed;
            for (const Row &record : *records)
                listed.append(Row{{"Reparacao", record.value(u"Reparacao")}, {"Entidade", "A"},
                                  {"Serie", record.value(u"Serie")}});
            return _rows(listed);
        });
        // Finds the record by its number. Case 3 is a successful reply with no rows rather than a
        // lost one, and the editor must treat that as a record not read.
        _backend->setResponder("FERV/Read", [records, failing](const FakeBackend::Request &request) {
            const QString asked = request.children("xml").value(u"Reparacao");
            for (const Row &record : *records) {
                if (record.value(u"Reparacao") == asked && *failing != 3)
                    return _rows({record});
            }
            return _rows({});
        });
        // Plays the server's write: it changes the stored repairs first and only then answers. A
        // reply lost afterwards thus leaves the repair in place, which is the situation under
        // test.
        _backend->setResponder("FERV/Repair.Create", [records, created, made, answered,
                                                      other](const FakeBackend::Request &request) {
            *created = true;
            Row record = request.children("xml");
            // Worked out before anything is added, so the first create gives 56 + 1 = 57, with or
            // without the other repair, whose number is set to 56.
            const QString number = QString::number(56 + records->size());
            record.insert("Reparacao", number);
            if (!other.isEmpty()) {
                // A copy of what was sent, so the other repair differs from ours only in its
                // number and in Deixou, and not even there when other is "carregador".
                Row theirs = record;
                theirs.insert("Reparacao", "56");
                theirs.insert("Deixou", other);
                records->append(theirs);
            }
            if (made)
                records->append(record);
            return _rows({Row{{"Confirmado", "1"}, {"Reparacao", answered ? "" : number}}});
        });
        // The spoil takes the reply away but the responder still runs, unlike a scripted drop,
        // which would make no repair. When answered is set the reply arrives, with an empty
        // number.
        if (!answered)
            _backend->setSpoil("FERV/Repair.Create", FakeBackend::Spoil::dropReply);
        auto editor = _make("");
        TestSupport::run(editor->start());
        editor->setValue("Descricao", "Ecrã partido");
        editor->setValue("Entidade", "A");
        editor->setValue("Serie", "SN");
        editor->setValue("Deixou", "carregador");
        QSignalSpy finished(editor.get(), &FervRepairController::finished);
        TestSupport::run(editor->save());
        QCOMPARE(_count("Repair.Create"), 1);
        // The list read is limited to the customer of the new repair, so other customers' repairs
        // never enter the comparison.
        QCOMPARE(_sent("Query").value(u"Entidade"), "A");
        QVERIFY(!editor->busy());
        // The lost reply ends like a normal create: finished carries the number found in the list
        // and the editor is closed. The message still says that the result was learnt by reading
        // again.
        if (found < 0) {
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toString(), "57");
            QVERIFY(editor->isClosed());
            QCOMPARE(editor->message().value_or(QString()),
                     WriteOutcomes::rereadText(WriteOutcomes::Reread::shown));
            return;
        }
        QCOMPARE(finished.size(), 0);
        QCOMPARE(editor->message().value_or(QString()), RepairService::createdText(WriteOutcomes::Reread(found)));
        QCOMPARE(editor->value("Descricao"), "Ecrã partido");
        QCOMPARE(editor->value("Deixou"), "carregador");
        // The page must stay usable, since pressing save again is the way out of all these cases.
        QVERIFY(editor->canSave());

        // Pressed again: it goes, with the list read again just before.
        _backend->setSpoil("FERV/Repair.Create", FakeBackend::Spoil::none);
        *failing = 0;
        const qsizetype listReads = _count("Query");
        TestSupport::run(editor->save());
        QCOMPARE(_count("Repair.Create"), 2);
        // One list read more, not two. The read before the create is always made, while the one
        // after it is needed only when the reply does not name the repair, and this time it does.
        QCOMPARE(_count("Query"), listReads + 1);
        QCOMPARE(finished.size(), 1);
    }

    // While one write runs, another command returns at once and sends nothing; it is not queued
    // either, as the counts after the first has ended show.
    void secondWriteWhileOneRunsIsIgnored()
    {
        _backend->setReply("FERV/Line.Create", _rows({}, 300));
        auto editor = _make("41");
        editor->setValue("LabQuantidade", "1,5");
        editor->setValue("LabValor", "2,25");
        // The call itself starts the write and runs until it has to wait for the server, so busy()
        // is already true on the next line, before any event is handled.
        auto first = editor->createLine();
        QVERIFY(editor->busy());
        TestSupport::run(editor->deleteLine(Row{{"Linha", "1"}}));
        TestSupport::run(editor->save());
        TestSupport::run(std::move(first));
        QVERIFY(!editor->busy());
        QCOMPARE(_count("Line.Create"), 1);
        QCOMPARE(_count("Line.Delete"), 0);
        QCOMPARE(_count("Repair.Save"), 0);
        const Row sent = _sent("Line.Create");
        QCOMPARE(sent.value(u"Quantidade"), "1.5");
        QCOMPARE(sent.value(u"Valor"), "2.25");
        // Times and discount were never typed. They go out as "00:00" and "0" instead of empty.
        QCOMPARE(sent.value(u"Inicio"), "00:00");
        QCOMPARE(sent.value(u"Fim"), "00:00");
        QCOMPARE(sent.value(u"Desconto1"), "0");
    }

    // The page is closed while its tab is still loading. The reply comes 300 ms later and must
    // neither fill the rows nor leave a message on a closed editor.
    void staleRepliesChangeNothing()
    {
        _backend->setReply("FERV/Action.Query", _rows({Row{{"Facilidade", "F1"}}}, 300));
        auto editor = _make("41");
        auto load = editor->selectTab(FervRepairController::actions);
        QVERIFY(editor->loading());
        editor->close();
        TestSupport::run(std::move(load));
        // A little more event handling after the task has ended, in case something it started
        // would still change the editor.
        _wait(50);
        QVERIFY(editor->rows(FervRepairController::actions).isEmpty());
        QVERIFY(!editor->message());
    }

    void lookupOvertakenOrOutOfTypeIsDropped()
    {
        auto editor = _make("41");
        // Queued replies are handed out in the order requests arrive: the first request gets "OLD"
        // after 400 ms, the second gets "NEW" at once. The replies therefore come back in the
        // opposite order to the requests.
        _backend->enqueue("FERV/Repair.Lookup", _rows({Row{{"Codigo", "OLD"}}}, 400));
        _backend->enqueue("FERV/Repair.Lookup", _rows({Row{{"Codigo", "NEW"}}}));
        auto older = editor->lookup("SLA");
        QTRY_COMPARE(_count("Repair.Lookup"), 1); // the older request is at the server first
        TestSupport::run(editor->lookup("SLA"));
        // The older request is still waiting here, yet the list no longer counts as loading: the
        // flag follows the newest request only.
        QVERIFY(!editor->lookupLoading("SLA"));
        TestSupport::run(std::move(older));
        QCOMPARE(editor->options("SLA", "SLA").last().code, "NEW");

        // A series reply for a type no longer chosen.
        _backend->enqueue("FERV/Repair.Lookup", _rows({Row{{"Codigo", "FT-A"}}}, 300));
        editor->chooseDocumentType("FT");
        QVERIFY(editor->lookupLoading("Serie"));
        // Changes the type without asking for a new series, so the "FT" reply on its way is now
        // for the wrong type. Had chooseDocumentType been used, a newer request would have
        // overtaken it, which is the case tested above.
        editor->setValue("Tipo_Documento", "NC");
        // Two SLA lookups and one for the series. Waiting for the third makes sure the request has
        // really gone before its reply is expected to be dropped.
        QTRY_COMPARE(_count("Repair.Lookup"), 3);
        QCOMPARE(_sent("Repair.Lookup").value(u"Tipo_Documento"), "FT");
        _wait(600); // the series reply comes meanwhile
        QCOMPARE(editor->options("Serie", "SerieDocumento").size(), 1); // only the empty option
    }

    void actionAnswers_data()
    {
        QTest::addColumn<Row>("action");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("sim");
        QTest::addColumn<QString>("nao");
        // The first two rows start from a "no" with a note, the last two from a "yes" without one.
        // The starting answer must not matter: ticking one box sets the other to its opposite, and
        // unticking one ticks the other.
        const Row saidNo{{"Facilidade", "F1"}, {"Sim", "0"}, {"Nao", "1"}, {"Observacoes", "Riscos"}};
        QTest::newRow("tick yes") << saidNo << true << true << "true" << "false";
        QTest::newRow("untick yes") << saidNo << true << false << "false" << "true";
        QTest::newRow("tick no") << Row{{"Facilidade", "F1"}, {"Sim", "Sim"}} << false << true << "false" << "true";
        QTest::newRow("untick no") << Row{{"Facilidade", "F1"}, {"Sim", "Sim"}} << false << false << "true"
                                   << "false";
    }
    // Sim is true exactly when yes and ticked are equal: unticking "yes" gives false for Sim and
    // true for Nao, unticking "no" gives the reverse. The two are always sent together and never
    // agree.
    void actionAnswers()
    {
        QFETCH(Row, action);
        QFETCH(bool, yes);
        QFETCH(bool, ticked);
        QFETCH(QString, sim);
        QFETCH(QString, nao);
        auto editor = _make("41");
        TestSupport::run(editor->answerAction(action, yes, ticked));
        const Row sent = _sent("Action.Save");
        // Compares names and order of the fields that follow FERV, so an added, missing or moved
        // field fails the test.
        QCOMPARE(sent.keys().mid(sent.keys().indexOf("FERV") + 1),
                 (QStringList{"Facilidade", "Sim", "Nao", "Observacoes"}));
        QCOMPARE(sent.value(u"Sim"), sim);
        QCOMPARE(sent.value(u"Nao"), nao);
        // The row's note goes along with the answer, so that ticking a box does not send the note
        // as empty; a row without one sends an empty text.
        QCOMPARE(sent.value(u"Observacoes"), action.value(u"Observacoes", QString()));
    }

    // A typed note is kept under "ActionNotes-" plus the action's Facilidade and goes before the
    // one in the row. The back end keeps answering "do servidor", so after the reload only the
    // typed text can give "escrita".
    void typedNoteSurvivesReload()
    {
        const Row action{{"Facilidade", "F1"}, {"Observacoes", "do servidor"}};
        _backend->setReply("FERV/Action.Query", _rows({action}));
        auto editor = _make("41");
        TestSupport::run(editor->selectTab(FervRepairController::actions));
        QCOMPARE(editor->actionNote(action), "do servidor");
        editor->setValue("ActionNotes-F1", "escrita");
        TestSupport::run(editor->saveActionNote(action)); // reloads the tab
        // One read for opening the tab and one for the reload after the save.
        QCOMPARE(_count("Action.Query"), 2);
        QCOMPARE(editor->actionNote(editor->rows(FervRepairController::actions).first()), "escrita");
        QCOMPARE(_sent("Action.Save").value(u"Observacoes"), "escrita");
    }

    // The price is chosen by whether a field is there, not by whether it holds something: the
    // empty Preco_Venda beats Valor "9". With neither field, as in the second article, the price
    // becomes "0".
    void articleChoice()
    {
        auto editor = _make("41");
        editor->chooseArticle(Row{{"Referencia", "ECR-A54"}, {"Preco_Venda", ""}, {"Valor", "9"}});
        QCOMPARE(editor->value("LabReferencia"), "ECR-A54");
        QCOMPARE(editor->value("LabDescricao"), "");
        QCOMPARE(editor->value("LabValor"), ""); // present, even empty, wins
        QCOMPARE(editor->value("LabServico"), "0");
        editor->chooseArticle(Row{{"Referencia", "MO"}, {"Servico", "1"}});
        QCOMPARE(editor->value("LabValor"), "0");
        QCOMPARE(editor->value("LabServico"), "1");

        TestSupport::run(editor->searchCatalog());
        QCOMPARE(_sent("Repair.Catalog.Query").value(u"Filtro"), "MO"); // no EAN: the reference
        // Once an EAN is filled in, the search uses it instead of the reference, which is still
        // "MO".
        editor->setValue("LabEan", "5601234567890");
        TestSupport::run(editor->searchCatalog());
        QCOMPARE(_sent("Repair.Catalog.Query").value(u"Filtro"), "5601234567890");
    }

    // Deleting the row that is being edited leaves it chosen and its fields filled in, so saving
    // afterwards still sends an update built from that row and the newly typed value.
    void variableUpdateAfterDeletingTheChosenRow()
    {
        _backend->setReply("FERV/Repair.Variable.Update", _confirmed);
        auto editor = _make("41");
        const Row variable{{"Variavel", "COR"}, {"Valor", "Preto"}, {"Visivel", "1"}, {"Data", "2024-05-02T10:20:30.123"}};
        editor->chooseVariable(variable);
        // The row has no order of its own, so the form shows "0".
        QCOMPARE(editor->value("VarOrdem"), "0");
        TestSupport::run(editor->deleteVariable(variable));
        QVERIFY(editor->chosenVariable());
        editor->setValue("VarValor", "Azul");
        TestSupport::run(editor->saveVariable());
        const Row sent = _sent("Repair.Variable.Update");
        QCOMPARE(sent.value(u"Valor"), "Azul");
        // Flags are turned into words: "1" goes out as "true", and Substitui, missing from the
        // row, as "false". The date loses its T and its fraction of a second.
        QCOMPARE(sent.value(u"Visivel"), "true");
        QCOMPARE(sent.value(u"Substitui"), "false");
        QCOMPARE(sent.value(u"Data"), "2024-05-02 10:20:30");
        // A confirmed update lets go of the row and sets the form back for a new variable: an
        // empty value, and visible set to "1" rather than to blank.
        QVERIFY(!editor->chosenVariable());
        QCOMPARE(editor->value("VarValor"), "");
        QCOMPARE(editor->value("VarVisivel"), "1");
    }

    // Moves go as chosen, an empty target too: nothing asks, nothing refuses;
    // the server decides.
    void moveAndTransferSendTheTargetAsChosen_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<QString>("target");
        QTest::newRow("move") << false << "C7";
        QTest::newRow("move, no target") << false << "";
        QTest::newRow("transfer") << true << "3";
        QTest::newRow("transfer, no target") << true << "";
    }
    void moveAndTransferSendTheTargetAsChosen()
    {
        QFETCH(bool, transfer);
        QFETCH(QString, target);
        const QString operation = transfer ? "Transfer" : "Move";
        auto editor = _make("41");
        editor->setValue(transfer ? "EmpresaDestino" : "EntidadeDestino", target);
        // The name shown for the customer is filled in as well, to check that the chosen code is
        // what goes out, even when that code is empty.
        editor->setValue("EntidadeDestinoDisplay", "Oficina Norte");
        TestSupport::run(transfer ? editor->transferToCompany() : editor->moveToCustomer());
        QVERIFY(_dialogs->asked().isEmpty());
        QCOMPARE(_count(operation), 1);
        const Row fields = _sent(operation);
        QCOMPARE(fields.value(u"Reparacao_"), "41");
        // The target comes from a different form field for each command and goes out under a
        // different name: EmpresaDestino as Empresa_, EntidadeDestino as Entidade_.
        QCOMPARE(fields.value(transfer ? u"Empresa_" : u"Entidade_"), target);
        QVERIFY(!editor->message());
    }

    void documentGoesAsChosenAndUnknownOutcomeReloads()
    {
        // No document type is sent empty: the server answers for it.
        auto editor = _make("41");
        TestSupport::run(editor->createDocument());
        QCOMPARE(_count("Document.Create"), 1);
        QCOMPARE(_sent("Document.Create").value(u"Tipo_Documento"), "");
        QVERIFY(!editor->message());

        // From here the server takes the request but never answers, so the document may or may not
        // have been issued.
        _backend->setReply("FERV/Document.Create", FakeBackend::drop());
        // Opening the tab reads the documents once. That read is one of the two counted below; the
        // other follows the lost reply.
        TestSupport::run(editor->selectTab(FervRepairController::billing));
        editor->chooseDocumentType("FT");
        editor->setValue("Fecha", "1");
        TestSupport::run(editor->createDocument());
        QCOMPARE(_count("Document.Create"), 2);
        const Row fields = _sent("Document.Create");
        QCOMPARE(fields.value(u"Fecha"), "1");
        // Efectuar was never set and goes out as "0", while the ticked Fecha goes out as "1".
        QCOMPARE(fields.value(u"Efectuar"), "0");
        QCOMPARE(_count("Repair.Document.Query"), 2); // read again to show what happened
        // Not among the documents read again: the user may issue it again.
        QCOMPARE(editor->message().value_or(QString()), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        QVERIFY(!editor->busy());
    }

    // A reply with no print row is not an error: the result is ok but holds no row, so the caller
    // has to check both before it prints. The message line stays empty.
    void documentWithoutPrintRowDoesNothing()
    {
        auto editor = _make("41");
        const auto row = TestSupport::run(editor->documentPrintRow(Row{{"Documento", "FT 1/12"}}));
        QVERIFY(row.ok());
        QVERIFY(!*row.value);
        QVERIFY(!editor->message());
        QCOMPARE(_sent("Repair.Document.Print.Query").value(u"Doc"), "");
    }

    void fileLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sent");
        // The limit itself is still allowed; one byte more is refused.
        QTest::newRow("at the limit") << FervRepairController::fileLimit << true;
        QTest::newRow("one byte over") << FervRepairController::fileLimit + 1 << false;
    }
    // A refused file stays chosen with its description, so the user loses nothing. A confirmed
    // upload clears both, ready for the next file.
    void fileLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sent);
        _backend->setReply("FERV/Repair.File.Upload", _confirmed);
        auto editor = _make("41");
        editor->setValue("FicheiroDescricao", "Fatura de compra");
        // The size decides; the content stands in small.
        editor->setChosenFile({"Fatura.PDF", size, QByteArray("%PDF-1.4")});
        TestSupport::run(editor->attachFile());
        QCOMPARE(_count("Repair.File.Upload"), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(editor->message().value_or(QString()), "O ficheiro excede o limite de 25 MB.");
            QCOMPARE(editor->value("FicheiroDescricao"), "Fatura de compra");
            QVERIFY(editor->chosenFile());
            return;
        }
        const Row fields = _sent("Repair.File.Upload");
        // The content travels as Base64: the eight bytes "%PDF-1.4" become "JVBERi0xLjQ=". The
        // capital letters in "Fatura.PDF" must not keep the type from being application/pdf.
        QCOMPARE(fields.value(u"Conteudo"), "JVBERi0xLjQ=");
        QCOMPARE(fields.value(u"Tipo_Ficheiro"), "application/pdf");
        QCOMPARE(fields.value(u"Descricao"), "Fatura de compra");
        QVERIFY(!editor->chosenFile());
        QCOMPARE(editor->value("FicheiroDescricao"), "");
    }

    // A chosen file whose content cannot be read takes the button's name,
    // and "Anexar" then does nothing, quietly.
    void anUnreadableFileIsNotAttached()
    {
        QTemporaryDir folder; // a folder stands for a file that cannot be read
        auto chooser = std::make_shared<MemoryFileChooser>();
        chooser->enqueue(folder.path());
        // Only chooseFile() needs the chooser, so it is taken out straight after that call and
        // before the checks, since a failed check leaves the function at once.
        FileChooser::setInstance(chooser);
        auto editor = _make("41");
        TestSupport::run(editor->chooseFile());
        FileChooser::setInstance(nullptr);
        QVERIFY(editor->chosenFile());
        QCOMPARE(editor->chosenFile()->name, QFileInfo(folder.path()).fileName());
        TestSupport::run(editor->attachFile());
        QCOMPARE(_count("Repair.File.Upload"), 0);
        QVERIFY(!editor->message());
    }

    void fileAddresses_data()
    {
        QTest::addColumn<Row>("file");
        QTest::addColumn<QString>("opened"); // empty: refused
        // Blanks around the address are removed before it is judged and opened.
        QTest::newRow("HL") << Row{{"HL", " https://ficheiros.example.pt/a.pdf "}} << "https://ficheiros.example.pt/a.pdf";
        // An empty HL gives way to Url, and an address without a scheme is taken as https.
        QTest::newRow("Url without scheme") << Row{{"HL", ""}, {"Url", "ficheiros.example.pt/b.png"}}
                                            << "https://ficheiros.example.pt/b.png";
        QTest::newRow("http") << Row{{"HL", "http://ficheiros.example.pt/a.pdf"}} << "";
        // The scheme is right here, but a user name in front of the host is enough to refuse the
        // address.
        QTest::newRow("user information") << Row{{"HL", "https://ana@ficheiros.example.pt/a.pdf"}} << "";
        QTest::newRow("none") << Row{{"Nome", "a.pdf"}} << "";
    }
    void fileAddresses()
    {
        QFETCH(Row, file);
        QFETCH(QString, opened);
        auto opener = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setInstance(opener);
        auto editor = _make("41");
        editor->openFile(file);
        // Put back before the checks, because a failing QCOMPARE returns from the function and
        // would leave the recorder installed for the next row.
        UrlOpener::setInstance(nullptr);
        if (opened.isEmpty()) {
            QVERIFY(opener->opened.isEmpty());
            QCOMPARE(editor->message().value_or(QString()), "O servidor não devolveu o ficheiro.");
        } else {
            QCOMPARE(opener->opened, QList<QUrl>{QUrl(opened)});
            QVERIFY(!editor->message());
        }
    }

    // The editor's papers: what each sends, what opens and what the message
    // line says; none raises the busy flag.
    void reportCommands_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("operation"); // the one request sent, or none
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("opened"); // the contract's address
        QTest::addColumn<bool>("shown"); // the receipt reached the viewer
        QTest::addColumn<QString>("message");
        const Row receipt{{"Empresa", "Ombrel Lisboa"}, {"Reparacao", "41"}, {"Nome", "Maria Fernandes"}};
        // An ordinary file placed ahead of the contracts, so that opening simply the first row
        // would fail the test.
        const Row photo{{"Nome_Ficheiro", "foto.jpg"}, {"NOME", "Ecrã"}, {"HL", "https://f.example.pt/foto.jpg"}};
        // This paper never asks the server: the message comes at once and the request count must
        // be zero.
        QTest::newRow("internal sheet") << "Interno" << "" << _rows({}) << "" << false
                                        << "A ficha interna do ZOZU está indisponível no servidor.";
        QTest::newRow("receipt") << "Entrega" << "Repair.Receipt.Read" << _rows({receipt}) << "" << true << "";
        QTest::newRow("receipt without row") << "Entrega" << "Repair.Receipt.Read" << _rows({}) << "" << false
                                             << "Reparação não encontrada.";
        QTest::newRow("receipt refused") << "Entrega" << "Repair.Receipt.Read"
                                         << _rows({Row{{"Erro", "1"}, {"Erro_Texto", "Sem acesso."}}}) << "" << false
                                         << "Sem acesso.";
        // The name matches whatever its capitals. The last row would match too, by its
        // description, but the earlier one is opened, and its address gets the missing https.
        QTest::newRow("contract in capitals")
            << "Contrato" << "File.Query"
            << _rows({photo, Row{{"Nome_Ficheiro", "CONTRATO_41.pdf"}, {"HL", "f.example.pt/c.pdf"}},
                      Row{{"Descricao", "contrato antigo"}, {"HL", "https://f.example.pt/old.pdf"}}})
            << "https://f.example.pt/c.pdf" << false << "";
        QTest::newRow("contract by description")
            << "Contrato" << "File.Query"
            << _rows({photo, Row{{"Descricao", "Contrato assinado"}, {"Url", "https://f.example.pt/d.pdf"}}})
            << "https://f.example.pt/d.pdf" << false << "";
        QTest::newRow("no contract") << "Contrato" << "File.Query" << _rows({photo}) << "" << false
                                     << "Não foi encontrado contrato para esta reparação.";
        // A contract is found but its address is refused, so the message is about the file and not
        // about a missing contract.
        QTest::newRow("contract over http")
            << "Contrato" << "File.Query"
            << _rows({Row{{"Nome_Ficheiro", "contrato.pdf"}, {"HL", "http://f.example.pt/c.pdf"}}}) << "" << false
            << "O servidor não devolveu o ficheiro.";
    }
    void reportCommands()
    {
        QFETCH(QString, kind);
        QFETCH(QString, operation);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, opened);
        QFETCH(bool, shown);
        QFETCH(QString, message);
        if (!operation.isEmpty())
            _backend->setReply("FERV/" + operation, reply);
        auto opener = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setInstance(opener);
        struct Shown {
            QByteArray pdf;
            QString name;
        };
        auto seen = std::make_shared<QList<Shown>>();
        // Stands in for the PDF viewer and keeps what would have been shown. The list is shared,
        // so the handler and the checks see the same entries.
        setPdfBytesHandler([seen](QWidget *, QByteArray pdf, QString name) -> QCoro::Task<> {
            seen->append({std::move(pdf), std::move(name)});
            co_return;
        });
        // Declared before the editor, so it is destroyed after it and the editor never holds a
        // parent that is gone.
        QWidget parent;
        auto editor = _make("41");
        editor->setDialogParent(&parent);
        bool busy = false;
        // Looks at the flag on each change signal. A flag raised and lowered again while the
        // report runs would escape a single check at the end.
        connect(editor.get(), &FervRepairController::changed, this, [&] { busy = busy || editor->busy(); });
        TestSupport::run(editor->report(kind));
        setPdfBytesHandler({});
        UrlOpener::setInstance(nullptr);

        // Counts all requests, not only those of the expected operation, so a stray extra one
        // fails the test too.
        const qsizetype sent = _backend->requests().size();
        QCOMPARE(sent, operation.isEmpty() ? 0 : 1);
        if (!operation.isEmpty()) {
            QCOMPARE(_sent(operation).value(u"Reparacao"), "41");
            if (kind == u"Entrega")
                QCOMPARE(_sent(operation).value(u"Entidade"), "-1");
        }
        QCOMPARE(opener->opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
        QCOMPARE(seen->size(), shown ? 1 : 0);
        if (shown) {
            // The bytes differ with the drawing, so only the PDF signature is checked, along with
            // the file name, which carries the repair's number.
            QVERIFY(seen->first().pdf.startsWith("%PDF"));
            QCOMPARE(seen->first().name, "Talao-Entrega-41.pdf");
        }
        QCOMPARE(editor->message().value_or(QString()), message);
        QVERIFY(!busy && !editor->busy());
    }

    void customerSearchText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        // Without the wildcards "%ab_" leaves two characters and is refused, while "a-b" has three
        // and passes, its hyphen counted like a letter.
        QTest::newRow("wildcards do not count") << "%ab_" << true;
        QTest::newRow("blank counts inside") << " ab c " << false;
        QTest::newRow("punctuation passes here") << "a-b" << false;
    }
    // The check is a static function that returns an error or nothing, so it needs neither an
    // editor nor a scripted reply.
    void customerSearchText()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QCOMPARE(bool(FervRepairController::customerSearchError(text)), refused);
    }
};

// The application object this main creates runs the event loop that the tasks and waits depend on,
// and the widget in reportCommands needs it too. The class is declared in a source file, so its
// moc output has to be included below.
QTEST_MAIN(TestFervRepairController)
#include "tst_ferv_repair_controller.moc"
