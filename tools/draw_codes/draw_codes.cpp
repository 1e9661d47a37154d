// Writes the frames of the demo's virtual camera: first the empty grey
// "counter" (the camera opens on no code, so nothing is read until the user
// turns it to one with "Trocar câmara"), then for each counted article of
// the demo warehouse a picture of its EAN-13 code, the codes of the shop's
// first three articles that have one, and a QR code holding a warehouse
// article's reference, each on the counter (1280x720).
// ./scripts/run.sh --demo builds them and points the program at the folder.
//
//   draw_codes --data tools/fake_backend/demo_data.json --out build-demo/demo-camera
#include "barcode_picture.h"
#include "demo_catalogue.h"
#include "demo_stock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <cstdio>

namespace {

QImage _counter()
{
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(QColor(0x5a, 0x5f, 0x66));
    return frame;
}

QImage _frame(const QImage &code)
{
    QImage frame = _counter();
    QPainter painter(&frame);
    QRect label(QPoint(), code.size() + QSize(40, 40));
    label.moveCenter(frame.rect().center());
    painter.fillRect(label, Qt::white);
    painter.drawImage(label.topLeft() + QPoint(20, 20), code);
    return frame;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder to write the frames in."),
                                 QStringLiteral("folder"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The demo data file."),
                                  QStringLiteral("file"));
    parser.addOptions({out, data});
    parser.process(app);
    const QDir folder(parser.value(out));
    if (parser.value(out).isEmpty() || !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "draw_codes: cannot write in '%s'\n", qPrintable(parser.value(out)));
        return 1;
    }
    if (!_counter().save(folder.filePath(QStringLiteral("00-no-code.png"))))
        return 1;
    int number = 0;
    QString firstReference;
    for (const DemoPos::Article &article : demoStockArticles()) {
        if (!article.stockTracked || article.barcode.isEmpty())
            continue;
        if (firstReference.isEmpty())
            firstReference = article.reference;
        const QImage code = BarcodePicture::draw(BarcodeFormat::ean13, article.barcode, {380, 180});
        if (!_frame(code).save(folder.filePath(QStringLiteral("%1-%2.png").arg(++number, 2, 10, QLatin1Char('0'))
                                                   .arg(article.reference))))
            return 1;
    }
    QFile file(parser.value(data));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "draw_codes: cannot read '%s'\n", qPrintable(parser.value(data)));
        return 1;
    }
    const auto catalogue = DemoCatalogue::fromJson(
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("catalogue")).toObject());
    int shopCodes = 0;
    for (const DemoArticle &article : catalogue->articles()) {
        if (article.barcode.isEmpty() || shopCodes == 3)
            continue;
        ++shopCodes;
        const QImage code = BarcodePicture::draw(BarcodeFormat::ean13, article.barcode, {380, 180});
        if (!_frame(code).save(folder.filePath(QStringLiteral("%1-%2.png").arg(++number, 2, 10, QLatin1Char('0'))
                                                   .arg(article.code.toLower()))))
            return 1;
    }
    // The stock page reads QR codes too: one with a reference in it.
    const QImage qr = BarcodePicture::draw(BarcodeFormat::qrCode, firstReference, {240, 240});
    if (!_frame(qr).save(folder.filePath(QStringLiteral("%1-qr-%2.png").arg(++number, 2, 10, QLatin1Char('0'))
                                             .arg(firstReference))))
        return 1;
    std::printf("draw_codes: %d frames in %s\n", number, qPrintable(folder.path()));
    return 0;
}
