// Ten characters typed quickly into a search field while the server takes
// longer over each search than the pause between two keys, on both roads:
// the back office's list (its search pause shortened below the typing
// pace, as a slow typist meets it) and the point of sale's customer search
// (each character searched at once). Each search a newer one replaced is
// stopped, so of the ten sent only the last one's reply is read.
//
// The verdicts: the replies read per round of ten characters (the server's
// answers that their client was still there to take), min / median / max
// over the rounds (goal: one); and for information the time from the last
// key to its rows shown, paired with one search alone.
#include "paired.h"
#include "server_thread.h"

#include "platform/tls_trust.h"
#include "pos/models/global_data.h"
#include "platform/preference_store.h"
#include "screens/pos/customers/pos_entity_search_controller.h"
#include "screens/workspace/workspace_controller.h"
#include "services/workspace/workspace_modules.h"
#include "services/client/brevant_service.h"
#include "texts/pos_locale_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int _characters = 10;
constexpr int _rounds = 15;
constexpr int _replyDelayMs = 150; // the server's time over one search
constexpr int _keyGapMs = 40; // between two keys
const QString _typed = QStringLiteral("abcdefghij");

const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                              QStringLiteral("Loja"), QStringLiteral("ana")};

template<typename Condition> bool _until(Condition condition, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

void _pause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

// One road: types into its field, tells when the rows of the text are shown.
struct Road {
    const char *name;
    std::function<void(const QString &text)> type;
    std::function<bool()> settled;
};

struct Round {
    int sent = 0;
    int read = 0;
    double lastKeyToRowsMs = 0;
};

// Ten characters, one by one; then the replies the server still wrote.
Round _typeTen(BenchServerThread &server, const Road &road, int round)
{
    const int sentBefore = server.received();
    const int abandonedBefore = server.abandoned();
    const QString prefix = QString::number(round);
    QElapsedTimer clock;
    for (int i = 1; i <= _characters; ++i) {
        road.type(prefix + _typed.left(i));
        clock.start();
        if (i < _characters)
            _pause(_keyGapMs);
    }
    Round out;
    if (!_until(road.settled))
        Paired::failed() = true;
    out.lastKeyToRowsMs = clock.nsecsElapsed() / 1e6;
    // Every search sent is either answered or left by its client; the
    // server may hear of a leaving client a moment after.
    out.sent = server.received() - sentBefore;
    _until([&] { return server.received() - sentBefore - (server.abandoned() - abandonedBefore) <= 1; }, 1000);
    _pause(_replyDelayMs + 50); // an answer still to be written would be written by now
    out.read = out.sent - (server.abandoned() - abandonedBefore);
    return out;
}

void _verdict(BenchServerThread &server, const Road &road)
{
    std::vector<double> read;
    std::vector<double> sent;
    std::vector<double> ratios;
    Paired::failed() = false;
    for (int round = 0; round < _rounds; ++round) {
        const Round typed = _typeTen(server, road, round);
        read.push_back(typed.read);
        sent.push_back(typed.sent);
        // The floor: one search of a text of the same length, alone.
        QElapsedTimer clock;
        clock.start();
        road.type(QStringLiteral("z%1").arg(round) + _typed.left(_characters - 1));
        if (!_until(road.settled))
            Paired::failed() = true;
        ratios.push_back(typed.lastKeyToRowsMs / (clock.nsecsElapsed() / 1e6));
    }
    const Paired::Spread spread = Paired::spread(read);
    std::printf("READS   %-44s %2d rounds of %d characters, searches that reached the server median %.0f: replies read min %.0f "
                "median %.0f max %.0f (goal: 1) %s%s  [load %s]\n",
                road.name, _rounds, _characters, Paired::spread(sent).median, spread.min, spread.median, spread.max,
                Paired::failed()      ? "FAILED"
                    : spread.median <= 1 ? "met"
                                         : "OVER",
                Paired::failed() || spread.median <= 1 ? ""
                                                       : qPrintable(QStringLiteral(" by %1").arg(spread.median - 1)),
                qPrintable(Paired::load()));
    Paired::report((QByteArray(road.name) + " last key to rows / one search").constData(), ratios, 0, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
    PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
    // Every search is answered after a while, with one row.
    BenchServerThread server(FakeBackend::rows({Row{{QStringLiteral("Documento"), QStringLiteral("1")}}}),
                             BenchServerThread::Transport::TrustedHttps, {}, [](FakeBackend &backend) {
                                 FakeBackend::Reply slow = FakeBackend::ok(
                                     FakeBackend::rows({Row{{QStringLiteral("Entidade"), QStringLiteral("7")},
                                                            {QStringLiteral("Nome"), QStringLiteral("Ana")}}}));
                                 slow.delayMs = _replyDelayMs;
                                 backend.setDefaultReply(slow);
                             });
    if (!TlsTrust::addCertificateAuthorities(FakeBackend::trustedAuthority())) {
        std::fprintf(stderr, "the fake back end's authority cannot be trusted\n");
        return 1;
    }

    // The back office: the deliveries list, searched on each pause.
    auto service = BrevantService::create({.api = server.url().toString()});
    WorkspaceController workspace(service, _session);
    workspace.setSearchDelay(std::chrono::milliseconds(_keyGapMs / 2));
    workspace.selectModule(WorkspaceModules::deliveries);
    _until([&] { return !workspace.loading(); });
    const Road backOffice{
        "back office list search",
        [&workspace](const QString &text) { workspace.setSearchText(text); },
        [&workspace] { return !workspace.searchPending() && !workspace.loading() && !workspace.rows().isEmpty(); },
    };

    // The point of sale: the customer search, each character searched.
    const GlobalData session({.empresa = QStringLiteral("1"),
                              .sessao = _session.sessao,
                              .pais = QStringLiteral("PT"),
                              .apiUrl = server.url().toString()});
    PosEntitySearchController customers(session);
    const Road pointOfSale{
        "point of sale customer search",
        [&customers](const QString &text) {
            customers.setSearchText(text);
            customers.runSearchNow();
        },
        [&customers] { return !customers.busy() && !customers.rows().isEmpty(); },
    };

    _verdict(server, backOffice);
    _verdict(server, pointOfSale);
    return 0;
}
