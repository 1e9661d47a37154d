// One rule for every write that settles an unclear outcome: what a failed
// write means (not sent, refused, unknown) as the real client reports it,
// and every screen's write through its controller against a back end that
// keeps what it was sent, in five modes: not sent, refused, applied then no
// reply, applied then an HTML page, and not applied while another user's
// like write, differing from it in one value, is, then no reply. An unknown
// outcome reads the data again before the user can repeat, says what it
// found, counts only this write's own trace as done, and a repeat then
// offered never doubles the write.
#include "write_table.h"

#include "fake_backend.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "platform/file_chooser.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "texts/pos_locale_controller.h"
#include "widgets/dialogs.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace WriteTable;

using TestSupport::run;
using Spoil = FakeBackend::Spoil;

Q_DECLARE_METATYPE(FakeBackend::Reply)
Q_DECLARE_METATYPE(WriteOutcome)
Q_DECLARE_METATYPE(RowList)
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

namespace {

// Every row of the table, whatever its area.
const Cases &_allWrites()
{
    static const Cases all = [] {
        Cases cases;
        for (const Cases *area : {&repairWrites(), &workspaceWrites(), &documentWrites(), &entityWrites(),
                                  &catalogWrites(), &financeWrites(), &posWrites(), &stockWrites()}) {
            for (auto it = area->cbegin(); it != area->cend(); ++it) {
                if (cases.contains(it.key()))
                    qFatal("two rows named %s", qPrintable(it.key()));
                cases.insert(it.key(), it.value());
            }
        }
        return cases;
    }();
    return all;
}

QString _refusalAdvice(const QString &write)
{
    return write.startsWith(u"agenda") ? QStringLiteral(" Consulte a Agenda antes de repetir a gravação.") : QString();
}

} // namespace

class TestWriteOutcome : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;

    // A write through the real client; its failure, or none.
    // The back office's standard limit unless given: a limit is the fault
    // only where a test says so.
    std::exception_ptr _failureOf(const QString &api, std::optional<std::chrono::milliseconds> limit = {})
    {
        auto service = BrevantService::create({.api = api});
        if (limit)
            service->setTimeLimits({.standard = *limit});
        BrevantExecuteOptions options;
        options.fields = Row{{"Nota", "x"}};
        const auto done = run(service->execute(testSession, QStringLiteral("Kanban.Note.Add"), options));
        return done.error;
    }

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(FakeBackend::okRows({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
        Dialogs::setInstance(std::make_shared<ScriptedDialogs>());
    }

    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        FileChooser::setInstance(nullptr);
        _service.reset();
        delete _backend;
        _backend = nullptr;
    }

    // What the client's failure says of a write, for each way a post ends.
    void outcomeOfFailure_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<WriteOutcome>("outcome");
        QTest::newRow("confirmed") << confirmed() << WriteOutcome::confirmed;
        QTest::newRow("fault") << FakeBackend::status(500, FakeBackend::fault("SqlException: A referência não existe."))
                               << WriteOutcome::refused;
        QTest::newRow("error row") << FakeBackend::okRows({Row{{"Erro", "1"}, {"Erro_Texto", "Cartão fechado."}}})
                                   << WriteOutcome::refused;
        QTest::newRow("dropped") << FakeBackend::drop() << WriteOutcome::unknown;
        QTest::newRow("time limit") << FakeBackend::never() << WriteOutcome::unknown;
        QTest::newRow("html page") << FakeBackend::htmlPage() << WriteOutcome::unknown;
        auto errorPage = FakeBackend::htmlPage();
        errorPage.status = 502;
        QTest::newRow("html error page") << errorPage << WriteOutcome::unknown;
        auto cut = FakeBackend::ok(FakeBackend::rows({Row{{"Confirmado", "1"}}}));
        cut.cutAfter = 40;
        QTest::newRow("cut off") << cut << WriteOutcome::unknown;
    }

    void outcomeOfFailure()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(WriteOutcome, outcome);
        _backend->setReply("Kanban.Note.Add", reply);
        // Each case is the fault it names; only the held one meets a limit,
        // short so that the test does not wait long. On a busy machine that
        // limit may pass before the request is even written: the client
        // cannot tell the two apart, so the outcome is unknown either way,
        // and the request never goes twice.
        const bool held = reply.mode == FakeBackend::Reply::Mode::Never;
        const std::exception_ptr failure = held ? _failureOf(_backend->url().toString(), std::chrono::milliseconds(600))
                                                : _failureOf(_backend->url().toString());
        QCOMPARE(WriteOutcomes::ofFailure(failure), outcome);
        if (held)
            QVERIFY(_backend->requestsFor("Kanban.Note.Add").size() <= 1);
        else
            QCOMPARE(_backend->requestsFor("Kanban.Note.Add").size(), 1);
    }

    // Refused before anything left: no address, plain http, a certificate
    // this client does not trust.
    void outcomeOfRequestsNeverSent()
    {
        QCOMPARE(WriteOutcomes::ofFailure(_failureOf(QStringLiteral("https://"))), WriteOutcome::notSent);
        QUrl http = _backend->url();
        http.setScheme(QStringLiteral("http"));
        QCOMPARE(WriteOutcomes::ofFailure(_failureOf(http.toString())), WriteOutcome::notSent);

        TestCertificates unknownAuthority;
        QVERIFY(unknownAuthority.make());
        FakeBackend untrusted;
        QVERIFY(unknownAuthority.serve(untrusted));
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("^TLS: the certificate of 127\\.0\\.0\\.1 was refused: .+")));
        const std::exception_ptr refused = _failureOf(untrusted.url().toString());
        QCOMPARE(WriteOutcomes::ofFailure(refused), WriteOutcome::notSent);
        QCOMPARE(untrusted.requests().size(), 0);
        QCOMPARE(_backend->requests().size(), 0);
    }

    // The read-back recognises the write by what it sent: another user's
    // row or field never passes for it, and a value the server rewrote
    // cannot tell.
    void rereadRecognisesTheWrite_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<QString>("write");
        QTest::addColumn<RowList>("after");
        QTest::addColumn<Reread>("found");
        const Row a{{"Linha", "1"}, {"Nome", "Rui"}, {"Valor", "5.00"}, {"Nota", ""}};
        const Row b{{"Linha", "2"}, {"Nome", "Ana"}, {"Valor", "7.50"}, {"Nota", ""}};
        // Added: {Nome Eva, Valor 3,20}; changed: row 1 to Valor 9,90;
        // removed: row 2.
        const Row added{{"Linha", "3"}, {"Nome", "Eva"}, {"Valor", "3.2"}, {"Nota", ""}};
        const Row another{{"Linha", "3"}, {"Nome", "Joana"}, {"Valor", "1.00"}, {"Nota", ""}};
        Row addedRewritten = added;
        addedRewritten.insert("Nome", "EVA");
        Row aChanged = a, aNoted = a, aChangedNoted = a, aRewritten = a;
        aChanged.insert("Valor", "9.9");
        aNoted.insert("Nota", "ligar antes");
        aChangedNoted.insert("Valor", "9.90");
        aChangedNoted.insert("Nota", "ligar antes");
        aRewritten.insert("Valor", "10.00");
        Row bNoted = b;
        bNoted.insert("Nota", "ligar antes");
        QTest::newRow("added, present") << "added" << RowList{a, b, added} << Reread::shown;
        QTest::newRow("added, absent while another row was added") << "added" << RowList{a, b, another} << Reread::unclear;
        QTest::newRow("added, absent while another field changed") << "added" << RowList{aNoted, b} << Reread::notShown;
        QTest::newRow("added, present with a value rewritten") << "added" << RowList{a, b, addedRewritten} << Reread::unclear;
        QTest::newRow("changed, present") << "changed" << RowList{aChanged, b} << Reread::shown;
        QTest::newRow("changed, absent while another row was added") << "changed" << RowList{a, b, another} << Reread::notShown;
        QTest::newRow("changed, absent while another field changed") << "changed" << RowList{aNoted, b} << Reread::notShown;
        QTest::newRow("changed, present beside another field changed") << "changed" << RowList{aChangedNoted, b} << Reread::shown;
        QTest::newRow("changed, present with a value rewritten") << "changed" << RowList{aRewritten, b} << Reread::unclear;
        QTest::newRow("changed, the row gone") << "changed" << RowList{b} << Reread::unclear;
        QTest::newRow("removed, present") << "removed" << RowList{a} << Reread::shown;
        QTest::newRow("removed, absent while another row was added") << "removed" << RowList{a, b, another} << Reread::notShown;
        QTest::newRow("removed, absent while another field changed") << "removed" << RowList{a, bNoted} << Reread::notShown;
        QTest::newRow("removed, present while another row went") << "removed" << RowList{} << Reread::shown;
    }

    void rereadRecognisesTheWrite()
    {
        QFETCH(QString, write);
        QFETCH(RowList, after);
        QFETCH(WriteOutcomes::Reread, found);
        using WriteOutcomes::Expected;
        using WriteOutcomes::Sent;
        const RowList before{Row{{"Linha", "1"}, {"Nome", "Rui"}, {"Valor", "5.00"}, {"Nota", ""}},
                             Row{{"Linha", "2"}, {"Nome", "Ana"}, {"Valor", "7.50"}, {"Nota", ""}}};
        const auto line = [](const Row &row) { return row.value(u"Linha"); };
        const Expected expected =
            write == u"added"     ? Expected::added(line, Sent().add("Nome", "Eva").add("Valor", "3,20"))
            : write == u"changed" ? Expected::changed(line, "1", Sent().add("Nome", "Rui").add("Valor", "9,90"))
                                  : Expected::removed(line, "2");
        QCOMPARE(expected.in(before, after), found);
    }

    // Each screen's write in the five modes.
    void everyWrite_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<WriteOutcome>("outcome");
        QTest::addColumn<int>("spoil");
        QTest::addColumn<bool>("colleague");
        const QList<std::tuple<const char *, WriteOutcome, Spoil, bool>> modes{
            {"not sent", WriteOutcome::notSent, Spoil::none, false},
            {"refused", WriteOutcome::refused, Spoil::none, false},
            {"applied then no reply", WriteOutcome::unknown, Spoil::dropReply, false},
            {"applied then an HTML page", WriteOutcome::unknown, Spoil::htmlPage, false},
            {"not applied, a colleague's like write applied, then no reply", WriteOutcome::unknown, Spoil::dropReply,
             true},
        };
        QStringList writes = _allWrites().keys();
        writes.sort();
        for (const QString &write : writes) {
            for (const auto &[mode, outcome, spoil, colleague] : modes)
                QTest::addRow("%s, %s", qPrintable(write), mode) << write << outcome << int(spoil) << colleague;
        }
    }

    void everyWrite()
    {
        QFETCH(QString, write);
        QFETCH(WriteOutcome, outcome);
        QFETCH(int, spoil);
        QFETCH(bool, colleague);
        const Case &one = _allWrites()[write];
        // Every row says what another user's like write would be.
        QVERIFY2(one.colleague, "the row names no colleague's write");
        auto server = std::make_shared<Server>();
        std::unique_ptr<Screen> screen = one.open(*_backend, _service, server);
        const qsizetype readsBefore = _backend->requestsFor(one.readKey).size();

        server->refuse = outcome == WriteOutcome::refused;
        if (colleague)
            server->colleague = one.colleague;
        _backend->setSpoil(one.writeKey, Spoil(spoil));
        QVERIFY(run(screen->write(outcome != WriteOutcome::notSent)).ok());

        const QString shown = screen->shown();
        const QString done = WriteOutcomes::rereadText(WriteOutcomes::Reread::shown);
        const qsizetype reads = _backend->requestsFor(one.readKey).size() - readsBefore - (one.readsFirst ? 1 : 0);
        switch (outcome) {
        case WriteOutcome::notSent:
            QCOMPARE(_backend->requestsFor(one.writeKey).size(), 0);
            QVERIFY2(shown.contains(screen->notSentWords()), qPrintable(shown));
            QCOMPARE(reads, one.readsAfterEveryFailure ? 1 : 0);
            break;
        case WriteOutcome::refused:
            QCOMPARE(_backend->requestsFor(one.writeKey).size(), 1);
            QCOMPARE(shown, screen->refusedWords() + _refusalAdvice(write));
            QCOMPARE(reads, one.readsAfterEveryFailure ? 1 : 0);
            break;
        default:
            QCOMPARE(_backend->requestsFor(one.writeKey).size(), 1);
            if (screen->rereads())
                QVERIFY2(reads >= 1, "the data was not read again");
            else
                QCOMPARE(reads, 0);
            QVERIFY(!shown.contains(QStringLiteral("ente novamente")));
            if (colleague) {
                // Not this write: another user's like one never passes for it.
                QCOMPARE(server->applied, 0);
                QCOMPARE(server->colleagues, 1);
                QVERIFY2(shown != done, qPrintable(shown));
                QVERIFY2(!shown.isEmpty(), "the screen said nothing");
                QVERIFY2(screen->keepsTyped(), "what was typed is gone");
                break;
            }
            // Applied, then the answer lost: read again, and found done, or
            // where no read can find it, the user told to check first.
            QCOMPARE(server->applied, 1);
            QCOMPARE(shown, one.unfound.isEmpty() ? screen->unknownWords() : one.unfound);
            break;
        }

        // The user repeats only what the screen did not count as done.
        server->refuse = false;
        server->colleague.reset();
        _backend->setSpoil(one.writeKey, Spoil::none);
        if (shown != done)
            QVERIFY(run(screen->write(true)).ok());
        // A write nothing can find stays barred after a colleague's too.
        QCOMPARE(screen->held(*server), colleague && (!one.unfound.isEmpty() || one.barredWhenUnclear) ? 0 : 1);
        // A write nothing can find stays barred, and says why again.
        if (outcome == WriteOutcome::unknown && !one.unfound.isEmpty())
            QCOMPARE(screen->shown(), one.unfound);
        screen.reset();
    }
};

QTEST_MAIN(TestWriteOutcome)
#include "tst_write_outcome.moc"
