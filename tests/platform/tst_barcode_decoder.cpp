// The decoder on pictures drawn for it: each format a page asks for, turned,
// shrunk and blurred as a camera shows them, two codes at once, and frames
// it must not read.
#include "barcode_picture.h"
#include "platform/barcode_decoder.h"

#include <QPainter>
#include <QTest>
#include <QTransform>

namespace {

// Each case draws its codes with BarcodePicture, or makes a frame without one, and compares what
// BarcodeDecoder::decode returns with the texts expected. Single codes may first pass through
// _turned or _blurred and are then centred by _frame, while the two-code frames are painted
// directly. This mask joins all seven formats, so a code must be told apart from the other kinds
// as well as read. The last test narrows the mask, or gives frames without a code, and expects an
// empty list.
constexpr BarcodeFormats _all = BarcodeFormat::ean13 | BarcodeFormat::ean8 | BarcodeFormat::code39
                                | BarcodeFormat::code128 | BarcodeFormat::upcA | BarcodeFormat::upcE
                                | BarcodeFormat::qrCode;

// `picture` in the middle of a grey camera frame.
QImage _frame(const QImage &picture, QSize size = {640, 360})
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&frame);
    // The margins are split evenly: a picture of 360 by 150 in a frame of 640 by 360 starts at
    // 140, 105. One larger than the frame would get a negative start and lose its edges.
    painter.drawImage((frame.width() - picture.width()) / 2, (frame.height() - picture.height()) / 2, picture);
    return frame;
}

QImage _turned(const QImage &picture, qreal degrees)
{
    // The alpha channel keeps the uncovered corners transparent, so the paper shows through them
    // when the turned picture is drawn on it.
    const QImage turned =
        picture.convertToFormat(QImage::Format_ARGB32).transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    // The corners a turn uncovers are white paper.
    QImage paper(turned.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn over it.
    paper.fill(Qt::white);
    // The temporary painter ends with this statement, so the drawing is complete before the image
    // is returned.
    QPainter(&paper).drawImage(0, 0, turned);
    return paper;
}

// A box blur of the given radius, as an out-of-focus camera gives.
QImage _blurred(const QImage &picture, int radius)
{
    // One byte per pixel lets x index the scan line directly.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QImage out(grey.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            int sum = 0;
            int count = 0;
            for (int dy = -radius; dy <= radius; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    // Past the border the edge pixel is repeated: with radius 2 at x = 0, the
                    // offsets -2, -1 and 0 all read column 0. The window therefore always has the
                    // same number of samples, 25 for radius 2.
                    const int sx = std::clamp(x + dx, 0, grey.width() - 1);
                    const int sy = std::clamp(y + dy, 0, grey.height() - 1);
                    sum += grey.constScanLine(sy)[sx];
                    ++count;
                }
            }
            // The mean goes to a separate image, so pixels already blurred never enter a later
            // sum. It stays within a byte, since at radius 2 the sum is at most 25 * 255 = 6375.
            out.scanLine(y)[x] = uchar(sum / count);
        }
    }
    return out;
}

} // namespace

class TestBarcodeDecoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsEveryFormatAsACameraShowsIt_data()
    {
        QTest::addColumn<BarcodeFormat>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("how");
        const QList<std::pair<BarcodeFormat, QString>> codes = {
            {BarcodeFormat::ean13, "5601234567892"}, {BarcodeFormat::ean8, "96385074"},
            {BarcodeFormat::code39, "ART-2041"},     {BarcodeFormat::code128, "Lote 7/b"},
            {BarcodeFormat::upcA, "036000291452"},   {BarcodeFormat::upcE, "01234565"},
            {BarcodeFormat::qrCode, "REF:L50;Qtd=2"},
        };
        for (const auto &[format, text] : codes) {
            // Seven codes shown six ways make 42 rows; the slanted QR code below is the 43rd.
            for (const QString how : {"straight", "upside down", "on its side", "small", "blurred", "in 1280x720"})
                QTest::addRow("%s %s", qPrintable(text), qPrintable(how)) << format << text << how;
        }
        QTest::newRow("QR code turned 30 degrees") << BarcodeFormat::qrCode << "REF:L50;Qtd=2" << "30 degrees";
    }
    void readsEveryFormatAsACameraShowsIt()
    {
        QFETCH(BarcodeFormat, format);
        QFETCH(QString, text);
        QFETCH(QString, how);
        const bool square = format == BarcodeFormat::qrCode;
        QImage picture = BarcodePicture::draw(format, text, square ? QSize(240, 240) : QSize(360, 150));
        QVERIFY(!picture.isNull());
        // "straight" and "in 1280x720" match no branch and keep the picture as drawn; the second
        // differs only in the frame size chosen further down.
        if (how == "upside down")
            picture = _turned(picture, 180);
        else if (how == "on its side")
            picture = _turned(picture, 90);
        else if (how == "30 degrees")
            picture = _turned(picture, 30);
        else if (how == "blurred")
            // A box blur as wide as a bar or wider, as a camera out of focus gives.
            picture = _blurred(BarcodePicture::draw(format, text, square ? QSize(240, 240) : QSize(480, 150)), 2);
        else if (how == "small") {
            // Two pixels for the thinnest bar: the least a camera frame can
            // be expected to give.
            const QImage smallest = BarcodePicture::draw(format, text, QSize(1, square ? 1 : 40));
            // Doubling without smoothing turns each pixel into a sharp block of two by two, so no
            // grey edges are added to the narrow bars.
            picture = smallest.scaled(smallest.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        const QSize frameSize = how == "in 1280x720" ? QSize(1280, 720) : QSize(640, 360);
        // The whole list is compared, so a second result fails as surely as none. The text must
        // also keep its own length: a UPC-A code has to come back as 12 digits, not as an EAN-13
        // with a leading zero.
        QCOMPARE(BarcodeDecoder::decode(_frame(picture, frameSize), _all), QStringList{text});
    }

    // One of them is given; two copies of one code, side by side or one
    // above the other, read as that code (the library must not abort).
    void twoCodesInOneFrame_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QStringList>("either");
        const QString a = QStringLiteral("5601234567892");
        const QString b = QStringLiteral("4006381333931");
        // The first code spans x from 60 to 440, so 220 white pixels separate it from this one,
        // and the same pixel rows cross both.
        QTest::newRow("two codes side by side") << b << QPoint(660, 100) << QStringList{a, b};
        QTest::newRow("one code twice side by side") << a << QPoint(660, 100) << QStringList{a};
        // The first code ends at y = 280 and this one begins at 400, so no pixel row crosses both.
        QTest::newRow("one code twice, one above the other") << a << QPoint(660, 400) << QStringList{a};
    }
    void twoCodesInOneFrame()
    {
        QFETCH(QString, second);
        QFETCH(QPoint, at);
        QFETCH(QStringList, either);
        QImage frame(1280, 720, QImage::Format_RGB32);
        frame.fill(Qt::white);
        QPainter painter(&frame);
        painter.drawImage(60, 100, BarcodePicture::draw(BarcodeFormat::ean13, "5601234567892", {380, 180}));
        painter.drawImage(at, BarcodePicture::draw(BarcodeFormat::ean13, second, {380, 180}));
        painter.end();
        const QStringList codes = BarcodeDecoder::decode(frame, _all);
        // The count is checked first because a failed QCOMPARE leaves the test, which keeps
        // first() from running on an empty list.
        QCOMPARE(codes.size(), 1);
        QVERIFY2(either.contains(codes.first()), qPrintable(codes.first()));
    }

    void framesWithoutACodeOfTheAskedFormats_data()
    {
        QTest::addColumn<QImage>("frame");
        QTest::addColumn<BarcodeFormats>("formats");
        QImage noise(640, 360, QImage::Format_Grayscale8);
        // A fixed seed and unsigned arithmetic, which wraps on overflow, give the same noise on
        // every run.
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                // The top byte is used because the low bits of such a generator repeat quickly;
                // the lowest one merely alternates.
                noise.scanLine(y)[x] = uchar(seed >> 24);
            }
        }
        QImage white(640, 360, QImage::Format_RGB32);
        white.fill(Qt::white);
        const QImage ean8 = _frame(BarcodePicture::draw(BarcodeFormat::ean8, "96385074", {300, 150}));
        const QImage qr = _frame(BarcodePicture::draw(BarcodeFormat::qrCode, "5601234567892", {200, 200}));
        QTest::newRow("white") << white << _all;
        QTest::newRow("noise") << noise << _all;
        QTest::newRow("null") << QImage() << _all;
        // The frame holds a readable code, so this shows that an empty set of formats means none,
        // not all.
        QTest::newRow("no format asked") << ean8 << BarcodeFormats();
        QTest::newRow("EAN-8 on the stock page's formats")
            << ean8
            << (BarcodeFormat::ean13 | BarcodeFormat::code39 | BarcodeFormat::code128 | BarcodeFormat::upcA
                | BarcodeFormat::upcE | BarcodeFormat::qrCode);
        // The QR code carries 13 digits that would also suit an EAN-13, so only the kind of symbol
        // can rule it out.
        QTest::newRow("QR code on the shared screen's formats")
            << qr
            << (BarcodeFormat::ean13 | BarcodeFormat::ean8 | BarcodeFormat::code39 | BarcodeFormat::code128
                | BarcodeFormat::upcA | BarcodeFormat::upcE);
    }
    void framesWithoutACodeOfTheAskedFormats()
    {
        QFETCH(QImage, frame);
        QFETCH(BarcodeFormats, formats);
        QCOMPARE(BarcodeDecoder::decode(frame, formats), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestBarcodeDecoder)
#include "tst_barcode_decoder.moc"
