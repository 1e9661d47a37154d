// The camera decoder's CPU time per 1280x720 frame, against 25 ms: the
// scanner decodes at most one frame per 250 ms on a worker thread, so a
// frame under 25 ms keeps that worker idle nine tenths of the time and the
// interface thread free. Frames: a code held in the middle, a code small and
// turned on its side, and a frame without a code (the longest search).
#include "barcode_picture.h"
#include "paired.h"
#include "platform/barcode_decoder.h"
#include "offscreen.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTransform>
#include <cstdio>

namespace {

constexpr double _goalSeconds = 0.025;

const BarcodeFormats _stockFormats = BarcodeFormat::ean13 | BarcodeFormat::code39 | BarcodeFormat::code128
                                     | BarcodeFormat::upcA | BarcodeFormat::upcE | BarcodeFormat::qrCode;

// A camera frame: a grey counter with some texture, and the picture in it.
QImage _frame(const QImage &picture, QPoint at)
{
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(QColor(0x6a, 0x6e, 0x72));
    QPainter painter(&frame);
    quint32 seed = 11;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int grey = int(seed >> 24);
        painter.fillRect(QRect(int(seed % 1280), int((seed >> 11) % 720), 24, 6), QColor(grey, grey, grey));
    }
    if (!picture.isNull())
        painter.drawImage(at, picture);
    return frame;
}

void _verdict(const char *name, const Paired::Spread &spread)
{
    std::printf("DECODE %-40s CPU per 1280x720 frame: min %.2f ms median %.2f ms max %.2f ms (goal: under 25 ms) %s\n",
                name, spread.min * 1e3, spread.median * 1e3, spread.max * 1e3,
                spread.median <= _goalSeconds ? "met" : "OVER");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QGuiApplication app(argc, argv);
    const QImage ean = BarcodePicture::draw(BarcodeFormat::ean13, QStringLiteral("5601234567892"), {380, 180});
    // Two pixels a bar, turned a quarter.
    const QImage smallest = BarcodePicture::draw(BarcodeFormat::ean13, QStringLiteral("5601234567892"), {1, 60});
    const QImage small = smallest.scaled(smallest.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .transformed(QTransform().rotate(90));
    struct Case {
        const char *name;
        QImage frame;
        int codes;
    };
    const Case cases[] = {
        {"EAN-13 in the middle", _frame(ean, {450, 270}), 1},
        {"EAN-13 small, on its side", _frame(small, {900, 200}), 1},
        {"no code", _frame({}, {}), 0},
    };
    bool ok = true;
    for (const Case &one : cases) {
        const Paired::Spread spread = Paired::perCall(
            one.name,
            [&] {
                const QStringList codes = BarcodeDecoder::decode(one.frame, _stockFormats);
                if (codes.size() != one.codes)
                    Paired::failed() = true;
            },
            _goalSeconds, Paired::Clock::cpu);
        ok = ok && !Paired::failed();
        _verdict(one.name, spread);
    }
    if (!ok)
        std::printf("a frame did not decode as expected\n");
    return ok ? 0 : 1;
}
