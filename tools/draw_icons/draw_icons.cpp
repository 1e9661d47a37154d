// Draws SVG icons as PNGs at a few sizes, at build time: the program shows
// those where it starts (widgets/shipped_icon.h), so Qt's SVG library is not
// loaded before the first screen. The SVG is read through Qt's own SVG
// image plugin, so the build needs no SVG headers.
//
//   draw_icons OUT_DIR SIZES(16,32,...) ICON.svg...
// writes OUT_DIR/<icon>-<size>.png for each icon and size; any icon that
// does not draw fails the run.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: draw_icons OUT_DIR SIZES ICON.svg...\n");
        return 2;
    }
    const QDir out(arguments.at(1));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    QList<int> sizes;
    for (const QString &size : arguments.at(2).split(u',', Qt::SkipEmptyParts))
        sizes.append(size.toInt());
    for (const QString &svg : arguments.mid(3)) {
        for (int size : sizes) {
            QImageReader reader(svg, QByteArrayLiteral("svg"));
            reader.setScaledSize(QSize(size, size));
            const QImage image = reader.read();
            const QString png = out.filePath(QStringLiteral("%1-%2.png").arg(QFileInfo(svg).completeBaseName()).arg(size));
            if (image.isNull() || !image.save(png, "PNG")) {
                std::fprintf(stderr, "draw_icons: %s at %d: %s\n", qPrintable(svg), size,
                             qPrintable(reader.errorString()));
                return 1;
            }
        }
    }
    return 0;
}
