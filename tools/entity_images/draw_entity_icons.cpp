// Draws the entity list's small images: the colour marks
// (assets/entity_identity/<Colour>.gif, 15 by 15) and the status icons
// (assets/entity_status/..., 16 by 16). Run by make_entity_images.sh.
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>

namespace {

const QColor green("#4CAF50");
const QColor blue("#2196F3");
const QColor red("#F44336");
const QColor yellow("#FFEB3B");
const QColor amber("#FF9800");
const QColor grey("#9E9E9E");

QImage canvas(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Leaves its own pen and brush set on the painter, so callers that draw more must set theirs
// afterwards.
void disc(QPainter &p, const QRectF &box, const QColor &fill)
{
    p.setPen(QPen(fill.darker(135), 1));
    p.setBrush(fill);
    p.drawEllipse(box);
}

// The points are fixed for a 16-pixel icon.
void tick(QPainter &p)
{
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(4.5, 8.3);
    path.lineTo(7, 10.8);
    path.lineTo(11.5, 5.5);
    p.drawPath(path);
}

// One frame, 1-bit transparency: pixels under half opacity are transparent,
// the others are laid on white (the list is white).
QByteArray gif(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // Entry 0 is not recorded in index, so an opaque black pixel gets an entry of its own and does
    // not turn transparent.
    QList<QRgb> palette{qRgb(0, 0, 0)}; // index 0: transparent
    QHash<QRgb, int> index;
    QByteArray pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) < 128) {
                pixels.append(char(0));
                continue;
            }
            // Blends each channel with white by its alpha: red 100 at alpha 200 becomes (100 * 200
            // + 255 * 55) / 255 = 133.
            const int a = qAlpha(c);
            const QRgb flat = qRgb((qRed(c) * a + 255 * (255 - a)) / 255, (qGreen(c) * a + 255 * (255 - a)) / 255,
                                   (qBlue(c) * a + 255 * (255 - a)) / 255);
            if (!index.contains(flat)) {
                // An index must fit in one byte, and entry 0 is taken, so 255 different colours
                // fit. One more ends the whole run.
                if (palette.size() == 256) {
                    std::fprintf(stderr, "too many colours\n");
                    std::exit(1);
                }
                index.insert(flat, int(palette.size()));
                palette.append(flat);
            }
            pixels.append(char(index.value(flat)));
        }
    }
    // The header announces 256 entries, so a decoder reads 768 bytes of colours whatever was used;
    // a shorter table would shift all that follows.
    while (palette.size() < 256)
        palette.append(qRgb(0, 0, 0));

    QByteArray out("GIF89a");
    // GIF stores numbers low byte first: 15 is written as 0F 00.
    auto word = [&out](int v) {
        out.append(char(v & 0xff));
        out.append(char((v >> 8) & 0xff));
    };
    word(w);
    word(h);
    out.append(char(0xF7)); // global colour table of 256
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // The length is given because the zero bytes would end a plain C string early.
    out.append("\x21\xF9\x04\x01\x00\x00\x00\x00", 8); // transparent index 0
    out.append(char(0x2C));
    word(0);
    word(0);
    word(w);
    word(h);
    out.append(char(0));

    // LZW with 8-bit codes.
    const int minSize = 8;
    const int clear = 1 << minSize;
    const int end = clear + 1;
    QByteArray data;
    quint32 acc = 0;
    int bits = 0;
    int size = minSize + 1;
    // Packs codes low bit first. The first one, 256 in 9 bits, sends a zero byte and leaves a
    // single 1 bit in acc for the next code. At most 7 bits wait there, so a 12-bit code always
    // fits in 32.
    auto put = [&](int code) {
        acc |= quint32(code) << bits;
        bits += size;
        while (bits >= 8) {
            data.append(char(acc & 0xff));
            acc >>= 8;
            bits -= 8;
        }
    };
    QHash<QByteArray, int> table;
    // Goes back to the single-byte strings and 9-bit codes. It does not touch next, which has to
    // be set to 258 alongside it.
    auto reset = [&] {
        table.clear();
        for (int i = 0; i < clear; ++i)
            table.insert(QByteArray(1, char(i)), i);
        size = minSize + 1;
    };
    reset();
    int next = end + 1;
    put(clear);
    QByteArray current;
    for (char c : pixels) {
        // current is either empty or a string already in the table. On a miss its code is sent,
        // the longer string is learned, and matching restarts from the byte that did not fit.
        QByteArray extended = current + c;
        if (table.contains(extended)) {
            current = extended;
            continue;
        }
        put(table.value(current));
        if (next < 4096) {
            table.insert(extended, next++);
            // Storing code 512 makes next 513 and moves to 10 bits. A decoder learns each entry
            // one code later than this loop, so widening at 512 would put the two out of step.
            if (next > (1 << size) && size < 12)
                ++size;
        } else {
            // GIF codes stop at 12 bits, so a full table is thrown away. The clear code goes out
            // before reset() because the decoder still expects it at the old width.
            put(clear);
            reset();
            next = end + 1;
        }
        current = QByteArray(1, c);
    }
    // Sends the match still pending when the pixels run out.
    if (!current.isEmpty())
        put(table.value(current));
    put(end);
    // The last bits go out as a byte padded with zeros.
    if (bits > 0)
        data.append(char(acc & 0xff));

    out.append(char(minSize));
    // Each block is preceded by its length in one byte, hence at most 255; a block of length 0
    // then ends the data.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

// The ending of the path picks the encoder: Qt has no GIF writer, so those go through gif(). A
// failure ends the program with status 1, which is why main checks nothing; files already written
// stay.
void save(const QImage &image, const QString &path)
{
    bool ok = false;
    if (path.endsWith(QStringLiteral(".gif"))) {
        QFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.write(gif(image)) > 0;
    } else {
        ok = image.save(path, "PNG");
    }
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QImage colourMark(const QColor &colour)
{
    QImage image = canvas(15);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // With its 1-pixel outline the disc covers 1 to 14, leaving a clear pixel on each side.
    disc(p, QRectF(1.5, 1.5, 12, 12), colour);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(QRectF(4, 3.5, 4.5, 3.5)); // a soft highlight
    return image;
}

QImage openDocuments()
{
    QImage image = canvas(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(9.5, 1.5);
    sheet.lineTo(12.5, 4.5);
    sheet.lineTo(12.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    p.setPen(QPen(amber.darker(130), 1));
    p.setBrush(QColor("#FFF3E0"));
    p.drawPath(sheet);
    p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
    p.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
    p.setPen(QPen(amber, 1.2));
    for (double y : {7.0, 9.5, 12.0})
        p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
    return image;
}

QImage checked(const QColor &colour)
{
    QImage image = canvas(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    disc(p, QRectF(1, 1, 14, 14), colour);
    tick(p);
    return image;
}

QImage unpaid()
{
    QImage image = canvas(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    disc(p, QRectF(1, 1, 14, 14), amber);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(7, 3.5, 2, 6.5), 1, 1);
    p.drawEllipse(QRectF(7, 11, 2, 2));
    return image;
}

QImage overdue()
{
    QImage image = canvas(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    disc(p, QRectF(1, 1, 14, 14), red);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.2, 5.2), QPointF(10.8, 10.8));
    p.drawLine(QPointF(10.8, 5.2), QPointF(5.2, 10.8));
    return image;
}

// A clock face whose filled sector grows with the days without invoicing.
QImage band(int days)
{
    QImage image = canvas(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face(1.5, 1.5, 13, 13);
    // The steps must match exactly: 45, for example, would get the red of the last one.
    const QColor colour = days == 0 ? green
        : days == 30                ? QColor("#C0CA33")
        : days == 60                ? amber
        : days == 90                ? QColor("#FF5722")
                                    : red;
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(face);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // drawPie counts sixteenths of a degree anticlockwise from three o'clock, so the sector starts
    // at twelve and the negative span runs clockwise. At 3 degrees a day, 30 days fill a quarter
    // and 120 the whole face, drawn as an ellipse. Zero days would give an empty sector, so a
    // small dot stands in.
    if (days >= 120)
        p.drawEllipse(face.adjusted(1.5, 1.5, -1.5, -1.5));
    else if (days > 0)
        p.drawPie(face.adjusted(1.5, 1.5, -1.5, -1.5), 90 * 16, -days * 3 * 16);
    else
        p.drawEllipse(QRectF(6, 6, 4, 4));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_entity_icons ASSETS_DIR\n");
        return 2;
    }
    const QString assets = QString::fromLocal8Bit(argv[1]);
    const QString identity = assets + QStringLiteral("/entity_identity/");
    const QString status = assets + QStringLiteral("/entity_status/");

    save(colourMark(blue), identity + QStringLiteral("Blue.gif"));
    save(colourMark(red), identity + QStringLiteral("Red.gif"));
    save(colourMark(green), identity + QStringLiteral("Green.gif"));
    save(colourMark(yellow.darker(104)), identity + QStringLiteral("Yellow.gif"));

    save(openDocuments(), status + QStringLiteral("pic.png"));
    save(checked(green), status + QStringLiteral("marc_green.png"));
    save(unpaid(), status + QStringLiteral("marc.png"));
    save(checked(blue), status + QStringLiteral("marc_blue.png"));
    // The .gif ending sends this icon through gif(), so its smoothed edge pixels become either
    // opaque or fully transparent, unlike those of the PNG icons beside it.
    save(overdue(), status + QStringLiteral("x.gif"));
    for (int days : {0, 30, 60, 90, 120})
        save(band(days), status + QString::number(days) + QStringLiteral(".png"));
    return 0;
}
