// Draws the pictures of the classic sales and payment screens into a folder (normally
// assets/classic/):
// - pos_base.png: the 970 x 600 background at twice its size, slate and
//   grey panels, shared by the sales and payment screens;
// - the button sprites: three frames stacked top to bottom (normal,
//   selected, unused), one colour per kind: grey function keys, blue keypad
//   keys, and one colour per grid row (a to e), small and large.
// Only vertical gradients and flat fills, so the PNGs stay a few KB.
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

constexpr double scale = 2.0;

QRectF _at(double left, double top, double width, double height)
{
    return {left * scale, top * scale, width * scale, height * scale};
}

void _box(QPainter &p, const QRectF &rect, const QColor &fill, double radius, const QColor &edge = {})
{
    p.setPen(edge.isValid() ? QPen(edge, scale) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, radius * scale, radius * scale);
}

QImage _base()
{
    QImage image(int(970 * scale), int(600 * scale), QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The page: slate at the top fading to a lighter grey.
    QLinearGradient page(0, 0, 0, image.height());
    page.setColorAt(0, QColor(0xb4, 0xbe, 0xc9));
    page.setColorAt(1, QColor(0xcf, 0xd6, 0xdd));
    p.fillRect(image.rect(), page);

    const QColor panel(0xee, 0xf1, 0xf4);
    const QColor edge(0x9a, 0xa6, 0xb3);
    const QColor recess(0xa6, 0xb1, 0xbd);

    // The panel on the left (the brand, the position, the ticket or the
    // payment's summary). The boxes of each screen's own controls are that
    // screen's: the sales and payment screens share this background.
    _box(p, _at(4, 4, 272, 592), panel, 8, edge);
    // A recess in the middle (the keypad and categories, or the payment's
    // commands) and one on the right (the articles, or the customer,
    // document and payment).
    _box(p, _at(280, 86, 183, 503), recess, 6);
    _box(p, _at(476, 86, 483, 503), recess, 6);
    p.end();
    return image;
}

// One sprite: three frames of width x height stacked.
QImage _sprite(const QColor &colour, int width, int height)
{
    QImage image(width, height * 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const auto frame = [&](int index, const QColor &top, const QColor &bottom, const QColor &edge, bool ring) {
        const QRectF area(0.5, index * height + 0.5, width - 1, height - 1);
        QLinearGradient face(0, area.top(), 0, area.bottom());
        face.setColorAt(0, top);
        face.setColorAt(1, bottom);
        p.setPen(QPen(edge, 2));
        p.setBrush(face);
        p.drawRoundedRect(area.adjusted(1, 1, -1, -1), 8, 8);
        // A light line under the top edge: the key looks raised.
        p.setPen(QPen(QColor(255, 255, 255, 140), 2));
        p.drawLine(QPointF(8, area.top() + 4), QPointF(width - 8, area.top() + 4));
        if (ring) {
            p.setPen(QPen(QColor(0xf0, 0x8c, 0x00), 4));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(area.adjusted(4, 4, -4, -4), 6, 6);
        }
    };
    frame(0, colour.lighter(125), colour, colour.darker(150), false);
    frame(1, colour.darker(115), colour.darker(135), colour.darker(190), true);
    const int grey = qGray(colour.rgb());
    const QColor unused(grey, grey, grey);
    frame(2, unused.lighter(110), unused, unused.darker(130), false);
    p.end();
    return image;
}

bool _save(const QImage &image, const QDir &folder, const QString &name)
{
    const QString path = folder.filePath(name);
    if (!image.save(path, "PNG", 9)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: draw_classic <assets/classic folder>\n");
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool ok = _save(_base(), folder, QStringLiteral("pos_base.png"));
    ok = _save(_sprite(QColor(0xc9, 0xcf, 0xd5), 120, 40), folder, QStringLiteral("pos_botoes_cinza_peq.png")) && ok;
    ok = _save(_sprite(QColor(0x8f, 0xbc, 0xe6), 110, 90), folder, QStringLiteral("pos_botoes_azul_peq.png")) && ok;
    // One colour per row of the grids: green, blue, coral (also the close
    // key), yellow (also the quick key and the page buttons), lilac.
    const QList<std::pair<QChar, QColor>> rows{{u'a', QColor(0x8f, 0xd1, 0xb0)},
                                               {u'b', QColor(0x9d, 0xc0, 0xf5)},
                                               {u'c', QColor(0xf4, 0x9e, 0x96)},
                                               {u'd', QColor(0xf6, 0xd6, 0x75)},
                                               {u'e', QColor(0xcf, 0xa8, 0xf2)}};
    for (const auto &[letter, colour] : rows) {
        const QString row = QStringLiteral("pos_botoes_linha_") + letter;
        ok = _save(_sprite(colour, 170, 90), folder, row + QStringLiteral("_peq.png")) && ok;
        ok = _save(_sprite(colour, 182, 190), folder, row + QStringLiteral(".png")) && ok;
    }
    return ok ? 0 : 1;
}
