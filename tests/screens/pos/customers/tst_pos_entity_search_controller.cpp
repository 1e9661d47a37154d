// The point-of-sale customer search against the fake back end: numbered
// searches, the ReadEntity fall-back, picking a customer, opening one and
// saving it.
#include "fake_backend.h"
#include "pos_device_server.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_search_controller.h"
#include "services/client/soap_transport.h"
#include "services/client/write_outcome.h"
#include "support/pause.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;
using namespace std::chrono_literals;

// Drives the search controller without widgets and judges it by its own state and by the requests
// the fake back end recorded. Each test gets a new back end and preference store, scripts the
// replies by action name, then builds a controller whose session points at that back end. Searches
// and record reads go first to the back-office action and, after a fault, to ReadEntity, which is
// scripted and counted apart. Tasks are run to their end where a plain check follows; otherwise
// the QTRY checks keep the event loop turning until the reply is in.
Q_DECLARE_METATYPE(Row)

namespace {

// How saveInFourModes brings each about: notSent points the session at a server with an untrusted
// certificate; refused answers 500 with a fault; appliedNoReply and appliedPage store the row and
// then spoil the reply; lostBeforeWritten drops the connection before storing; colleagueNoReply
// stores a row that differs in one value and then drops the connection.
enum class Mode { notSent, refused, appliedNoReply, appliedPage, lostBeforeWritten, colleagueNoReply };

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, after the unnamed
// namespace has closed.
Q_DECLARE_METATYPE(Mode)

class TestPosEntitySearchController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;

    // Reads the back end's address, so it can be called only once init() has the server listening.
    // The country is a parameter because picking a customer falls back on it.
    GlobalData _session(const QString &country = QStringLiteral("PT")) const
    {
        return GlobalData({.empresa = "1",
                           .sessao = "6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f",
                           .pais = country,
                           .apiUrl = _backend->url().toString()});
    }

    static Row _ana() { return Row{{"Entidade", "7"}, {"Nome", "Ana"}, {"Contribuinte", "501964843"}}; }

private Q_SLOTS:
    // A new store and server for each test keep preferences, scripted replies and request counts
    // from reaching the next one.
    void init()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
    }

    // The back end's parent is the test object, which lives through all the tests, so it is
    // deleted here and not left to the parent. QTest calls this after a failed check too.
    void cleanup()
    {
        delete _backend;
        PreferenceStore::setInstance(nullptr);
    }

    void typingWaitsAndSearchesOnce()
    {
        _backend->setReply("Entity.Query", FakeBackend::ok(FakeBackend::rows({_ana()})));
        PosEntitySearchController search(_session());
        ManualClock clock;
        // Set before the first text, so that the pause is measured on this clock. Time then moves
        // only through advance(), and the edges of the pause can be tested to the millisecond.
        search.setClock(&clock);
        const std::chrono::milliseconds pause(PosEntitySearchController::searchDelayMs);
        search.setSearchText("a");
        clock.advance(pause);
        QVERIFY(!search.searchPending());
        QVERIFY(!search.busy()); // one letter is not searched
        QVERIFY(!search.searched());
        QVERIFY(_backend->requests().isEmpty());

        search.setSearchText("an");
        clock.advance(pause - 1ms);
        search.setSearchText("ana"); // restarts the wait
        // The added blank is not part of the search: the request below carries "ana".
        search.setSearchText("ana ");
        // With a pause of P, "an" was typed at 0 and "ana" at P - 1. This brings the clock to 2P -
        // 2, well past the end of the first wait, yet nothing may have started; the last
        // millisecond makes it 2P - 1, exactly P after "ana".
        clock.advance(pause - 1ms);
        QVERIFY(search.searchPending());
        QVERIFY(!search.busy());
        clock.advance(1ms);
        QVERIFY(!search.searchPending());
        QTRY_COMPARE(search.rows().size(), 1);
        // Three texts were long enough to search, but the restarted wait lets one request out.
        QCOMPARE(_backend->requestsFor("Entity.Query").size(), 1);
        QCOMPARE(_backend->requestsFor("Entity.Query").first().elementText("Query"), "ana");

        // The button during the pause: one search, not two.
        _backend->clearRequests();
        search.setSearchText("anab");
        QVERIFY(search.searchPending());
        search.runSearchNow();
        QVERIFY(!search.searchPending());
        // Waiting for the reply as well matters: with the first search over, a busy() seen after
        // the next advance could only be a second one.
        QTRY_VERIFY(search.searched() && !search.busy());
        clock.advance(pause);
        QVERIFY(!search.busy()); // the pause went with the button: no second search starts
        QCOMPARE(_backend->requestsFor("Entity.Query").size(), 1);
    }

    void staleSearchReplyIsDropped()
    {
        _backend->setResponder("Entity.Query", [](const FakeBackend::Request &request) {
            // The older search answers 400 ms late and the newer at once, so the replies come back
            // in the reverse order of the requests.
            const bool slow = request.elementText("Query") == u"Ana";
            FakeBackend::Reply reply = FakeBackend::ok(
                FakeBackend::rows({{{"Entidade", slow ? "1" : "2"}, {"Nome", slow ? "Ana (old)" : "Anabela"}}}));
            reply.delayMs = slow ? 400 : 0;
            return reply;
        });
        PosEntitySearchController search(_session());
        search.setSearchText("Ana");
        search.runSearchNow();
        // The first request must have reached the server before the next search starts; otherwise
        // there would be no older reply to drop.
        QTRY_COMPARE(_backend->requestsFor("Entity.Query").size(), 1);
        search.setSearchText("Anab");
        search.runSearchNow();
        QTRY_COMPARE(search.rows().size(), 1);
        QCOMPARE(search.rows().first().value(u"Nome"), "Anabela");
        // 600 ms outlast the 400 ms delay, so the rows are compared again after the late reply is
        // due.
        QTest::qWait(600); // the older reply arrives now
        QCOMPARE(_backend->requestsFor("Entity.Query").size(), 2);
        QCOMPARE(search.rows().first().value(u"Nome"), "Anabela");
        QVERIFY(!search.busy());

        // Clearing drops a search still running too.
        search.setSearchText("Ana");
        search.runSearchNow();
        // Called with no turn of the event loop after the start, so the search is certainly
        // unanswered. After the wait both the rows and searched() must still look as if nothing
        // had been asked.
        search.clearSearch();
        QTest::qWait(600);
        QVERIFY(search.rows().isEmpty());
        QVERIFY(!search.searched());
    }

    // A search the next one replaced is stopped, on both requests it may
    // take (the back-office action and its ReadEntity fall-back): its
    // client leaves before the answer, which is never read.
    void supersededSearchIsAbortedUnread_data()
    {
        QTest::addColumn<bool>("fallBack");
        QTest::newRow("Entity.Query") << false;
        QTest::newRow("ReadEntity") << true;
    }

    void supersededSearchIsAbortedUnread()
    {
        QFETCH(bool, fallBack);
        // One answer serves both channels; mob picks the row format that the channel uses. The
        // lambda is captured by value in the responders, which run after this block has been left.
        const auto answer = [](const QString &query, bool mob) {
            const bool slow = query == u"Ana";
            const RowList rows{{{"Entidade", slow ? "1" : "2"}, {"Nome", slow ? "Ana (old)" : "Anabela"}}};
            FakeBackend::Reply reply = FakeBackend::ok(mob ? FakeBackend::mobRows(rows) : FakeBackend::rows(rows));
            // 20 seconds are far beyond the 5 that a QTRY check waits by default, so the test
            // can't pass by the slow reply simply arriving.
            reply.delayMs = slow ? 20000 : 0;
            return reply;
        };
        if (fallBack) {
            // The 500 with a fault is what sends each search on to ReadEntity, so there the slow
            // request is the second of its search.
            _backend->setReply("Entity.Query", FakeBackend::status(500, FakeBackend::fault("Too many arguments")));
            _backend->setMobResponder("ReadEntity", [answer](const FakeBackend::Request &request) {
                return answer(request.elementText("Query"), true);
            });
        } else {
            _backend->setResponder("Entity.Query", [answer](const FakeBackend::Request &request) {
                return answer(request.elementText("Query"), false);
            });
        }
        const QString slowKey = fallBack ? QStringLiteral("Mob/ReadEntity") : QStringLiteral("Entity.Query");
        PosEntitySearchController search(_session());
        search.setSearchText("Ana");
        search.runSearchNow();
        // Replacing the search is only a fair trial once the slow request is with the server.
        QTRY_COMPARE(_backend->requestsFor(slowKey).size(), 1);
        search.setSearchText("Anab");
        search.runSearchNow();
        // The server sees the client leave. If the old reply were merely ignored, this count would
        // stay 0 until the check timed out.
        QTRY_COMPARE(_backend->abandonedRequests(), 1);
        QTRY_VERIFY(!search.busy());
        QCOMPARE(search.rows().size(), 1);
        QCOMPARE(search.rows().first().value(u"Nome"), "Anabela");
        // One request was given up and one answered; the replaced search is not tried again.
        QCOMPARE(_backend->requestsFor(slowKey).size(), 2);
    }

    void repliesAfterThePageClosedChangeNothing()
    {
        // The fault comes in a reply with status 200, unlike the 500 used elsewhere, and must lead
        // to the fall-back just the same.
        FakeBackend::Reply slowFault = FakeBackend::ok(FakeBackend::fault("exception"));
        slowFault.delayMs = 200;
        _backend->setReply("Entity.Query", slowFault);
        _backend->setReply("Entity.Read", slowFault);
        // On the heap, so that it can be deleted while its search and its record read are both
        // waiting.
        auto *search = new PosEntitySearchController(_session());
        search->setSearchText("Ana");
        search->runSearchNow();
        // Started on the test object and not on the controller, which is about to be deleted.
        TaskStarter::start(this, search->edit(_ana()));
        delete search;
        // Two fall-backs, one for the search and one for the record: both tasks go on after the
        // controller has gone.
        QTRY_COMPARE(_backend->mobRequests("ReadEntity").size(), 2); // the fall-backs still go out
        // Gives the fall-back replies time to arrive. No check follows, because what is tested is
        // that the tasks end without touching the deleted controller.
        QTest::qWait(300);
    }

    void faultFallsBackToReadEntity()
    {
        _backend->setReply("Entity.Query", FakeBackend::status(500, FakeBackend::fault("Too many arguments")));
        // The second row has no "Entidade". Without a code it can't be opened or chosen, and the
        // list below holds Ana alone.
        _backend->setMobReply("ReadEntity", FakeBackend::ok(FakeBackend::mobRows({_ana(), {{"Nome", "no code"}}})));
        PosEntitySearchController search(_session());
        search.setSearchText("Ana");
        search.runSearchNow();
        QTRY_COMPARE(search.rows(), RowList{_ana()});
        const auto fallBack = _backend->mobRequests("ReadEntity");
        QVERIFY(!fallBack.isEmpty());
        // A search asks for version 2.0 of ReadEntity; opening one record asks for 1.0, as
        // editMergesTheRecordOrKeepsTheRow checks.
        QCOMPARE(fallBack.first().elementText("Version"), "2.0");
        QCOMPARE(fallBack.first().elementText("Query"), "Ana");

        // Both failing: the message, and the rows stay.
        _backend->setMobReply("ReadEntity", FakeBackend::drop());
        search.setSearchText("Anabela");
        search.runSearchNow();
        QTRY_COMPARE(search.error(), PosText::current().ui("soapBvNoResponse"));
        QCOMPARE(search.rows(), RowList{_ana()});
    }

    void pickedCustomer_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("sessionCountry");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<QString>("email");
        // The row's country wins over the session's and its case doesn't matter: "pt" under a
        // Spanish session still gives 999999990. The blank tax number counts as none.
        QTest::newRow("Portuguese, no tax number")
            << Row{{"Entidade", "1"}, {"Pais", "pt"}, {"Contribuinte", " "}} << "ES"
            << "999999990"
            << "";
        QTest::newRow("Spanish, no tax number") << Row{{"Entidade", "1"}, {"Pais", "ES"}} << "PT"
                                                << ""
                                                << "";
        // With no country in the row, the session's PT decides, and the final consumer's number is
        // filled in.
        QTest::newRow("no country: the session's") << Row{{"Entidade", "1"}} << "PT"
                                                   << "999999990"
                                                   << "";
        // The tax number is found under "NIF" and trimmed to "B1". The blank "Email" is passed
        // over for the next key that holds text, whose value is trimmed as well.
        QTest::newRow("e-mail of the last key") << Row{{"Entidade", "1"},
                                                       {"Pais", "ES"},
                                                       {"NIF", " B1 "},
                                                       {"Email", " "},
                                                       {"Correio_Eletronico", " a@b.pt "}}
                                                << "PT"
                                                << "B1"
                                                << "a@b.pt";
    }
    void pickedCustomer()
    {
        QFETCH(Row, row);
        QFETCH(QString, sessionCountry);
        QFETCH(QString, taxId);
        QFETCH(QString, email);
        PosEntitySearchController search(_session(sessionCountry));
        QSignalSpy chosen(&search, &PosEntitySearchController::chosen);
        // The result comes back directly and chosen is emitted within the call, so no wait is
        // needed before counting the signal.
        const PosEntitySearchResult result = search.use(row);
        QCOMPARE(result.entityCode, "1");
        QCOMPARE(result.taxId, taxId);
        QCOMPARE(result.email, email);
        QCOMPARE(chosen.size(), 1);
    }

    void editMergesTheRecordOrKeepsTheRow()
    {
        // The record read lacks the name and the list row lacks the phone, so finding both in the
        // open record proves that the two were merged.
        _backend->setReply("Entity.Read",
                           FakeBackend::ok(FakeBackend::rows({{{"Entidade", "7"}, {"Telefone", "21"}}})));
        PosEntitySearchController search(_session());
        QVERIFY(run(search.edit(_ana())).ok());
        QVERIFY(search.openRecord());
        QVERIFY(!search.editingNew());
        QCOMPARE(search.openRecord()->value(u"Telefone"), "21");
        QCOMPARE(search.openRecord()->value(u"Nome"), "Ana");
        QCOMPARE(_backend->requestsFor("Entity.Read").first().elementText("Query"), "7");

        // A fault, and the point-of-sale read gives nothing: the list row.
        _backend->setReply("Entity.Read", FakeBackend::ok(FakeBackend::fault("SqlException")));
        _backend->setMobReply("ReadEntity", FakeBackend::ok(FakeBackend::mobRows({})));
        QVERIFY(run(search.edit(_ana())).ok());
        // The whole row is compared, so this also shows that the phone from the first opening has
        // not been carried over.
        QCOMPARE(*search.openRecord(), _ana());
        QCOMPARE(_backend->mobRequests("ReadEntity").first().elementText("Version"), "1.0");

        search.newRecord();
        QVERIFY(search.editingNew());
        QCOMPARE(search.openRecord()->value(u"Pais"), "PT");
        search.closeRecord();
        QVERIFY(!search.openRecord());
    }

    void saveRowErrorIsShownNotSaved()
    {
        _backend->setReply("Entity.Read", FakeBackend::ok(FakeBackend::rows({_ana()})));
        // The request itself succeeds; the refusal is only in the row, as "Erro" with value 1.
        _backend->setReply(
            "Entity.Update",
            FakeBackend::ok(FakeBackend::rows(
                {{{"Erro", "1"}, {"Erro_Texto", "Contribuinte duplicado"}, {"Codigo_Erro", "Erro_NIF"}}})));
        PosEntitySearchController search(_session());
        QVERIFY(run(search.edit(_ana())).ok());
        // The form saves through callbacks into the search controller, which must therefore
        // outlive it; as the form's parent, the controller also deletes it.
        auto *form = new PosEntityFormController(*search.openRecord(), false,
                                                 PosEntityFormController::callbacksOf(&search), &search);
        for (const char *key : {"Morada1", "Localidade", "Codigo_Postal", "Descricao_Postal"})
            form->setField(key, "x");
        QSignalSpy notices(form, &PosEntityFormController::notice);
        // The form's task ends well even though the server refused: the form has handled the
        // failure by giving a notice.
        QVERIFY(run(form->save()).ok());
        QCOMPARE(_backend->requestsFor("Entity.Update").size(), 1);
        QCOMPARE(notices.size(), 1);
        const QString text = notices.first().first().toString();
        QVERIFY2(text.startsWith(PosText::current().ui("entitySaveFailed")), qPrintable(text));
        QVERIFY2(text.contains("Contribuinte duplicado"), qPrintable(text));
        QVERIFY(search.openRecord()); // the card stays open
        QVERIFY(!form->saving());

        // A reply without a row error is saved: the list comes back and is searched again.
        _backend->setReply("Entity.Update", FakeBackend::ok(FakeBackend::rows({{{"Entidade", "7"}}})));
        // Gives the controller a search to repeat after the save. It has to finish before the
        // requests are cleared, or it could be counted as the repeat.
        search.setSearchText("Ana");
        search.runSearchNow();
        QTRY_VERIFY(!search.busy());
        _backend->clearRequests();
        QVERIFY(run(form->save()).ok());
        QVERIFY(!search.openRecord());
        QTRY_COMPARE(_backend->requestsFor("Entity.Query").size(), 1);

        // A blank reply may follow a write: the record is read again, and
        // holds no sign of it (the name as it was), so the card stays.
        QVERIFY(run(search.edit(_ana())).ok());
        // Entity.Read still answers with the name "Ana" while the save sends "Ana Maria". The
        // record read again therefore shows no trace of the save, and the verdict is notShown.
        _backend->setReply("Entity.Update", FakeBackend::ok(""));
        QCOMPARE(run(search.save(Row{{"Entidade", "7"}, {"Nome", "Ana Maria"}}, {}))
                     .errorAs<PosEntityActionError>()
                     ->userText(),
                 WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        QVERIFY(search.openRecord());
    }

    // A customer's save in the four ways a write ends, a reply lost before
    // the server wrote, and another user's like customer saved in its place:
    // only what may have been written is looked for, only this save's own
    // trace counts as done, a customer found is never saved again, and the
    // words say which.
    void saveInFourModes_data()
    {
        // Each row gives the way the write ends, the customer's side of it, the exact words the
        // user must get and the request that is used to look again.
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<bool>("emptiesEmail"); // an update that empties the e-mail
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("reread"); // the list or record read again, empty when none
        const QString failed = PosText::current().ui("entitySaveFailed");
        const QString shown = WriteOutcomes::rereadText(WriteOutcomes::Reread::shown);
        const QString notShown = WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown);
        const QString unclear = WriteOutcomes::rereadText(WriteOutcomes::Reread::unclear);
        // The leading blank joins the reason to the general failure text, as in the refused row
        // below.
        const QString untrusted = u' ' + SoapTransport::noReplyText(SoapTransport::NoReply::untrustedCertificate);
        QTest::newRow("new, not sent") << Mode::notSent << true << "501964843" << false << failed + untrusted << "";
        QTest::newRow("new, refused") << Mode::refused << true << "501964843" << false
                                      << failed + " Recusado pelo servidor"
                                      << "";
        QTest::newRow("new, applied, no reply") << Mode::appliedNoReply << true << "501964843" << false << shown
                                                << "Mob/ReadEntity";
        // The number is typed with prefix and blanks; the list must still be asked for 501964843.
        QTest::newRow("new, applied, HTML page") << Mode::appliedPage << true << "PT 501 964 843" << false << shown
                                                 << "Mob/ReadEntity";
        QTest::newRow("new, lost before written") << Mode::lostBeforeWritten << true << "501964843" << false
                                                  << notShown << "Mob/ReadEntity";
        // Another customer with the same number is not this one.
        QTest::newRow("new, another's saved instead") << Mode::colleagueNoReply << true << "501964843" << false
                                                      << unclear << "Mob/ReadEntity";
        // The final consumer's number is everyone's: the name finds it.
        QTest::newRow("new, final consumer, by name") << Mode::appliedNoReply << true << "999999990" << false
                                                      << shown << "Entity.Query";
        // The other customer has the same number but is named "Outra Loja", not "Nova Loja", so it
        // can't count as this save.
        QTest::newRow("new, final consumer, another's saved instead")
            << Mode::colleagueNoReply << true << "999999990" << false << unclear << "Entity.Query";
        QTest::newRow("update, applied, no reply") << Mode::appliedNoReply << false << "501964843" << false << shown
                                                   << "Entity.Read";
        QTest::newRow("update, lost before written") << Mode::lostBeforeWritten << false << "501964843" << false
                                                     << notShown << "Entity.Read";
        // The e-mail emptied is judged too: still there, the save did not go.
        QTest::newRow("update emptying the e-mail, applied, no reply")
            << Mode::appliedNoReply << false << "501964843" << true << shown << "Entity.Read";
        QTest::newRow("update emptying the e-mail, lost before written")
            << Mode::lostBeforeWritten << false << "501964843" << true << notShown << "Entity.Read";
        // The e-mail held afterwards is neither the old one nor empty. That proves neither that
        // the save went through nor that it was lost, hence unclear.
        QTest::newRow("update emptying the e-mail, another's saved instead")
            << Mode::colleagueNoReply << false << "501964843" << true << unclear << "Entity.Read";
    }
    // The responders share one list that stands for the server's customers, so the test can
    // compare what was really stored with what the user is told. It saves once, checks words,
    // request counts and stored rows, and for two of the modes saves again to show that repeating
    // writes one row.
    void saveInFourModes()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, isNew);
        QFETCH(QString, taxId);
        QFETCH(bool, emptiesEmail);
        QFETCH(QString, words);
        QFETCH(QString, reread);
        // The server's side: the customers it holds.
        auto customers = std::make_shared<RowList>();
        // An update needs a customer to start from; a new one starts with an empty list.
        if (!isNew)
            customers->append({{"Entidade", "91"},
                               {"Nome", "Loja Velha"},
                               {"Contribuinte", "501964843"},
                               {"E_Mail", "loja@velha.pt"}});
        // A created customer gets 91 plus the number already held: 91 in an empty list, 92 after a
        // colleague's. An update replaces the whole row, so a value that was not sent is gone.
        const auto apply = [customers](Row sent, bool create) {
            if (create) {
                sent.insert("Entidade", QString::number(91 + customers->size()));
                customers->append(sent);
            } else {
                (*customers)[0] = sent;
            }
        };
        // The order decides what is stored: refused and lostBeforeWritten return before apply(),
        // and the other modes reach it. The copied shared pointer still leads to the same list.
        const auto write = [=](const FakeBackend::Request &request) {
            if (mode == Mode::refused)
                return FakeBackend::status(500, FakeBackend::fault("Recusado pelo servidor"));
            if (mode == Mode::lostBeforeWritten)
                return FakeBackend::drop();
            Row sent = request.children("EntidadeFicha");
            if (mode == Mode::colleagueNoReply) {
                // Another user's save, like this one but for one value, and no reply.
                sent.insert(emptiesEmail ? "E_Mail" : "Nome", emptiesEmail ? "outro@velha.pt" : "Outra Loja");
                apply(sent, request.action == u"Entity.Create");
                return FakeBackend::drop();
            }
            apply(sent, request.action == u"Entity.Create");
            return FakeBackend::ok(FakeBackend::rows({{{"Entidade", "91"}}}));
        };
        _backend->setResponder("Entity.Create", write);
        _backend->setResponder("Entity.Update", write);
        // These three reads ignore the query and return the list as it stands at that moment. The
        // controller has to judge from the rows themselves whether its own save is among them.
        _backend->setResponder("Entity.Query", [customers](const FakeBackend::Request &) {
            return FakeBackend::ok(FakeBackend::rows(*customers));
        });
        _backend->setResponder("Entity.Read", [customers](const FakeBackend::Request &) {
            return FakeBackend::ok(FakeBackend::rows(*customers));
        });
        _backend->setMobResponder("ReadEntity", [customers](const FakeBackend::Request &) {
            return FakeBackend::ok(FakeBackend::mobRows(*customers));
        });
        // Spoiling lets the responder run and store the row before the reply is lost; returning
        // drop() from the responder, as above, comes without a stored row when the write was lost.
        if (mode == Mode::appliedNoReply) {
            _backend->setSpoil("Entity.Create", FakeBackend::Spoil::dropReply);
            _backend->setSpoil("Entity.Update", FakeBackend::Spoil::dropReply);
        } else if (mode == Mode::appliedPage) {
            // Only a create is spoilt here, since no update row uses this mode.
            _backend->setSpoil("Entity.Create", FakeBackend::Spoil::htmlPage);
        }
        // Declared outside the condition, so that once started it keeps running until the test
        // returns.
        PosDeviceServer::UntrustedServer untrusted;
        if (mode == Mode::notSent)
            QVERIFY(untrusted.start());
        PosEntitySearchController search(GlobalData({.empresa = "1",
                                                     .sessao = "6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f",
                                                     .pais = "PT",
                                                     .apiUrl = (mode == Mode::notSent ? untrusted.url() : _backend->url())
                                                                   .toString()}));
        if (isNew)
            search.newRecord();
        else
            QVERIFY(run(search.edit(customers->first())).ok());
        // When the e-mail is emptied, name and tax number equal those already held, so the verdict
        // has to rest on the e-mail. In the other updates the name changes from "Loja Velha" to
        // "Nova Loja".
        const Row fields{{"Entidade", isNew ? "" : "91"},
                         {"Nome", emptiesEmail ? "Loja Velha" : "Nova Loja"},
                         {"Contribuinte", taxId},
                         {"Pais", "PT"},
                         {"E_Mail", ""}};
        // An empty "E_Mail" is in the fields of each row; this list tells the save which empties
        // are meant as a change.
        const QStringList cleared = emptiesEmail ? QStringList{"E_Mail"} : QStringList();
        // Opening the record has already read Entity.Read; without this, the counts for an update
        // would be one too high.
        _backend->clearRequests();

        const auto saved = run(search.save(fields, cleared));
        const bool done = words == WriteOutcomes::rereadText(WriteOutcomes::Reread::shown);
        const auto failure = saved.errorAs<PosEntityActionError>();
        // A save counted as done speaks through the notice, a failed one through the error.
        // "(none)" makes a save that says nothing fail here with a readable text.
        QCOMPARE(failure ? failure->userText() : search.notice().value_or("(none)"), words);
        const bool sent = mode != Mode::notSent;
        const QString writeKey = isNew ? "Entity.Create" : "Entity.Update";
        // One write at most: an unknown outcome is looked up and never answered by sending the
        // write again.
        QCOMPARE(_backend->requestsFor(writeKey).size(), sent ? 1 : 0);
        // A new customer's list is read as the save starts, and once more
        // when its outcome is unknown; an update's record only then.
        const QString listKey = taxId == u"999999990" ? "Entity.Query" : "Mob/ReadEntity";
        // A refused new customer makes 2 requests, the list and the write. A lost one asks for the
        // list twice, 1 before and 1 after, while a lost update reads its record once. With the
        // untrusted server nothing reaches this back end at all.
        const int before = isNew && sent ? 1 : 0;
        if (reread.isEmpty())
            QCOMPARE(_backend->requests().size(), (sent ? 1 : 0) + before);
        else
            QCOMPARE(_backend->requestsFor(reread).size(), 1 + (isNew ? before : 0));
        if (isNew && sent)
            QCOMPARE(_backend->requestsFor(listKey).first().elementText("Query"),
                     taxId == u"999999990" ? "Nova Loja" : "501964843");
        const bool applied = mode == Mode::appliedNoReply || mode == Mode::appliedPage;
        // The list is empty only for a new customer that was refused, lost or not sent. A
        // colleague's row counts as 1, and an update leaves the one customer it started with.
        QCOMPARE(customers->size(), isNew && !applied && mode != Mode::colleagueNoReply ? 0 : 1);
        if (done) {
            // Counted as done: the card is closed, and a new customer is
            // listed for the user to choose, so no second save can start.
            QVERIFY(!search.openRecord());
            if (isNew) {
                QCOMPARE(search.rows().size(), 1);
                QCOMPARE(search.rows().first().value(u"Entidade"), "91");
                // The search text is the number as typed, prefix and blanks included, or the name
                // for the final consumer.
                QCOMPARE(search.searchText(), taxId == u"999999990" ? "Nova Loja" : taxId);
            }
            // Lets a search that is still running finish while the controller exists.
            QTRY_VERIFY(!search.busy());
            return;
        }
        // Not done: the card stays with what was typed; repeating is safe
        // and writes once.
        QVERIFY(search.openRecord());
        // The words came with the error, so they must not be given a second time as a notice.
        QVERIFY(!search.notice());
        if (mode == Mode::lostBeforeWritten || mode == Mode::colleagueNoReply) {
            // Leaves the mode out: the repeated save is stored and answered normally.
            const auto confirmed = [=](const FakeBackend::Request &request) {
                apply(request.children("EntidadeFicha"), request.action == u"Entity.Create");
                return FakeBackend::ok(FakeBackend::rows({{{"Entidade", "91"}}}));
            };
            _backend->setResponder("Entity.Update", confirmed);
            _backend->setResponder("Entity.Create", confirmed);
            const qsizetype held = customers->size();
            QVERIFY(run(search.save(fields, cleared)).ok());
            // A new customer held 0 rows after a lost write and 1 after a colleague's, so the
            // repeat makes 1 or 2. An update stays at 1 because it replaces the row.
            QCOMPARE(customers->size(), isNew ? held + 1 : 1);
            QCOMPARE(customers->last().value(u"E_Mail"), "");
            QTRY_VERIFY(!search.busy());
        }
    }

    void subRecordWriteWithRowErrorFails()
    {
        _backend->setReply("Eliminar_Contacto",
                           FakeBackend::ok(FakeBackend::rows({{{"Erro", "1"}, {"Erro_Texto", "Contacto em uso"}}})));
        PosEntitySearchController search(_session());
        // The action is called with its "Soap_Bv." prefix, while the fake back end knows it
        // without. Unlike a failed customer save, the server's text is shown with nothing put
        // before it.
        const auto failed = run(search.execute("Soap_Bv.Eliminar_Contacto", "7", Row{{"Contacto", "2"}}));
        QVERIFY(failed.errorAs<PosEntityActionError>());
        QCOMPARE(failed.errorAs<PosEntityActionError>()->userText(), "Contacto em uso");

        _backend->setReply("Eliminar_Contacto", FakeBackend::ok(""));
        const auto blank = run(search.execute("Soap_Bv.Eliminar_Contacto", "7", {}));
        // An empty reply neither confirms nor denies the write, so its outcome is unknown and not
        // a refusal.
        QCOMPARE(blank.errorAs<PosEntityActionError>()->outcome(), WriteOutcome::unknown);

        // A field no request can carry: nothing leaves, and the field is named.
        _backend->clearRequests();
        // XML 1.0 has no way to carry the character 0x01, so the request can't be built. The
        // outcome is notSent, which tells the caller that nothing can have been written.
        const auto unsent = run(search.execute("Soap_Bv.Criar_Contacto", "7", Row{{"Nome", QStringLiteral("Rui\x01")}}));
        QCOMPARE(unsent.errorAs<PosEntityActionError>()->outcome(), WriteOutcome::notSent);
        QCOMPARE(unsent.errorAs<PosEntityActionError>()->userText(),
                 "O campo Nome contém caracteres que não podem ser enviados. Apague-os e tente novamente.");
        QVERIFY(_backend->requests().isEmpty());
    }

    void cityLookupSplitsTheState()
    {
        PosEntitySearchController search(_session());
        QVERIFY(run(search.lookup("Soap_Bv.Ver_Municipios", "Lisboa|11")).ok());
        const FakeBackend::Request sent = _backend->requestsFor("Lookup.City").first();
        // The request is recorded under "Lookup.City", and its query still holds both parts with
        // the bar between them.
        QCOMPARE(sent.elementText("Query"), "Lisboa|11");
    }
};

// No widget is made here, so a QCoreApplication is enough; its event loop still carries the
// replies and the waits.
QTEST_GUILESS_MAIN(TestPosEntitySearchController)
#include "tst_pos_entity_search_controller.moc"
