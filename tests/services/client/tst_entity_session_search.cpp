// The per-sign-in entity cache and the minimum server search.
#include "task_runner.h"

#include "services/client/entity_session_search.h"
#include "support/format_exception.h"

#include <QCoroTimer>
#include <QTest>

using namespace std::chrono_literals;
using TestSupport::run;

namespace {

// Row i gets code Ei, name "Cliente i" and tax number 500100200 + i, so row 3 is E3 with
// 500100203. The expected match counts below depend on these digits.
RowList _entities(int count)
{
    RowList rows;
    for (int i = 0; i < count; ++i) {
        rows.append(Row{{QStringLiteral("Entidade"), QStringLiteral("E%1").arg(i)},
                        {QStringLiteral("Nome"), QStringLiteral("Cliente %1").arg(i)},
                        {QStringLiteral("Contribuinte"), QString::number(500100200 + i)}});
    }
    return rows;
}

// Loaders that count their calls and can wait or fail.
struct ListServer {
    RowList initial;
    RowList found;
    int loads = 0;
    int searches = 0;
    QStringList queries;
    std::chrono::milliseconds delay{0};
    bool failLoad = false;

    // The lambda reads delay, failLoad and initial when it is called, not when it is made, so a
    // test can change them between searches. The ListServer must outlive the loaders it hands out.
    EntitySessionSearch::InitialLoader loader()
    {
        return [this] { return _load(this, delay, failLoad, initial); };
    }
    EntitySessionSearch::ServerSearch search()
    {
        // Counts and records the query as soon as the search is called, so searches shows whether
        // the server was asked at all.
        return [this](QString q) {
            ++searches;
            queries << q;
            return _found(found);
        };
    }
    // A static coroutine with its values passed as parameters: they are copied into the coroutine
    // frame and stay valid while it waits, even if the lambda that started it is gone.
    static QCoro::Task<RowList> _load(ListServer *server, std::chrono::milliseconds delay, bool fail, RowList rows)
    {
        ++server->loads;
        if (delay.count())
            co_await QCoro::sleepFor(delay);
        // The failure comes after the delay, which lets a test finish a newer load first.
        if (fail)
            throw std::runtime_error("load failed");
        co_return rows;
    }
    static QCoro::Task<RowList> _found(RowList rows) { co_return rows; }
};

const QString _key = QStringLiteral("key");

} // namespace

// Drives the cache with loaders that count their calls. The counts matter as much as the rows:
// they show whether an answer came from the kept list, a new load or a server search. A test makes
// its own cache, so nothing carries over.
class TestEntitySessionSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void minimumSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enough");
        // The rows below put the minimum at three letters or digits. Spaces and punctuation do not
        // count, so " 1 2 " has two and fails while "a-b-c" has three and passes.
        QTest::newRow("two letters") << "ab" << false;
        QTest::newRow("two digits with spaces") << " 1 2 " << false;
        QTest::newRow("letters between hyphens") << "a-b-c" << true;
        QTest::newRow("accented letters") << "ção" << true;
        QTest::newRow("non-Latin letters") << "Ωμέ" << true;
        // Each of these letters takes two UTF-16 units, and half a pair is not a letter. Counting
        // has to go by code point to find three.
        QTest::newRow("letters outside the basic plane") << "𝐀𝐁𝐂" << true;
        QTest::newRow("letter, digit, letter") << "a1b" << true;
        QTest::newRow("punctuation") << "...!?" << false;
    }

    void minimumSearch()
    {
        QFETCH(QString, text);
        QFETCH(bool, enough);
        QCOMPARE(hasMinimumEntitySearch(text), enough);
    }

    void completeListIsFilteredLocally()
    {
        EntitySessionSearch cache;
        // Fifty rows is the largest list that still counts as complete;
        // incompleteListAsksTheServer covers one more.
        ListServer server{_entities(50)};
        auto all = run(cache.search(_key, server.loader(), QString(), false, server.search()));
        QVERIFY(all.ok());
        QCOMPARE(all.value->rows.size(), 50);
        QVERIFY(!all.value->mayBeIncomplete);

        auto one = run(cache.search(_key, server.loader(), QStringLiteral("4"), false, server.search()));
        QVERIFY(one.ok());
        QVERIFY(!one.value->mayBeIncomplete);
        QCOMPARE(one.value->rows.size(), 14); // E4, E14 ..., E40-E49 and tax numbers ending in 4
        // Both searches were served by one load, and the filter ran without asking the server.
        QCOMPARE(server.loads, 1);
        QCOMPARE(server.searches, 0);
    }

    void localFilterMatchesNamesAndTaxNumbers_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("upper-case surname") << "SILVA" << QStringList{"1"};
        // The digits sit in the middle of 198765431, so the match may start anywhere, not just at
        // the beginning.
        QTest::newRow("part of a tax number") << "9876" << QStringList{"1"};
        QTest::newRow("part of a NIF") << "B-12" << QStringList{"2"};
        QTest::newRow("code") << "  2 " << QStringList{"2"};
        // If the percent sign were a wildcard, this would find names containing an "a". Taken
        // literally, it matches nothing.
        QTest::newRow("percent then letter is ordinary") << "%a" << QStringList{};
    }

    void localFilterMatchesNamesAndTaxNumbers()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, codes);
        EntitySessionSearch cache;
        // The second row uses Codigo and NIF in place of Entidade and Contribuinte, so the filter
        // has to know both pairs of field names.
        ListServer server{{Row{{"Entidade", "1"}, {"Nome", "Ana Silva Santos"}, {"Contribuinte", "198765431"}},
                           Row{{"Codigo", "2"}, {"Nome", "Bruno"}, {"NIF", "ESB-1234"}}}};
        auto outcome = run(cache.search(_key, server.loader(), query, false, server.search()));
        QVERIFY(outcome.ok());
        QStringList got;
        for (const Row &row : outcome.value->rows)
            got << row.firstPresent({u"Entidade", u"Codigo"});
        QCOMPARE(got, codes);
    }

    void incompleteListAsksTheServer()
    {
        EntitySessionSearch cache;
        // The 51st row is the sign that more exist: it is not shown, but it marks the list as
        // incomplete. The 60 found rows test the same limit of 50 on a server answer.
        ListServer server{_entities(51), _entities(60)};
        auto all = run(cache.search(_key, server.loader(), QString(), false, server.search()));
        QCOMPARE(all.value->rows.size(), 50);
        QVERIFY(all.value->mayBeIncomplete);

        // Two letters are below the minimum, so the server is not asked. The empty result is still
        // marked incomplete, because a match may exist outside the loaded rows.
        auto tooShort = run(cache.search(_key, server.loader(), QStringLiteral("ab"), false, server.search()));
        QVERIFY(tooShort.value->rows.isEmpty());
        QVERIFY(tooShort.value->mayBeIncomplete);
        QCOMPARE(server.searches, 0);

        auto typed = run(cache.search(_key, server.loader(), QStringLiteral(" abc "), false, server.search()));
        QCOMPARE(typed.value->rows.size(), 50);
        QVERIFY(typed.value->mayBeIncomplete);
        // The query is trimmed before it is sent.
        QCOMPARE(server.queries, QStringList{"abc"});
        QCOMPARE(server.loads, 1);
    }

    void badInitialListsAreDroppedAndLoadedAgain_data()
    {
        QTest::addColumn<RowList>("rows");
        // One blank code among good rows is enough to reject the whole list; the bad row is not
        // just skipped.
        RowList blank = _entities(3);
        blank[1].insert(QStringLiteral("Entidade"), QStringLiteral("  "));
        // 51 rows are accepted as an incomplete list, so 52 is the first count that is refused.
        QTest::newRow("52 rows") << _entities(52);
        QTest::newRow("blank code") << blank;
        QTest::newRow("no code at all") << RowList{Row{{"Nome", "Sem código"}}};
    }

    void badInitialListsAreDroppedAndLoadedAgain()
    {
        QFETCH(RowList, rows);
        EntitySessionSearch cache;
        ListServer server{rows};
        auto outcome = run(cache.search(_key, server.loader(), QString(), false, server.search()));
        const auto error = outcome.errorAs<FormatException>();
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("Invalid entity initial list"));
        // The same cache and key now get a good list. The second load shows that the rejected one
        // was not kept, which would otherwise block the key until a clear.
        server.initial = _entities(2);
        QVERIFY(run(cache.search(_key, server.loader(), QString(), false, server.search())).ok());
        QCOMPARE(server.loads, 2);
    }

    void percentAloneIsRefused()
    {
        EntitySessionSearch cache;
        ListServer server{_entities(5)};
        // After trimming, the query is a lone percent sign, which is an error, unlike "%a", which
        // is searched as ordinary text.
        auto outcome = run(cache.search(_key, server.loader(), QStringLiteral(" % "), false, server.search()));
        const auto error = outcome.errorAs<FormatException>();
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("Invalid entity search filter"));
        QVERIFY(run(cache.search(_key, server.loader(), QString(), false, server.search())).ok());
        QCOMPARE(server.loads, 1); // the cached list stayed
    }

    void reloadAndClearLoadAgain()
    {
        EntitySessionSearch cache;
        ListServer server{_entities(5)};
        QVERIFY(run(cache.search(_key, server.loader(), QString(), false, server.search())).ok());
        // The fourth argument forces a new load although the list for this key is already there.
        QVERIFY(run(cache.search(_key, server.loader(), QString(), true, server.search())).ok());
        QCOMPARE(server.loads, 2);
        cache.clear();
        QVERIFY(run(cache.search(_key, server.loader(), QString(), false, server.search())).ok());
        QCOMPARE(server.loads, 3);
        // The list belongs to its key, so another key cannot be given the rows of the first.
        QVERIFY(run(cache.search(QStringLiteral("other"), server.loader(), QString(), false, server.search())).ok());
        QCOMPARE(server.loads, 4);
    }

    void resultsCannotChangeTheCache()
    {
        EntitySessionSearch cache;
        ListServer server{_entities(3)};
        auto first = run(cache.search(_key, server.loader(), QString(), false, server.search()));
        // Changes a row and then empties the list, so both the rows and the list that holds them
        // must be separate from the cached ones.
        first.value->rows[0].insert(QStringLiteral("Nome"), QStringLiteral("changed"));
        first.value->rows.clear();
        auto second = run(cache.search(_key, server.loader(), QString(), false, server.search()));
        QCOMPARE(second.value->rows.size(), 3);
        QCOMPARE(second.value->rows[0].value(u"Nome"), QStringLiteral("Cliente 0"));
    }

    void concurrentSearchesShareOneLoad()
    {
        EntitySessionSearch cache;
        ListServer server{_entities(4)};
        // Keeps the first load running while the second search starts; without a delay the list
        // would already be cached by then.
        server.delay = 50ms;
        // Captures nothing and takes pointers, so no state is tied to the lambda object while the
        // coroutine waits.
        auto both = [](EntitySessionSearch *cache, ListServer *server) -> QCoro::Task<int> {
            // A QCoro task starts when it is called, so both searches are under way before the
            // first co_await. Awaiting them one by one would test the cache, not the shared load.
            auto a = cache->search(_key, server->loader(), QString(), false, server->search());
            auto b = cache->search(_key, server->loader(), QStringLiteral("e3"), false, server->search());
            const EntitySearchResult first = co_await a;
            const EntitySearchResult second = co_await b;
            co_return int(first.rows.size() + second.rows.size());
        };
        auto outcome = run(both(&cache, &server));
        QVERIFY(outcome.ok());
        // Four rows from the empty query plus one for "e3", which matches E3 with case ignored.
        QCOMPARE(*outcome.value, 5);
        QCOMPARE(server.loads, 1);
    }

    void failedLoadLeavesANewerReloadInPlace()
    {
        EntitySessionSearch cache;
        ListServer failing{_entities(2)};
        // The older load fails 100 ms after it starts, well after the newer one, which has no
        // delay, has filled the cache.
        failing.delay = 100ms;
        failing.failLoad = true;
        ListServer working{_entities(3)};
        auto race = [](EntitySessionSearch *cache, ListServer *failing, ListServer *working) -> QCoro::Task<bool> {
            auto older = cache->initialize(_key, failing->loader(), false);
            // Same key with a forced reload, so this load takes the place of the one still
            // waiting.
            auto newer = cache->initialize(_key, working->loader(), true);
            const EntityInitialList list = co_await newer;
            bool olderFailed = false;
            // The failure must still reach the caller that started the older load. It is caught
            // here so that race can return both results.
            try {
                co_await older;
            } catch (const std::runtime_error &) {
                olderFailed = true;
            }
            co_return olderFailed &&list.count() == 3;
        };
        auto outcome = run(race(&cache, &failing, &working));
        QVERIFY(outcome.ok());
        QVERIFY(*outcome.value);
        auto after = run(cache.search(_key, working.loader(), QString(), false, working.search()));
        QCOMPARE(after.value->rows.size(), 3);
        // The last search used the newer list. If the late failure had cleared the entry for the
        // key, working would have been loaded twice.
        QCOMPARE(working.loads, 1);
    }
};

// The application object provides the event loop that the delay timers need to resume the waiting
// loads.
QTEST_GUILESS_MAIN(TestEntitySessionSearch)
#include "tst_entity_session_search.moc"
