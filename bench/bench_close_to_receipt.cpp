// The point of sale's close on the demo shop (the one `run.sh --demo`
// serves, from a process of its own), in a 1366 x 768 window: from the tap
// on "Inserir/Fechar" on the payment page to the receipt preview painted,
// against its floor, pair by pair (A B A B, median of the pairs' ratios, min
// and max beside it, and the median times of both sides):
// - the close: the payment page's finish, the ticket read again and
//   compared, the payments written, the close recorded and sent, the table
//   read until the ticket has left it, the document's fiscal data and VAT
//   summary read, the receipt built, the pending record forgotten and the
//   preview shown;
// - the floor: the same requests as bare posts on the same transport (a
//   connection each, opened ahead) with each reply walked once, and the one
//   pause the close must make before it reads the table again (350 ms):
//   the ticket read (table, ticket), the payments cleared and added, the
//   close, the table read after it (table, open tables, table lines), the
//   document read and its VAT summary (goal: within 1.25x).
// Each side sells the same three lines by tapping the sales screen first,
// and the close opens its payment page, untimed (the median set-up is
// printed, with the point of sale's start). The event loop runs between
// the steps, never a polling wait's sleep. The secure store is the
// in-memory one; BREVANT_BENCH_KEYRING=1 uses the desktop's Secret Service
// (run it inside a session with one), as the program does.
#include "demo_data_file.h"
#include "demo_shop_install.h"
#include "fake_backend.h"
#include "offscreen.h"
#include "paired.h"
#include "server_process.h"

#include "bare_xml.h"
#include "platform/http_client.h"
#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "pos/models/global_data.h"
#include "pos/services/close/pos_close_journal.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/transport/pos_service_envelope.h"
#include "screens/pos/host/classic_pos_host.h"
#include "screens/pos/payment/classic_payment_controller.h"
#include "screens/pos/payment/classic_payment_document.h"
#include "screens/pos/payment/classic_payment_screen.h"
#include "screens/pos/preview/pos_invoice_paper.h"
#include "screens/pos/preview/pos_invoice_preview_screen.h"
#include "screens/pos/sales/classic_grids.h"
#include "screens/pos/sales/classic_pos_screen.h"
#include "screens/pos/sales/classic_workspace.h"
#include "screens/pos/shared/classic_button.h"
#include "support/money_text.h"
#include "texts/pos_text.h"
#include "widgets/page_stack.h"

#include <QApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int _pairs = 15;
constexpr auto _confirmationPause = std::chrono::milliseconds(350);
constexpr int _waitLimitMs = 30000;

QJsonObject _demoFile(const char *name)
{
    QString error;
    const QJsonObject data = readDemoDataFile(QStringLiteral(BREVANT_DEMO_DATA_DIR "/") + QLatin1String(name), &error);
    if (!error.isEmpty())
        qFatal("demo data not found: %s", qPrintable(error));
    return data;
}

void _serveDemo(FakeBackend &backend)
{
    installDemoShop(backend, {_demoFile("demo_data.json"), _demoFile("demo_entities.json")});
}

GlobalData _demoSession(const QUrl &server)
{
    QUrl images = server;
    images.setPath(QStringLiteral("/imagens/"));
    return GlobalData({.empresa = QStringLiteral("1"),
                       .sessao = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"),
                       .codigoLingua = QStringLiteral("PT"),
                       .utilizador = QStringLiteral("demo"),
                       .caminho = images.toString(),
                       .apiUrl = server.toString()});
}

// Runs the event loop until `condition` holds, looking after every event:
// QTest::qWaitFor sleeps 10 ms between its rounds, which would add to
// every reply the close waits for.
bool _waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer waited;
    waited.start();
    QTimer limit;
    limit.start(100); // wakes the loop to see the limit
    while (!condition()) {
        if (waited.elapsed() > _waitLimitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void _click(QWidget *widget)
{
    if (!widget || !widget->isVisible()) {
        Paired::failed() = true;
        return;
    }
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Sees the preview's paper paint.
class PaperPaint : public QObject {
public:
    PaperPaint() { qApp->installEventFilter(this); }
    ~PaperPaint() override { qApp->removeEventFilter(this); }

    void expect() { _painted = false; }
    bool painted() const { return _painted; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<PosInvoicePaper *>(watched))
            _painted = true;
        return false;
    }

private:
    bool _painted = false;
};

class Bench {
public:
    explicit Bench(const QUrl &server)
        : _session(_demoSession(server)), _host(PosScreenContext{.data = _session, .terminal = PosTerminal::mesaZero})
    {
        const double start = Paired::now(Paired::Clock::wall);
        _host.resize(1366, 768);
        _host.show();
        ClassicWorkspace *ws = _host.workspace();
        if (!QTest::qWaitForWindowExposed(&_host, _waitLimitMs)
            || !_waitFor([ws] { return ws->startDone() && !ws->busy(); }) || ws->categories().isEmpty())
            qFatal("the point of sale did not start: %s", qPrintable(ws->status().value_or(QString())));
        startSeconds = Paired::now(Paired::Clock::wall) - start;
    }

    // Untimed: the point of sale's start, and each side's set-up (the sale
    // tapped; for the close, its payment page opened too), in seconds.
    double startSeconds = 0;
    std::vector<double> closeSetups;
    std::vector<double> floorSetups;

    // The whole close, from the tap on "Inserir/Fechar" to the receipt's
    // paper painted: seconds.
    double close()
    {
        const double setUp = Paired::now(Paired::Clock::wall);
        _sell();
        ClassicPaymentScreen *payment = _openPayment();
        ClassicButton *insertClose = nullptr;
        const QString label = PosText::current().ui(QStringLiteral("insertClose"));
        for (ClassicButton *button : payment ? payment->findChildren<ClassicButton *>() : QList<ClassicButton *>()) {
            if (button->label() == label && button->isVisible())
                insertClose = button;
        }
        if (!insertClose) {
            Paired::failed() = true;
            return 0;
        }
        _paint.expect();
        const double start = Paired::now(Paired::Clock::wall);
        closeSetups.push_back(start - setUp);
        _click(insertClose);
        const bool shown = _waitFor([this] { return _paint.painted(); });
        const double seconds = Paired::now(Paired::Clock::wall) - start;
        // Back to the sales screen, the close ended.
        auto *preview = _host.findChild<PosInvoicePreviewScreen *>();
        if (!shown || !preview)
            Paired::failed() = true;
        if (preview)
            _host.stack()->pop(preview);
        ClassicWorkspace *ws = _host.workspace();
        if (!_waitFor([ws] { return !ws->closeRunning() && !ws->busy(); }) || ws->status() || !ws->talao().isEmpty())
            Paired::failed() = true;
        return seconds;
    }

    // The same sale closed by bare posts of the close's requests, with the
    // close's one pause: seconds.
    double floor()
    {
        const double setUp = Paired::now(Paired::Clock::wall);
        _sell();
        const QString ticket = _host.workspace()->talao();
        const QString total = MoneyText::formatCentsWithPoint(_host.workspace()->totalCents().value_or(0));
        const QString table = QStringLiteral("0");
        const auto envelope = [this](QStringView action) {
            return PosServiceEnvelope(_session, PosService::newComId(_session), action);
        };
        // Written before the clock starts.
        const QByteArray readTable = envelope(u"POS.Get").version(u"0.1").query(u"-0").text().toUtf8();
        const QByteArray readTicket = envelope(u"POS.Get").version(u"1.0").query(ticket).text().toUtf8();
        const QByteArray clear =
            envelope(u"POS.Payment.Clear").version(u"1.0").query(ticket).element(u"Talao", ticket).text().toUtf8();
        const QByteArray add = envelope(u"POS.Payment.Add")
                                   .version(u"1.0")
                                   .query(ticket)
                                   .element(u"Talao", ticket)
                                   .element(u"Payment_Type", u"N")
                                   .element(u"Amount", total)
                                   .element(u"Method", u"Dinheiro")
                                   .text()
                                   .toUtf8();
        const QByteArray close = envelope(u"POS.Close")
                                     .version(u"1.0")
                                     .query(ticket)
                                     .element(u"Doc_Type", u"FS")
                                     .element(u"Serie", u"A")
                                     .element(u"Payment_Type", u"N")
                                     .element(u"Amount", u"0")
                                     .element(u"Contribuinte", u"")
                                     .element(u"Nome", u"")
                                     .element(u"Telefone", u"")
                                     .element(u"Email", u"")
                                     .text()
                                     .toUtf8();
        const QByteArray openTables = envelope(u"POS.Get").version(u"0.1").query(u"%").text().toUtf8();
        const QByteArray tableLines =
            envelope(u"POS.Lines").version(u"1.0").query(u"").element(u"Table", table).text().toUtf8();
        const QByteArray document = envelope(u"POS.Get").version(u"2.0").query(ticket).text().toUtf8();
        const QByteArray vat = envelope(u"Pos.IVA").version(u"1.0").query(ticket).text().toUtf8();

        const double start = Paired::now(Paired::Clock::wall);
        floorSetups.push_back(start - setUp);
        for (const QByteArray *request : {&readTable, &readTicket, &clear, &add, &close})
            _post(*request);
        QCoro::waitFor(QCoro::sleepFor(_confirmationPause));
        for (const QByteArray *request : {&readTable, &openTables, &tableLines, &document, &vat})
            _post(*request);
        return Paired::now(Paired::Clock::wall) - start;
    }

private:
    // Two of the first article and one of the second, tapped on the sales
    // screen (a line each), until the queue has sent them and read the
    // ticket back.
    void _sell()
    {
        ClassicWorkspace *ws = _host.workspace();
        ClassicArticleGrid *grid = _host.screen()->articleGrid();
        _click(grid->cell(0));
        _click(grid->cell(0));
        _click(grid->cell(1));
        const ClassicLineQueue *queue = ws->lineQueue();
        if (!_waitFor([&] {
                return ws->pendingInsertions() == 0 && !queue->refreshScheduled() && !queue->refreshRunning()
                    && !ws->busy() && ws->ticketPanel().lines.size() == 3;
            }))
            Paired::failed() = true;
    }

    ClassicPaymentScreen *_openPayment()
    {
        _click(_host.screen()->control(QStringLiteral("key-Fechar")));
        ClassicPaymentScreen *payment = nullptr;
        if (!_waitFor([&] {
                payment = _host.findChild<ClassicPaymentScreen *>();
                return payment && payment->isVisible() && !payment->controller()->document().loadingSeries()
                    && !payment->controller()->document().seriesOptions().isEmpty();
            }))
            Paired::failed() = true;
        QCoreApplication::processEvents();
        return payment;
    }

    // One request on a connection of its own, as the point of sale sends
    // it; its answer walked once.
    void _post(const QByteArray &envelope)
    {
        HttpClient client(HttpClient::Pool::ready);
        const QList<HttpClient::Header> headers{
            {QByteArrayLiteral("SOAPAction"), PosServiceEnvelope::soapAction().toUtf8()},
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
            {QByteArrayLiteral("Connection"), QByteArrayLiteral("close")}};
        const HttpClient::Response response =
            QCoro::waitFor(client.post(QUrl(_session.apiUrl()), envelope, headers, std::chrono::seconds(120)));
        // The writes answer with an empty result: the reply is walked whole.
        QXmlStreamReader reader(response.body);
        if (response.status != 200 || BareXml::walk(reader) == 0 || reader.hasError())
            Paired::failed() = true;
    }

    GlobalData _session;
    ClassicPosHost _host;
    PaperPaint _paint;
};

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<QString> folder = ServerProcess::serveFolder(argc, argv)) {
        QCoreApplication app(argc, argv);
        return ServerProcess::serve(*folder, _serveDemo);
    }
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    if (!options.paired)
        return 0;
    PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
    if (qEnvironmentVariable("BREVANT_BENCH_KEYRING") != QLatin1String("1"))
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
    QTemporaryDir journal;
    PosCloseJournal::setPath(journal.filePath(QStringLiteral("pos-close-journal.json")));
    const ServerProcess::Child server;
    if (server.url().isEmpty()) {
        std::fprintf(stderr, "the fake back end did not start\n");
        return 1;
    }
    Bench bench(server.url());

    Paired::failed() = false;
    // Once each before the pairs: the first close loads what a close loads
    // once (the receipt's fonts, its QR code's module, the preview's icons).
    std::printf("        first close to receipt %.1f ms, first floor %.1f ms\n", bench.close() * 1000,
                bench.floor() * 1000);
    std::vector<double> ratios;
    std::vector<double> closes;
    std::vector<double> floors;
    // The same pairs with the pause taken off both sides: the close's own
    // work against its bare requests.
    std::vector<double> unpaused;
    const double pause = std::chrono::duration<double>(_confirmationPause).count();
    for (int pair = 0; pair < _pairs; ++pair) {
        closes.push_back(bench.close());
        floors.push_back(bench.floor());
        ratios.push_back(closes.back() / std::max(floors.back(), 1e-9));
        unpaused.push_back((closes.back() - pause) / std::max(floors.back() - pause, 1e-9));
    }
    std::printf("        median: close to receipt %.1f ms, floor %.1f ms\n", Paired::spread(closes).median * 1000,
                Paired::spread(floors).median * 1000);
    std::printf("        untimed set-up: point of sale started in %.1f ms; median set-up of a close %.1f ms (sale, "
                "payment page), of a floor %.1f ms (sale)\n",
                bench.startSeconds * 1000, Paired::spread(bench.closeSetups).median * 1000,
                Paired::spread(bench.floorSetups).median * 1000);
    const Paired::Spread without = Paired::spread(unpaused);
    std::printf("        for information, without the %lld ms pause on either side: close / bare requests "
                "%.2fx (least %.2fx, greatest %.2fx)\n",
                static_cast<long long>(_confirmationPause.count()), without.median, without.min, without.max);
    Paired::report("close to receipt / bare requests and pause", ratios, 1.25, 1);
    return 0;
}
