// The e-invoice view's flows against the fake back end: entity options,
// the date check, a search overtaken by a change, print and e-mail of the
// ticked submissions, and the failure texts.
#include "backend_test.h"
#include "task_runner.h"

#include "screens/finance/fiscal_view_controller.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "support/format_exception.h"
#include "support/json_support.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

#include <QDate>
#include <QTest>

// The data tables below hold these two types in columns, and QTest::addColumn and QFETCH pass
// column values through Qt's meta-type system.
Q_DECLARE_METATYPE(FakeBackend::Reply)
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

using TestSupport::run;

namespace {

// Both parameters belong to the task: the row is copied into the coroutine, while the list is
// reached through a raw pointer and must outlive it. Here that list is the fixture's _opened.
QCoro::Task<> _record(QList<Row> *opened, Row row)
{
    opened->append(row);
    // There is nothing to wait for, but co_return is what makes this function a coroutine that can
    // return a Task.
    co_return;
}

QCoro::Task<> _fail(QString text)
{
    // The report address fails with a format error (as openFiscalPrint does).
    throw FormatException(text);
    // Never reached, yet it has to stay: without a co_return this would be an ordinary function,
    // and the exception would leave at the call instead of being kept in the task and thrown to
    // whoever awaits it.
    co_return;
}

// The tests pick these rows by position. Row 0 is the plain case, row 1 has spaces around its
// number, which must come out as "10", and row 2 has no number, so it can be neither ticked nor
// opened.
RowList _submissions()
{
    return {Row{{"Documento", "12"}, {"Numero_Documento", "FT A/12"}, {"Nome", "Café Central"}},
            Row{{"Documento", " 10 "}, {"Numero_Documento", "FT A/10"}, {"Nome", "Padaria Lusa"}},
            Row{{"Documento", ""}, {"Numero_Documento", "FT A/11"}, {"Nome", "Sem documento"}}};
}

} // namespace

// One fixture object serves all the tests. init() starts a new fake back end and empties the
// fields, and the controllers become children of the fixture, so they live on after the test that
// built them unless it deletes them.
class TestFiscalViewController : public BackendTest {
    Q_OBJECT

    QList<Row> _opened; // the print rows of the reports opened
    // While this holds a text, opening a report fails with it; while it is empty, the report's row
    // goes into _opened. The callback looks at it on each call, so a test may set it before or
    // after building the controller.
    std::optional<QString> _openFailure;

    // Gives the controller back once it is idle, so that a test's own requests never mix with the
    // read made on opening. A timeout ends the run with qFatal, because QVERIFY returns without a
    // value and cannot be used in a function that returns one.
    FiscalViewController *_controller()
    {
        auto *controller = new FiscalViewController(
            FiscalService(_service, BrevantSession{.sessao = "S-1", .empresa = "1", .lingua = "PT"}),
            [this](Row row) { return _openFailure ? _fail(*_openFailure) : _record(&_opened, row); }, this);
        // The entity list is read on opening.
        if (!QTest::qWaitFor([controller] { return !controller->busy(); }, TestSupport::waitLimitMs))
            qFatal("the entity list was not read");
        return controller;
    }

private Q_SLOTS:
    // Runs before each test function and again before each row of a data-driven one.
    void init()
    {
        QVERIFY(startBackend());
        // The five rows include a blank code and C1 twice with different names.
        // openingAndFirstSearch expects two options out of them, so a change to these rows changes
        // that count too.
        _backend->setReply("Fiscal.Entity.Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Entidade", "0"}, {"Nome", "Todos"}},
                                                              Row{{"Entidade", "C1"}, {"Nome", "Café"}},
                                                              Row{{"Entidade", " "}, {"Nome", "Vazio"}},
                                                              Row{{"Entidade", "C2"}, {"Nome", "Padaria"}},
                                                              Row{{"Entidade", "C1"}, {"Nome", "Café Central"}}})));
        _backend->setReply("Fiscal.Query", FakeBackend::ok(FakeBackend::rows(_submissions())));
        // The fixture object is shared, so whatever one test opened or set would otherwise show up
        // in the next.
        _opened.clear();
        _openFailure.reset();
    }

    // QTest calls this after a failed test too, so a back end never stays up for the next one.
    void cleanup()
    {
        stopBackend();
    }

    void openingAndFirstSearch()
    {
        FiscalViewController *controller = _controller();
        const QDate today = QDate::currentDate();
        QCOMPARE(controller->endText(), today.toString("yyyy-MM-dd"));
        // The start lies 24 hours back, not one calendar day: at 10:00 on 2 May it is 1 May. When
        // the clocks change the two can differ, so the expected value is worked out in seconds as
        // well.
        QCOMPARE(controller->startText(), QDateTime::currentDateTime().addSecs(-86400).date().toString("yyyy-MM-dd"));
        // Opening reads the entities but must not search by itself: no rows are there and no query
        // was sent.
        QVERIFY(controller->rows().isEmpty());
        QCOMPARE(_backend->requestsFor("Fiscal.Query").size(), 0);
        // The options as the service reads them (tst_fiscal_service).
        QCOMPARE(controller->entityOptions().size(), 2);

        run(controller->search());
        const auto sent = _backend->requestsFor("Fiscal.Query");
        QCOMPARE(sent.size(), 1);
        // No entity was chosen, and the query then carries "0" rather than an empty element.
        QCOMPARE(sent.first().elementText("Entidade"), QStringLiteral("0"));
        QCOMPARE(sent.first().elementText("Inicio"), controller->startText());
        QCOMPARE(sent.first().elementText("Fim"), controller->endText());
        QCOMPARE(controller->rows().size(), 3);
        // The third submission is listed although its document number is blank, but it offers
        // nothing to open.
        QVERIFY(!controller->canOpenRow(controller->rows()[2]));
    }

    void datesThatDoNotReadSendNothing_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("startWrong");
        QTest::addColumn<bool>("endWrong");
        // Each date reads well by itself here, but the order is wrong, so both fields are marked.
        QTest::newRow("start after end") << "2024-05-02" << "2024-05-01" << true << true;
        // 30 February has the right form but does not exist, so the start alone is marked.
        QTest::newRow("not a date") << "2024-02-30" << "2024-05-01" << true << false;
        // A single space counts as empty. The start is good and must stay unmarked.
        QTest::newRow("empty end") << "2024-05-01" << " " << false << true;
    }

    void datesThatDoNotReadSendNothing()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, startWrong);
        QFETCH(bool, endWrong);
        FiscalViewController *controller = _controller();
        controller->setStartText(start);
        controller->setEndText(end);
        run(controller->search());
        QCOMPARE(controller->startError().has_value(), startWrong);
        QCOMPARE(controller->endError().has_value(), endWrong);
        // Takes the start's message if there is one, otherwise the end's, so a single check fits
        // all three rows. In "empty end" the start has none and the end's text is compared.
        QCOMPARE(controller->startError().value_or(controller->endError().value_or(QString())),
                 QStringLiteral("Data inválida."));
        QVERIFY(_backend->requestsFor("Fiscal.Query").isEmpty());
        // An edit that leaves the dates wrong keeps the messages; dates put
        // right lose them at once, before any search.
        controller->setStartText(start + QStringLiteral(" "));
        // Only a space was added to the start, so the same fields must be marked as before.
        QCOMPARE(controller->startError().has_value(), startWrong);
        QCOMPARE(controller->endError().has_value(), endWrong);
        // Both dates are set because the rows differ in which one was wrong: in "empty end" the
        // pair becomes good only with the second call.
        controller->setStartText(QStringLiteral("2024-04-01"));
        controller->setEndText(QStringLiteral("2024-05-01"));
        QVERIFY(!controller->startError());
        QVERIFY(!controller->endError());
        QVERIFY(_backend->requestsFor("Fiscal.Query").isEmpty());
    }

    void aSearchOvertakenByADateChangeIsDropped()
    {
        FiscalViewController *controller = _controller();
        FakeBackend::Reply slow = FakeBackend::ok(FakeBackend::rows(_submissions()));
        // The delay keeps the reply back long enough for the date to change while the search is
        // still waiting.
        slow.delayMs = 300;
        _backend->setReply("Fiscal.Query", slow);
        bool done = false;
        // run() would wait for the end of the search. Started this way, the search goes on in the
        // event loop while the test changes the date, and the callback reports when it has
        // finished.
        TaskStarter::start(controller, controller->search(), [&done] { done = true; });
        QVERIFY(controller->busy());
        controller->setStartText(QStringLiteral("2024-01-01"));
        QTRY_VERIFY_WITH_TIMEOUT(done, TestSupport::waitLimitMs);
        // The reply did hold three rows. They belong to the old dates, so they are dropped without
        // an error, and the busy mark still has to go.
        QVERIFY(controller->rows().isEmpty());
        QVERIFY(!controller->error());
        QVERIFY(!controller->busy());
    }

    void typingClearsTheResultsAndTheSelection()
    {
        FiscalViewController *controller = _controller();
        run(controller->search());
        controller->setTicked(controller->rows()[0], true);
        // The added space leaves the same date to be read, yet the edit counts: rows and ticks go
        // together, so no tick can point to a row that is no longer shown.
        controller->setEndText(controller->endText() + QStringLiteral(" "));
        QVERIFY(controller->rows().isEmpty());
        QVERIFY(controller->selection().isEmpty());
    }

    void printSendsTheTickedDocumentsInTickOrder()
    {
        _backend->setReply("Fiscal.Print.Prepare",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Servidor", "relatorios.loja.pt"}, {"Relatorio", "EF"}}})));
        FiscalViewController *controller = _controller();
        run(controller->search());
        const RowList rows = controller->rows();
        // Ticked against the list order on purpose: row 1 first, then row 0, gives "10,12" where
        // the list order would give "12,10".
        controller->setTicked(rows[1], true);
        controller->setTicked(rows[0], true);
        controller->setTicked(rows[2], true); // no document: cannot be ticked
        QCOMPARE(controller->selection(), (QStringList{"10", "12"}));
        run(controller->printSelection());
        QCOMPARE(_backend->requestsFor("Fiscal.Print.Prepare").first().elementText("Documentos"),
                 QStringLiteral("10,12"));
        QCOMPARE(_opened.size(), 1);
        // The prepared row came back without "Documentos", so the row handed to the opener must
        // have the ticked numbers added to what the server sent.
        QCOMPARE(_opened.first().value(u"Documentos"), QStringLiteral("10,12"));
        QCOMPARE(_opened.first().value(u"Relatorio"), QStringLiteral("EF"));
        QVERIFY(!controller->error());
    }

    void emailSearchesAgain()
    {
        _backend->setReply("Fiscal.Email.Select", FakeBackend::ok(FakeBackend::rows({Row{{"Enviados", "1"}}})));
        FiscalViewController *controller = _controller();
        run(controller->search());
        controller->setTicked(controller->rows()[0], true);
        run(controller->emailSelection());
        QCOMPARE(_backend->requestsFor("Fiscal.Email.Select").first().elementText("Documentos"), QStringLiteral("12"));
        // One query is the search made here, the other follows the e-mail. The new results arrive
        // with no ticks, so sending the same documents twice takes a new choice.
        QCOMPARE(_backend->requestsFor("Fiscal.Query").size(), 2);
        QVERIFY(controller->selection().isEmpty());
        QCOMPARE(controller->rows().size(), 3);
        QVERIFY(_opened.isEmpty());
    }

    void failureTexts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("text");
        // The fault text has spaces around its code and must still be recognised, so the user
        // reads the explanation instead of the code.
        QTest::newRow("incomplete fiscal set-up")
            << "Fiscal.Print.Prepare" << FakeBackend::status(500, FakeBackend::fault(" OFFICIAL_UNAVAILABLE "))
            << "A configuração fiscal deste servidor está incompleta.";
        // An answer that arrives well formed but without rows counts as a failure, not as an
        // e-mail sent.
        QTest::newRow("no rows") << "Fiscal.Email.Select" << FakeBackend::ok(FakeBackend::rows({}))
                                 << "O servidor não respondeu.";
    }

    void failureTexts()
    {
        QFETCH(QString, action);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, text);
        _backend->setReply(action, reply);
        FiscalViewController *controller = _controller();
        run(controller->search());
        controller->setTicked(controller->rows()[0], true);
        // The row's action decides which of the two commands runs. Both start from the same state,
        // with document 12 ticked.
        run(action == u"Fiscal.Print.Prepare" ? controller->printSelection() : controller->emailSelection());
        QCOMPARE(controller->error().value_or(QString()), text);
        // The results and the selection stay; no search after a failed e-mail.
        QCOMPARE(controller->selection(), QStringList{QStringLiteral("12")});
        // The one query is the search above. A successful e-mail would have made it two.
        QCOMPARE(_backend->requestsFor("Fiscal.Query").size(), 1);
    }

    // E-mail with no usable answer: the submissions read again show the
    // mail marks or not; the re-read replaces the results, and the ticks
    // stay unless it counts as done.
    void lostEmailReadsTheMarks_data()
    {
        QTest::addColumn<QString>("before"); // the mark of the ticked submission
        QTest::addColumn<QString>("after");
        QTest::addColumn<WriteOutcomes::Reread>("found");
        // The mark went from 0 to 1 across the lost answer, which shows that the e-mail was sent.
        QTest::newRow("marked now") << "0" << "1" << WriteOutcomes::Reread::shown;
        QTest::newRow("still unmarked") << "0" << "0" << WriteOutcomes::Reread::notShown;
        // The mark was there before the e-mail, so finding it afterwards proves nothing either
        // way.
        QTest::newRow("marked before") << "1" << "1" << WriteOutcomes::Reread::unclear;
    }
    void lostEmailReadsTheMarks()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(WriteOutcomes::Reread, found);
        // Marks row 0 alone, the one that gets ticked. The other rows have no "Email" field at
        // all.
        const auto marked = [](const QString &mark) {
            RowList rows = _submissions();
            rows[0].insert("Email", mark);
            return FakeBackend::ok(FakeBackend::rows(rows));
        };
        _backend->setReply("Fiscal.Query", marked(before));
        _backend->setReply("Fiscal.Email.Select", FakeBackend::drop());
        FiscalViewController *controller = _controller();
        run(controller->search());
        controller->setTicked(controller->rows()[0], true);
        // Changed between the search and the e-mail: the search has to see the old mark and the
        // re-read the new one.
        _backend->setReply("Fiscal.Query", marked(after));
        run(controller->emailSelection());
        QCOMPARE(controller->error(), std::optional<QString>(WriteOutcomes::rereadText(found)));
        QCOMPARE(_backend->requestsFor("Fiscal.Query").size(), 2);
        QCOMPARE(controller->rows().first().value(u"Email"), after);
        // Ticks are dropped only when the mail is shown as sent. In the other two cases they stay,
        // so the user can check and repeat.
        QCOMPARE(controller->selection().isEmpty(), found == WriteOutcomes::Reread::shown);
        QVERIFY(!controller->busy());
    }

    // Nothing reads a print preparation back: no re-read, no print.
    void lostPrintSaysCheckFirst()
    {
        // A web page in place of the service's answer: something came back, but it does not tell
        // whether the print was prepared.
        _backend->setReply("Fiscal.Print.Prepare", FakeBackend::htmlPage());
        FiscalViewController *controller = _controller();
        run(controller->search());
        controller->setTicked(controller->rows()[0], true);
        run(controller->printSelection());
        QCOMPARE(controller->error().value_or(QString()),
                 QStringLiteral("O servidor não deu uma resposta clara e a impressão não abriu: pode ter sido "
                                "preparada. Confirme os documentos escolhidos antes de repetir."));
        QVERIFY(_opened.isEmpty());
        QCOMPARE(_backend->requestsFor("Fiscal.Query").size(), 1);
        QCOMPARE(controller->selection(), QStringList{QStringLiteral("12")});
    }

    // The view closed while a request waited: the reply, or the failure
    // that comes instead, is left alone.
    void goneMidRequest_data()
    {
        QTest::addColumn<FakeBackend::Reply>("late");
        QTest::newRow("answered") << FakeBackend::ok(FakeBackend::rows(_submissions()));
        // Cut off once the answer began: a read is not sent again then.
        FakeBackend::Reply cut = FakeBackend::ok(FakeBackend::rows(_submissions()));
        // The reply breaks off early, so the waiting search ends in a failure instead of rows.
        cut.cutAfter = 10;
        QTest::newRow("connection failed") << cut;
        QTest::newRow("refused") << FakeBackend::status(500, FakeBackend::fault("Sessão inválida"));
    }

    void goneMidRequest()
    {
        QFETCH(FakeBackend::Reply, late);
        // Set here for all three rows, so that each reply arrives after the controller has been
        // deleted.
        late.delayMs = 200;
        _backend->setReply("Fiscal.Query", late);
        FiscalViewController *controller = _controller();
        // The task is kept in a local variable, outside the controller, so it can still be awaited
        // after the delete. The request is already on its way, as the busy check shows.
        QCoro::Task<> searching = controller->search();
        QVERIFY(controller->busy());
        delete controller;
        // The search resumes with its controller gone. It must end without an exception and
        // without touching any member, whichever of the three replies arrives.
        QVERIFY(run(std::move(searching)).ok());
        QCOMPARE(_backend->requestsFor("Fiscal.Query").size(), 1);
    }

    void aFailedPreviewShowsItsText()
    {
        _backend->setReply("Fiscal.Document.Print.Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Servidor", "http://relatorios.loja.pt"}}})));
        // The text comes from the test's opener, not from a check of the address above. What is
        // tested is that a failure while opening reaches error() unchanged.
        _openFailure = QStringLiteral("Servidor de impressão HTTPS inválido.");
        FiscalViewController *controller = _controller();
        run(controller->search());
        // A row without a number is ignored quietly: no request, and no error that the user could
        // do nothing about.
        run(controller->preview(controller->rows()[2])); // no document: nothing
        QVERIFY(!controller->error());
        QVERIFY(_backend->requestsFor("Fiscal.Document.Print.Query").isEmpty());
        run(controller->preview(controller->rows()[0]));
        QCOMPARE(controller->error().value_or(QString()), QStringLiteral("Servidor de impressão HTTPS inválido."));
        QVERIFY(!controller->busy());
    }

    // The view's own headings, from its own table, in the interface
    // language like every other text of the view.
    void headingsInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Spanish") << "es" << "Data Envio" << "Fecha de envío";
        QTest::newRow("Irish") << "ga" << "Data Registo" << "Dáta cláraithe";
        QTest::newRow("English") << "en" << "A configuração fiscal deste servidor está incompleta."
                                 << "The fiscal configuration of this server is incomplete.";
        // The Portuguese text is itself the key for the lookup, so in Portuguese it comes back as
        // it is.
        QTest::newRow("Portuguese") << "pt" << "Erro" << "Erro";
        QTest::newRow("no catalogue of its own: English") << "pl" << "Erro" << "Error";
    }
    void headingsInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // The table is loaded here and cleared below, because it is shared by the whole program
        // and not held by the controller.
        BvTranslations::loadFromJson(JsonSupport::readFile(QStringLiteral(":/assets/bv_translations.json")), "[]");
        PosLocaleController::useConfiguredCode(language);
        // Built by hand because the texts do not depend on the entity list, so there is no need to
        // wait for it first. The opener is never called here.
        auto *controller = new FiscalViewController(
            FiscalService(_service, BrevantSession{.sessao = "S-1", .empresa = "1", .lingua = "PT"}),
            [](Row) { return _fail({}); }, this);
        // Read first and compared last: a failing QCOMPARE returns at once, and the language and
        // the table would then stay set for the tests that follow.
        const QString read = controller->text(text);
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(read, shown);
        // The entity read started by the constructor must end before cleanup() stops the back end.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->busy(), TestSupport::waitLimitMs);
    }
};

// The class is declared in this source file, so the moc output has to be included after it.
// Without that include the Q_OBJECT code would be missing when linking.
QTEST_MAIN(TestFiscalViewController)
#include "tst_fiscal_view_controller.moc"
