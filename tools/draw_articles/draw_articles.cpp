// Writes the pictures of the demo shop's articles as PNG files, one per
// article, named as the demo server serves them; and, with --sheet, one
// picture of them all side by side. The demo server draws the same pictures
// itself when asked for them, so nothing here has to be run for the demo:
// this is for looking at them.
//
//   draw_articles --data tools/fake_backend/demo_data.json --out /tmp/articles [--size 256] [--sheet]
#include "article_art.h"
#include "demo_catalogue.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The demo data file."),
                                  QStringLiteral("file"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder to write the pictures in."),
                                 QStringLiteral("folder"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Pixels per side."), QStringLiteral("pixels"),
                                  QStringLiteral("192"));
    const QCommandLineOption sheet(QStringLiteral("sheet"), QStringLiteral("Also write all of them on one sheet."));
    parser.addOptions({data, out, size, sheet});
    parser.process(app);

    QFile file(parser.value(data));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "draw_articles: cannot read %s\n", qPrintable(parser.value(data)));
        return 1;
    }
    const auto catalogue = DemoCatalogue::fromJson(
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("catalogue")).toObject());
    const QDir folder(parser.value(out));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "draw_articles: cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }
    const int pixels = parser.value(size).toInt();
    const int columns = 10;
    const qsizetype count = catalogue->articles().size();
    QImage all(columns * pixels, int((count + columns - 1) / columns) * pixels, QImage::Format_ARGB32_Premultiplied);
    all.fill(Qt::white);
    QPainter painter(&all);
    for (qsizetype i = 0; i < count; ++i) {
        const DemoArticle &article = catalogue->articles()[i];
        const QImage image = ArticleArt::draw(article.art, article.main, article.accent, pixels);
        image.save(folder.filePath(article.code.toLower() + QStringLiteral(".png")));
        painter.drawImage(int(i % columns) * pixels, int(i / columns) * pixels, image);
    }
    painter.end();
    if (parser.isSet(sheet))
        all.save(folder.filePath(QStringLiteral("sheet.png")));
    std::printf("%lld pictures in %s\n", static_cast<long long>(count), qPrintable(folder.path()));
    return 0;
}
