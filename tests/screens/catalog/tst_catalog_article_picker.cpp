// The article picker against the fake back end: the pause and the minimum
// length, only the newest search counting, and which rows are offered.
#include "fake_backend.h"

#include "services/client/brevant_service.h"
#include "screens/catalog/catalog_article_picker.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

// Lets Row be a column type in offered_data and be fetched again in offered. The macro specialises
// a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(Row)

namespace {

const BrevantSession session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                             QStringLiteral("Loja"), QStringLiteral("ana")};

// Taken from the picker's own constant, so the tests on the manual clock still fit if the pause is
// changed.
const std::chrono::milliseconds _pause(CatalogArticlePickerState::pauseMs);

// A successful reply with these rows; a delay above zero makes it arrive after the reply to a
// later search.
FakeBackend::Reply _rows(const RowList &rows, int delayMs = 0)
{
    FakeBackend::Reply reply = FakeBackend::ok(FakeBackend::rows(rows));
    reply.delayMs = delayMs;
    return reply;
}

} // namespace

// Most tests drive CatalogArticlePickerState alone; only the last one opens the dialog. Where just
// the pause matters a ManualClock replaces real time, while replies from the back end still take
// real time and are waited for.
class TestCatalogArticlePicker : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;

    // The lambda holds its own shared pointer to the service instead of this, so a state keeps the
    // service alive for as long as it may search. The session needs no capture, being at namespace
    // scope.
    CatalogArticlePickerState::Search _search()
    {
        auto service = _service;
        return [service](QString text) { return service->query(session, QStringLiteral("Catalog.Query"), 0, text); };
    }
    QList<FakeBackend::Request> _sent() const { return _backend->requestsFor("Catalog.Query"); }

private Q_SLOTS:
    // The server listens before the service is created, because the service takes its address from
    // it. A test that sets no reply of its own gets an empty list.
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setReply("Catalog.Query", _rows({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
    }
    void cleanup()
    {
        _service.reset();
        delete _backend;
    }

    // The length counts without the blanks at either end: "ca " has three characters but only two
    // that count, while "abc" is long enough further down.
    void shortTextsSendNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("two characters") << "ca";
        QTest::newRow("three with a blank at the end") << "ca ";
        QTest::newRow("three with a blank at the start") << " ca";
    }
    void shortTextsSendNothing()
    {
        QFETCH(QString, text);
        // Declared before the state, so it is destroyed after it and the state never holds a dead
        // clock.
        ManualClock clock;
        CatalogArticlePickerState state(_search(), std::nullopt);
        state.setClock(&clock);
        state.search(text);
        // The full pause goes by, so it is the length of the text that keeps the state idle and
        // not a pause still running.
        clock.advance(_pause);
        QVERIFY(!state.busy());
        QVERIFY(state.results().isEmpty());
    }

    void quickKeysSendOneRequest()
    {
        ManualClock clock;
        CatalogArticlePickerState state(_search(), std::nullopt);
        state.setClock(&clock);
        for (const QString &text : QStringList{"c", "ca", "caf", "café"}) {
            state.search(text);
            // Stops one millisecond short of the pause after each key. The four steps together
            // last far longer than one pause, yet nothing is sent, because each key starts the
            // pause again; the single millisecond after the loop completes it for "café".
            clock.advance(_pause - std::chrono::milliseconds(1));
        }
        QVERIFY(!state.busy());
        clock.advance(std::chrono::milliseconds(1));
        QVERIFY(state.busy());
        QTRY_VERIFY(!state.busy());
        QCOMPARE(_sent().size(), 1);
        QCOMPARE(_sent().first().elementText("Query"), "café");
    }

    void olderReplyAndFailureDropped_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::addColumn<QString>("newer"); // "" deletes back to two characters
        QTest::addColumn<int>("results");
        QTest::newRow("older reply after typing on") << false << "bolo" << 1;
        QTest::newRow("older failure after typing on") << true << "bolo" << 1;
        QTest::newRow("older reply after deleting back") << false << "" << 0;
    }
    // Runs on real time, since the older reply is held back by the server. The older search would
    // give two rows and the newer gives one, so the count shows whose reply was used.
    void olderReplyAndFailureDropped()
    {
        QFETCH(bool, olderFails);
        QFETCH(QString, newer);
        QFETCH(int, results);
        CatalogArticlePickerState state(_search(), std::nullopt);
        // Answered by the text searched: a search read once more when its
        // connection closed unanswered meets the same answer again.
        _backend->setResponder("Catalog.Query", [olderFails](const FakeBackend::Request &request) {
            if (request.elementText("Query") == u"café")
                return olderFails ? FakeBackend::drop()
                                  : _rows({Row{{"Referencia", "CAF1"}}, Row{{"Referencia", "CAF2"}}}, 600);
            return _rows({Row{{"Referencia", "BOL1"}, {"Descricao", "Bolo"}}});
        });
        state.search("café");
        // A dropped search is a read, sent once more: two may be out by now.
        QTRY_VERIFY_WITH_TIMEOUT(!_sent().isEmpty(), TestSupport::waitLimitMs);
        // Going back to "ca" sends nothing new, but it must still make the search already out
        // count for nothing.
        state.search(newer.isEmpty() ? QStringLiteral("ca") : newer);
        QCOMPARE(state.results().size(), 0);
        // Where no rows are expected this passes at once, so that case rests on the longer wait
        // below, which outlasts the 600 ms delay.
        QTRY_COMPARE(state.results().size(), results);
        QTRY_VERIFY(!state.busy());
        // The older reply has had its time meanwhile: it changed nothing.
        QTest::qWait(CatalogArticlePickerState::pauseMs + 800);
        QCOMPARE(state.results().size(), results);
        // A failure of the replaced search is dropped like its rows and must not appear as an
        // error.
        QVERIFY(state.error().isEmpty());
    }

    // "abc" brings one row, then "abcd" fails. The error is set and the row from the earlier
    // search stays.
    void failureKeepsResults()
    {
        CatalogArticlePickerState state(_search(), std::nullopt);
        // Unanswered also when the read goes once more.
        _backend->setResponder("Catalog.Query", [](const FakeBackend::Request &request) {
            return request.elementText("Query") == u"abc" ? _rows({Row{{"Referencia", "A1"}}}) : FakeBackend::drop();
        });
        state.search("abc");
        QTRY_COMPARE_WITH_TIMEOUT(state.results().size(), 1, TestSupport::waitLimitMs);
        state.search("abcd");
        QTRY_VERIFY_WITH_TIMEOUT(!state.error().isEmpty(), TestSupport::waitLimitMs);
        QCOMPARE(state.results().size(), 1);
    }

    // A row without "Activo" counts as active, and the value is read without regard to case or
    // outer blanks. "Codigo" serves where "Referencia" is absent; a row with neither is not
    // offered.
    void offered_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("offered");
        QTest::newRow("no Activo") << Row{{"Referencia", "A1"}} << true;
        QTest::newRow("YES") << Row{{"Referencia", "A1"}, {"Activo", " YES "}} << true;
        QTest::newRow("sim") << Row{{"Codigo", "A1"}, {"Activo", "sim"}} << true;
        QTest::newRow("0") << Row{{"Referencia", "A1"}, {"Activo", "0"}} << false;
        QTest::newRow("false") << Row{{"Referencia", "A1"}, {"Activo", "false"}} << false;
        QTest::newRow("no reference") << Row{{"Descricao", "Sem código"}} << false;
        QTest::newRow("the excluded one") << Row{{"Referencia", "SELF"}} << false;
        QTest::newRow("excluded compared exactly") << Row{{"Referencia", "self"}} << true;
    }
    void offered()
    {
        QFETCH(Row, row);
        QFETCH(bool, offered);
        CatalogArticlePickerState state(_search(), QStringLiteral("SELF"));
        QCOMPARE(state.offered(row), offered);
    }

    // 151 rows are sent, X0 and then R0 to R149. The first hundred are X0 and R0 to R98, hence R98
    // as the last result.
    void atMostHundredShownAndPicked()
    {
        RowList rows;
        for (int i = 0; i < 150; ++i)
            rows << Row{{"Referencia", QStringLiteral("R%1").arg(i)}};
        // With an empty name and no description the row is still offered, under the fallback text
        // checked below.
        rows.insert(0, Row{{"Referencia", "X0"}, {"Nome", ""}});
        _backend->setReply("Catalog.Query", _rows(rows));
        CatalogArticlePicker picker(_search(), std::nullopt);
        picker.show();
        picker.searchField()->setText("art");
        QTRY_COMPARE_WITH_TIMEOUT(picker.resultList()->count(), 100, TestSupport::waitLimitMs);
        QCOMPARE(picker.state()->results().last().value(u"Referencia"), "R98");
        QCOMPARE(picker.resultList()->item(0)->text(), "Artigo sem descrição");
        // The item's rectangle is in viewport coordinates, so the click goes to the viewport and
        // not to the list itself.
        QTest::mouseClick(picker.resultList()->viewport(), Qt::LeftButton, {},
                          picker.resultList()->visualItemRect(picker.resultList()->item(0)).center());
        // Checked before chosen is dereferenced. The one click both picks the row and accepts the
        // dialog.
        QVERIFY(picker.chosen());
        QCOMPARE(picker.chosen()->value(u"Referencia"), "X0");
        QCOMPARE(picker.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestCatalogArticlePicker)
#include "tst_catalog_article_picker.moc"
