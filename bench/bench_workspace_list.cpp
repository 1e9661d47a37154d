// A workspace list of 100,000 documents, in the real workspace screen
// (offscreen) over the real client:
// - memory: resident size of the whole process before and after the list is
//   loaded and shown, and its peak (goal: under 150 MB with the rows shown,
//   peak included);
// - a keystroke in the search field with the list shown, up to the frame it
//   asks for (goal: within one 16 ms frame). The debounced reload it starts
//   is held back, so only the keystroke itself is timed.
// The fake back end runs in a process of its own (this program again, with
// --serve), so neither its memory nor its work is counted here.
//
// The verdicts: memory after each of several loads of the list, and 41
// single keystrokes (typed and erased in turn), each printed as min /
// median / max against its goal; --paired-only skips the Google Benchmark
// runs before them.
#include "fake_backend.h"
#include "paired.h"

#include "platform/heap_settings.h"
#include "platform/tls_trust.h"
#include "screens/workspace/workspace_controller.h"
#include "services/workspace/workspace_modules.h"
#include "screens/window/workspace_screen.h"
#include "screens/workspace/workspace_table.h"
#include "services/client/brevant_service.h"
#include "texts/pos_locale_controller.h"
#include "offscreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int _rowCount = 100000;
constexpr double _frameMs = 16.0;

const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                              QStringLiteral("Loja"), QStringLiteral("ana")};

// A document row as the documents module lists it: 14 fields.
Row _document(int i)
{
    const QString number = QString::number(i + 1);
    return Row{
        {QStringLiteral("Documento"), QStringLiteral("FT A/") + number},
        {QStringLiteral("Numero"), number},
        {QStringLiteral("Tipo"), QStringLiteral("FT")},
        {QStringLiteral("Tipo_Documento"), QStringLiteral("FT")},
        {QStringLiteral("Serie"), QStringLiteral("A")},
        {QStringLiteral("Data"),
         QStringLiteral("2026-%1-%2")
             .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
             .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))},
        {QStringLiteral("Vencimento"), QStringLiteral("2027-01-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))},
        {QStringLiteral("Entidade"), QStringLiteral("C%1").arg(i % 5000, 6, 10, QLatin1Char('0'))},
        {QStringLiteral("Nome"), QStringLiteral("Cliente número %1, Lda.").arg(i % 5000)},
        {QStringLiteral("Descricao"), QStringLiteral("Fatura")},
        {QStringLiteral("Moeda"), QStringLiteral("EUR")},
        {QStringLiteral("Imposto"), QStringLiteral("%1.%2").arg(i % 400).arg(i % 100, 2, 10, QLatin1Char('0'))},
        {QStringLiteral("Valor_Total"), QStringLiteral("%1.%2").arg(i % 2000).arg(i % 100, 2, 10, QLatin1Char('0'))},
        {QStringLiteral("Estado"), i % 7 ? QStringLiteral("Emitido") : QStringLiteral("Anulado")},
    };
}

// The server side: answers the document list with every row, anything
// else with no rows, until its parent goes away.
int _serve()
{
    RowList rows;
    rows.reserve(_rowCount);
    for (int i = 0; i < _rowCount; ++i)
        rows.append(_document(i));
    rows.first().insert(QStringLiteral("Total"), QString::number(_rowCount));
    FakeBackend backend;
    if (!backend.listenTrusted())
        return 1;
    backend.setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
    backend.setReply(QStringLiteral("Document.Query"), FakeBackend::ok(FakeBackend::rows(rows)));
    rows.clear();
    QObject::connect(&backend, &FakeBackend::requestReceived, &backend, [&backend] { backend.clearRequests(); });
    // The client speaks https only: it is told which authority to trust.
    std::printf("%d %s\n", int(backend.url().port()), qPrintable(FakeBackend::trustedAuthority()));
    std::fflush(stdout);
    const pid_t parent = getppid();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [parent] {
        if (getppid() != parent)
            QCoreApplication::quit();
    });
    watch.start(500);
    return QCoreApplication::exec();
}

// Resident and peak resident size of this process, in MB.
double _statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

template<typename Condition> bool _until(Condition condition, int timeoutMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The workspace on the documents module with every row shown.
class Workspace {
public:
    explicit Workspace(QUrl url)
    {
        // Peak and resident size are read per load: the first load below
        // is one of them.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        auto service = BrevantService::create({.api = url.toString()});
        screen = std::make_unique<WorkspaceScreen>(service, _session,
                                                   [] { return new QLabel(QStringLiteral("Loja")); });
        // The reload a keystroke asks for is not part of the keystroke.
        screen->controller()->setSearchDelay(std::chrono::hours(1));
        screen->resize(1280, 800);
        screen->show();
        _until([this] { return !screen->controller()->loading(); });
        residentBefore = _statusMb("VmRSS:");
        loaded = load();
        search = screen->findChild<QLineEdit *>(QStringLiteral("search"));
    }

    // The documents module entered again, up to every row shown.
    bool load()
    {
        screen->select(WorkspaceModules::Index::home);
        _until([this] { return !screen->controller()->loading(); });
        screen->select(WorkspaceModules::Index::documents);
        const bool shown = _until([this] {
            auto *table = screen->findChild<WorkspaceTable *>(QStringLiteral("module-table"));
            return !screen->controller()->loading() && table && table->isVisible() && table->rows().size() == _rowCount;
        });
        QCoreApplication::processEvents();
        return shown;
    }

    std::unique_ptr<WorkspaceScreen> screen;
    QLineEdit *search = nullptr;
    bool loaded = false;
    double residentBefore = 0;
};

std::unique_ptr<Workspace> _workspace;

void _press(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// First, so that the peak is the list's and not an earlier benchmark's.
void Memory(benchmark::State &state)
{
    if (!_workspace->loaded) {
        state.SkipWithError("the list did not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(_statusMb("VmRSS:"));
    const double resident = _statusMb("VmRSS:");
    const double peak = _statusMb("VmHWM:");
    state.counters["before_MB"] = _workspace->residentBefore;
    state.counters["resident_MB"] = resident;
    state.counters["peak_MB"] = peak;
    state.counters["bytes_per_row"] = (resident - _workspace->residentBefore) * 1024 * 1024 / _rowCount;
    std::printf("100,000 rows shown: resident %.1f MB (%.1f MB before loading), peak %.1f MB (goal: under 150 MB) %s\n",
                resident, _workspace->residentBefore, peak, peak < 150 && resident < 150 ? "ok" : "OVER");
}

// One character typed, then erased, each up to its frame.
void Keystroke(benchmark::State &state)
{
    if (!_workspace->loaded || !_workspace->search) {
        state.SkipWithError("the list did not load");
        return;
    }
    QLineEdit *search = _workspace->search;
    search->setFocus();
    QElapsedTimer clock;
    double worstMs = 0;
    bool type = true;
    for (auto _ : state) {
        clock.start();
        if (type)
            _press(search, Qt::Key_A, QStringLiteral("a"));
        else
            _press(search, Qt::Key_Backspace, QString());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const double ms = clock.nsecsElapsed() / 1e6;
        worstMs = qMax(worstMs, ms);
        state.SetIterationTime(ms / 1000);
        type = !type;
    }
    state.counters["worst_ms"] = worstMs;
}

// Memory after each of five loads, then single keystrokes.
void _verdicts()
{
    if (!_workspace->loaded || !_workspace->search) {
        std::printf("VERDICT the list did not load\n");
        return;
    }
    std::vector<double> resident;
    for (int i = 0; i < 5; ++i) {
        if (i > 0 && !_workspace->load())
            break;
        resident.push_back(_statusMb("VmRSS:"));
    }
    const Paired::Spread memory = Paired::spread(resident);
    const double peak = _statusMb("VmHWM:");
    std::printf("MEMORY  %zu loads of 100,000 rows: resident min %.1f MB median %.1f MB max %.1f MB, peak %.1f MB "
                "(%.1f MB before the first; goal: under 150 MB, peak included) %s  [load %s]\n",
                resident.size(), memory.min, memory.median, memory.max, peak, _workspace->residentBefore,
                peak < 150 && memory.max < 150 ? "ok" : "OVER", qPrintable(Paired::load()));

    QLineEdit *search = _workspace->search;
    search->setFocus();
    bool type = true;
    Paired::perCall(
        "Keystroke/100000 rows shown, up to its frame",
        [search, &type] {
            if (type)
                _press(search, Qt::Key_A, QStringLiteral("a"));
            else
                _press(search, Qt::Key_Backspace, QString());
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            type = !type;
        },
        _frameMs / 1000, Paired::Clock::wall, 41, 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    // As the program itself does at start.
    HeapSettings::apply();
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--serve") == 0) {
            QCoreApplication app(argc, argv);
            return _serve();
        }
    }
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    benchmark::Initialize(&argc, argv);

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(120000)) {
        std::fprintf(stderr, "the fake back end did not start\n");
        return 1;
    }
    const QByteArray started = server.readLine().trimmed();
    const qsizetype space = started.indexOf(' ');
    const int port = started.left(space).toInt();
    if (space < 0 || !TlsTrust::addCertificateAuthorities(QString::fromLocal8Bit(started.mid(space + 1)))) {
        std::fprintf(stderr, "the fake back end's authority cannot be trusted\n");
        return 1;
    }
    _workspace = std::make_unique<Workspace>(QUrl(QStringLiteral("https://127.0.0.1:%1/service.asmx").arg(port)));

    benchmark::RegisterBenchmark("Memory/100000Rows", Memory)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Keystroke/100000Rows", Keystroke)
        ->UseManualTime()
        ->Iterations(40)
        ->Repetitions(5)
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); })
        ->Unit(benchmark::kMillisecond);
    if (options.detailed)
        benchmark::RunSpecifiedBenchmarks();
    if (options.paired)
        _verdicts();
    benchmark::Shutdown();
    _workspace.reset();
    server.kill();
    server.waitForFinished();
    return 0;
}
