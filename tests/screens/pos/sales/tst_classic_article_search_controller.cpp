// The classic article search against the fake back end: what is sent, the
// 100 cap, every failure ending in one message with an empty list, stale
// searches dropped, and the exact code that picks its article at once.
#include "article_search_shop.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/services/transport/pos_error.h"
#include "screens/pos/sales/classic_article_search_controller.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Runs ClassicArticleSearchController without a window, with a new ArticleSearchShop and
// controller for each data row. Searches run to their end through TestSupport::run, after which
// rows, message and busy can be read at once; the staleness test is the exception and overlaps
// two. What was sent is read back from the POS.ReadProduct requests the back end recorded, a list
// that grows over the whole test. Expected messages come from PosText by key or source text, so
// the checks follow its wording.
QString _ui(const char *key, const TextValues &values = {})
{
    return PosText::of().ui(QString::fromLatin1(key), values);
}

// An empty detail gives the bare frame. failuresEndInOneMessage uses that as a prefix, which works
// only while the detail stands at the end of the text.
QString _searchError(const QString &detail)
{
    return _ui("productSearchError", {{QStringLiteral("error"), detail}});
}

// The price is the same for every article, as the tests using these rows look at references and
// counts.
Row _article(const QString &reference, const QString &description)
{
    return Row{{"Referencia", reference}, {"Descricao", description}, {"Preco_Venda", "1.50"}};
}

// Keeps the order of the list, so one comparison checks count, order and identity together.
QStringList _references(const QList<ProdutoPos> &products)
{
    QStringList references;
    for (const ProdutoPos &product : products)
        references << product.Referencia;
    return references;
}

} // namespace

class TestClassicArticleSearchController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        // QFAIL returns from the lambda only: the test is marked as failed, but its body runs on.
        TaskStarter::setEscapeHandler([](const char *what) { QFAIL(what); });
    }

    // A blank query sends nothing, empties the list and asks for a code.
    void blankQueryAsksForACode()
    {
        ArticleSearchShop fixture;
        ClassicArticleSearchController search(fixture.session(), {});
        // Fills the list first; otherwise the empty list checked below would prove nothing.
        QVERIFY(TestSupport::run(search.runSearch(QStringLiteral("caf"))).ok());
        QCOMPARE(search.results().size(), 2);

        QVERIFY(TestSupport::run(search.runSearch(QStringLiteral("   "))).ok());
        // Still the one request of "caf": the blank query added none.
        QCOMPARE(fixture.backend.mobRequests(QStringLiteral("POS.ReadProduct")).size(), 1);
        QVERIFY(search.results().isEmpty());
        QCOMPARE(search.message(), std::optional<QString>(_ui("articleSearchRequired")));
        QVERIFY(!search.busy());
    }

    // The request: the trimmed query and the customer, "0" without one;
    // the rows shown with blanks for "_" and a decimal comma.
    void requestAndRows_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("sentEntity");
        QTest::newRow("no customer") << QString() << QStringLiteral("0");
        // The blanks around the code must be gone in the request: " 42 " is sent as "42".
        QTest::newRow("customer") << QStringLiteral(" 42 ") << QStringLiteral("42");
    }

    void requestAndRows()
    {
        QFETCH(QString, customer);
        QFETCH(QString, sentEntity);
        ArticleSearchShop fixture;
        ClassicArticleSearchController search(fixture.session(), customer);
        QVERIFY(TestSupport::run(search.runSearch(QStringLiteral("  expresso "))).ok());
        // Read from the recorded request, so these checks cover what really went out and not what
        // the controller holds.
        const auto requests = fixture.backend.mobRequests(QStringLiteral("POS.ReadProduct"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.front().elementText(QStringLiteral("Query")), QStringLiteral("expresso"));
        QCOMPARE(requests.front().elementText(QStringLiteral("Entity")), sentEntity);
        QCOMPARE(_references(search.results()), QStringList{QStringLiteral("CAF01")});
        QCOMPARE(ClassicArticleSearchController::titleText(search.results().front()), QStringLiteral("Café expresso"));
        QCOMPARE(ClassicArticleSearchController::priceText(search.results().front()), QStringLiteral("0,80"));
        QCOMPARE(search.message(), std::nullopt);
        QVERIFY(!search.busy());
    }

    // 150 articles give the first 100 in reply order; none says so.
    void hundredAtMostAndNoneFound()
    {
        ArticleSearchShop fixture;
        // References run from R000 to R149, padded to three digits, so the cut after 100 must
        // leave R099 as the last one.
        RowList many;
        for (int i = 0; i < 150; ++i)
            many.append(_article(QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Artigo")));
        // One reply per search, taken in order: "artigo" gets the 150 rows, "nada" gets none.
        fixture.searchReplies = {FakeBackend::ok(FakeBackend::mobRows(many)),
                                 FakeBackend::ok(FakeBackend::mobRows({}))};
        ClassicArticleSearchController search(fixture.session(), {});

        QVERIFY(TestSupport::run(search.runSearch(QStringLiteral("artigo"))).ok());
        QCOMPARE(search.results().size(), ClassicArticleSearchController::maxResults);
        QCOMPARE(search.results().front().Referencia, QStringLiteral("R000"));
        QCOMPARE(search.results().back().Referencia, QStringLiteral("R099"));
        // A list cut at the cap carries no message, so nothing here tells the operator that more
        // articles matched.
        QCOMPARE(search.message(), std::nullopt);

        QVERIFY(TestSupport::run(search.runSearch(QStringLiteral("nada"))).ok());
        QVERIFY(search.results().isEmpty());
        QCOMPARE(search.message(), std::optional<QString>(_ui("noProductsFound")));
    }

    // Every failure empties the list and says why under productSearchError;
    // the search can be run again afterwards.
    void failuresEndInOneMessage_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("detail"); // empty: only the frame is checked
        QTest::newRow("no reply") << FakeBackend::drop() << _ui("serverNoResponse");
        QTest::newRow("blank reply") << FakeBackend::ok("  ") << _ui("serverNoResponse");
        // Cut off inside a tag. The detail depends on the XML parser's wording, so it is left
        // empty and only the frame is compared.
        QTest::newRow("not XML") << FakeBackend::ok(FakeBackend::mobResult(QStringLiteral("<NewDataSet><Table><Ref")))
                                 << QString();
        // The user gets the general SOAP text; the server's own "Erro interno" is not part of the
        // expected message.
        QTest::newRow("fault") << FakeBackend::status(500, FakeBackend::fault(QStringLiteral("Erro interno")))
                               << PosText::of().message(QStringLiteral("O servidor devolveu um erro SOAP."));
        QTest::newRow("expired session") << FakeBackend::sessionExpired()
                                         << PosText::of().message(PosError::sessionMessage());
    }

    void failuresEndInOneMessage()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, detail);
        ArticleSearchShop fixture;
        ClassicArticleSearchController search(fixture.session(), {});
        // Two rows are on show before the failure, so an empty list afterwards means that the
        // failure cleared them.
        QVERIFY(TestSupport::run(search.runSearch(QStringLiteral("caf"))).ok());
        QCOMPARE(search.results().size(), 2);

        // A search whose connection closed unanswered goes once more on a
        // fresh one: the repeat gets no answer either.
        const bool dropped = reply.mode == FakeBackend::Reply::Mode::Drop;
        fixture.searchReplies.append(reply);
        if (dropped)
            fixture.searchReplies.append(reply);
        // Requests pile up in the record, so the earlier count is subtracted below. The limit is
        // two for a dropped connection and one for any other reply.
        const qsizetype sent = fixture.backend.mobRequests(QStringLiteral("POS.ReadProduct")).size();
        const auto outcome = TestSupport::run(search.runSearch(QStringLiteral("pastel")));
        // A failed search still ends normally: the error goes into the message and does not leave
        // the task.
        QVERIFY(outcome.ok());
        QVERIFY(fixture.backend.mobRequests(QStringLiteral("POS.ReadProduct")).size() - sent <= (dropped ? 2 : 1));
        // Removes a scripted reply that was not used up, so that the search at the end gets the
        // shop's own answer.
        fixture.searchReplies.clear();
        QVERIFY(search.results().isEmpty());
        QVERIFY(!search.busy());
        const QString message = search.message().value_or(QString());
        if (detail.isEmpty()) {
            // With no exact detail to compare, the message must begin with the frame and be longer
            // than it, so some reason is given.
            QVERIFY2(message.startsWith(_searchError({})), qPrintable(message));
            QVERIFY(message.size() > _searchError({}).size());
        } else {
            QCOMPARE(message, _searchError(detail));
        }

        QVERIFY(TestSupport::run(search.runSearch(QStringLiteral("pastel"))).ok());
        QCOMPARE(_references(search.results()), QStringList{QStringLiteral("PAS01")});
        QCOMPARE(search.message(), std::nullopt);
    }

    // Two searches one after the other: whichever answers first, only the
    // second one's outcome is ever shown, and busy holds until it ends.
    void onlyTheNewestSearchCounts_data()
    {
        QTest::addColumn<int>("firstDelayMs");
        QTest::addColumn<int>("secondDelayMs");
        // The second search ends after about 20 ms and the first one's answer comes some 380 ms
        // later, when its rows must no longer replace the list.
        QTest::newRow("first answers last") << 400 << 20;
        // The first answer comes while the second search is still running; it must neither show
        // its rows nor end busy.
        QTest::newRow("first answers first") << 20 << 400;
    }

    void onlyTheNewestSearchCounts()
    {
        QFETCH(int, firstDelayMs);
        QFETCH(int, secondDelayMs);
        ArticleSearchShop fixture;
        // The delay is chosen by the query and not by order of arrival, so it stays with its
        // search however the two requests reach the back end.
        fixture.backend.setMobResponder(QStringLiteral("POS.ReadProduct"), [&](const FakeBackend::Request &request) {
            FakeBackend::Reply reply = ArticleSearchShop::answerSearch(request);
            reply.delayMs = request.elementText(QStringLiteral("Query")) == u"caf" ? firstDelayMs : secondDelayMs;
            return reply;
        });
        ClassicArticleSearchController search(fixture.session(), {});
        QList<std::pair<bool, QStringList>> seen; // busy and rows at each change
        // Records every change, because a stale result shown for a moment would not be seen in the
        // final state.
        connect(&search, &ClassicArticleSearchController::changed, this, [&] {
            seen.append({search.busy(), _references(search.results())});
        });

        bool firstDone = false;
        // Started without waiting, so that the next search begins while this one is still open.
        // Busy must already hold when start returns.
        TaskStarter::start(this, search.runSearch(QStringLiteral("caf")), [&] { firstDone = true; });
        QVERIFY(search.busy());
        QVERIFY(TestSupport::run(search.runSearch(QStringLiteral("nata"))).ok());
        // In the 400/20 row the first search is still open here. Without this wait the checks
        // would run before its late answer could do harm.
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, TestSupport::waitLimitMs);

        // Both searches are counted, the superseded one too.
        QCOMPARE(search.requestNumber(), 2);
        QCOMPARE(_references(search.results()), QStringList{QStringLiteral("PAS01")});
        QVERIFY(!search.busy());
        // Busy at both starts, then the second one's outcome, once.
        QCOMPARE(seen.size(), 3);
        QVERIFY(seen[0].first && seen[1].first);
        // The superseded search adds no entry of its own, neither its rows nor a change of busy.
        QCOMPARE(seen[2], (std::pair<bool, QStringList>{false, {QStringLiteral("PAS01")}}));
    }

    // A search never chooses by itself, not even a code that names one
    // article exactly: the operator taps the row.
    void onlyATapChooses_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("barcode") << "5607731001204";
        QTest::newRow("barcode with blanks") << " 5607731000207 ";
        QTest::newRow("reference") << "CAF01";
        QTest::newRow("several articles") << "CAF";
    }

    void onlyATapChooses()
    {
        QFETCH(QString, query);
        ArticleSearchShop fixture;
        ClassicArticleSearchController search(fixture.session(), {});
        // Attached before the search runs, so a choice made during it would be counted.
        QSignalSpy chosen(&search, &ClassicArticleSearchController::chosen);
        QVERIFY(TestSupport::run(search.runSearch(query)).ok());
        QVERIFY(!search.results().isEmpty());
        QCOMPARE(chosen.size(), 0);

        search.choose(0);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.last().front().value<ProdutoPos>(), search.results().front());
        // The index just past the last row: with one result this is choose(1). It is ignored, and
        // the count stays at 1.
        search.choose(search.results().size());
        QCOMPARE(chosen.size(), 1);
    }
};

// Runs with a QCoreApplication only, so no widget can be created in these tests.
QTEST_GUILESS_MAIN(TestClassicArticleSearchController)
#include "tst_classic_article_search_controller.moc"
