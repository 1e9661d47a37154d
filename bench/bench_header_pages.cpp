// The assistant's and the agenda's speed goals, in the real widgets
// (offscreen):
// - a streamed reply: from the bytes of a progress line arriving at the
//   client to its words in the busy row (goal: within 100 ms);
// - a month of 1,000 bookings laid out as the month grid (goal: within one
//   16 ms frame);
// - an answer chart of 2,000 points painted (goal: within one 16 ms frame).
// Each prints its median time and the ratio to its goal.
#include "fake_backend.h"

#include "screens/agenda/agenda_controller.h"
#include "screens/agenda/agenda_screen.h"
#include "screens/assistant/ai_controller.h"
#include "screens/assistant/ai_screen.h"
#include "services/client/brevant_service.h"
#include "support/task_starter.h"
#include "screens/assistant/bv_ai_chart.h"
#include "offscreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Figures {
    double min = 0, median = 0, max = 0;
};

Figures _figures(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void _print(const char *what, const Figures &ms, double goalMs)
{
    std::printf("%-34s min %.2f ms, median %.2f ms, max %.2f ms; median / goal = %.2fx (goal %.0f ms) %s\n", what,
                ms.min, ms.median, ms.max, ms.median / goalMs, goalMs, ms.median <= goalMs ? "ok" : "OVER");
}

Figures _agendaMonth(int runs)
{
    const BrevantSession session{QStringLiteral("s"), QStringLiteral("1"), QStringLiteral("Loja"),
                                 QStringLiteral("ana")};
    RowList bookings;
    for (int i = 0; i < 1000; ++i) {
        const QDate day(2025, 3, 1 + i % 31);
        bookings.append(Row{{"Agenda", QString::number(i)},
                            {"Nome", QStringLiteral("Cliente %1 – revisão").arg(i)},
                            {"Inicio", day.toString(Qt::ISODate) + QStringLiteral(" %1:00:00").arg(8 + i % 10)},
                            {"Cor", i % 3 ? "#1F77B4" : "#D62728"}});
    }
    auto *controller = new AgendaController(BrevantService::create({.api = QStringLiteral("https://127.0.0.1:9/")}),
                                            session, QDate(2025, 3, 12));
    AgendaScreen screen(controller);
    screen.resize(1400, 900);
    screen.show();
    // The month view's own load fails (no server there); the bookings are then set as a reply would.
    TaskStarter::start(&screen, controller->changeView(AgendaView::month));
    QElapsedTimer wait;
    wait.start();
    while (controller->loading() && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        controller->setBookings(bookings);
        QElapsedTimer clock;
        clock.start();
        screen.refresh();
        // Layouts settle as before the next frame, then the month is painted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        screen.body()->grab();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return _figures(times);
}

Figures _chart(int runs)
{
    QJsonArray data;
    for (int i = 0; i < 2000; ++i)
        data.append(QJsonObject{{"x", QString::number(i)}, {"v", QString::number(i % 97) + ",5"}});
    const BvAiChart chart(QJsonObject{{"type", "line"},
                                      {"x_field", "x"},
                                      {"series", QJsonArray{QJsonObject{{"field", "v"}, {"name", "Vendas"}}}},
                                      {"data", data}});
    QImage image(1000, 280, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        image.fill(Qt::white);
        QElapsedTimer clock;
        clock.start();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        chart.chartPainter()->paint(painter, image.size());
        painter.end();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return _figures(times);
}

Figures _progress(int runs)
{
    FakeBackend backend;
    backend.listenTrusted();
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        // The progress line arrives 300 ms after the head; the answer much later.
        QByteArray line = QJsonDocument(QJsonObject{{"fim", "0"}, {"resposta", QStringLiteral("passo %1").arg(run)}})
                              .toJson(QJsonDocument::Compact)
            + '\n';
        backend.setPostReply("/", FakeBackend::chunked({{0, "\n"}, {300, line}, {400, "{\"resposta\":\"ok\"}\n"}}));
        BrevantSession session{QStringLiteral("s"), QStringLiteral("1"), QStringLiteral("Loja"), QStringLiteral("ana")};
        auto *controller = new AiController(session);
        const QString host = QStringLiteral("127.0.0.1:%1").arg(backend.port());
        controller->setHosts(host, host);
        AiScreen screen(controller);
        screen.show();
        controller->setInput(QStringLiteral("Vendas?"));
        QElapsedTimer clock;
        double sent = -1, shown = -1;
        QObject::connect(&backend, &FakeBackend::requestReceived, &screen, [&] {
            clock.start();
            sent = 300; // the piece is written 300 ms after the request
        });
        QObject::connect(controller, &AiController::changed, &screen, [&] {
            if (shown < 0 && screen.busyText()->text().startsWith(QStringLiteral("passo")))
                shown = clock.nsecsElapsed() / 1e6;
        });
        TaskStarter::start(&screen, controller->send());
        QElapsedTimer limit;
        limit.start();
        while (controller->busy() && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (shown >= 0 && sent >= 0)
            times.push_back(std::max(0.0, shown - sent));
    }
    if (times.empty())
        times.push_back(-1);
    return _figures(times);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    TaskStarter::setEscapeHandler([](const char *) { });
    _print("month of 1,000 bookings laid out", _agendaMonth(15), 16);
    _print("chart of 2,000 points painted", _chart(15), 16);
    _print("progress words on screen", _progress(9), 100);
    return 0;
}
