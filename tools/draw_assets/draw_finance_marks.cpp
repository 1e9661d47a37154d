// Draws the finance row marks into assets/classic/ at 30 x 30 (shown at
// 15 x 15): "prohibition.png" (a system document), "Marc.png" (cancelled),
// "marc_green.png" (open; the grid paints it blue once paid) and
// "document-pdf.png" (open the PDF).
//   QT_QPA_PLATFORM=offscreen ./draw_finance_marks assets/classic
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// The shapes below use fixed coordinates meant for 30, so changing this alone would crop them or
// leave a margin.
constexpr int side = 30;

QImage _canvas()
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the fill is needed before anything is painted over
    // it.
    image.fill(Qt::transparent);
    return image;
}

QImage _prohibition()
{
    QImage image = _canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red(0xc6, 0x28, 0x28);
    painter.setPen(QPen(red, 3.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(3, 3, 24, 24));
    // The ends lie about 10.6 from the centre, just past the ring's inner edge at 10.25, so the
    // bar joins the ring without sticking out of it.
    painter.drawLine(QPointF(7.5, 22.5), QPointF(22.5, 7.5));
    return image;
}

// A round mark with a sign inside: a cross when cancelled, a tick when open.
QImage _mark(const QColor &fill, bool cross)
{
    QImage image = _canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(2, 2, 26, 26));
    painter.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (cross) {
        painter.drawLine(QPointF(10, 10), QPointF(20, 20));
        painter.drawLine(QPointF(20, 10), QPointF(10, 20));
    } else {
        QPainterPath tick;
        tick.moveTo(9, 15.5);
        tick.lineTo(13.5, 20);
        tick.lineTo(21.5, 10.5);
        // drawPath fills even an open path as if it were closed; clearing the brush leaves just
        // the stroke.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    return image;
}

QImage _pdf()
{
    QImage image = _canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(6, 2);
    sheet.lineTo(19, 2);
    sheet.lineTo(25, 8);
    sheet.lineTo(25, 28);
    sheet.lineTo(6, 28);
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(0x5f, 0x6b, 0x72), 1.5));
    painter.setBrush(Qt::white);
    painter.drawPath(sheet);
    // These two lines close the triangle over the cut corner, which makes it look folded.
    painter.drawLine(QPointF(19, 2), QPointF(19, 8));
    painter.drawLine(QPointF(19, 8), QPointF(25, 8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc6, 0x28, 0x28));
    // The label starts 4 pixels left of the sheet and ends 1 pixel inside its right edge.
    painter.drawRoundedRect(QRectF(2, 14, 22, 10), 2, 2);
    QFont font(QStringLiteral("Liberation Sans"));
    // A size in pixels keeps the text within the 10-pixel label whatever the screen resolution.
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(2, 14, 22, 10), Qt::AlignCenter, QStringLiteral("PDF"));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before _pdf() runs, since Qt's fonts need the application object.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: draw_finance_marks FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool ok = _prohibition().save(folder.filePath(QStringLiteral("prohibition.png")), "PNG", 9);
    // The save stands before "&& ok" so that it still runs after an earlier failure; the other way
    // round, short-circuiting would skip it. For PNG, a quality of 9 on Qt's 0 to 100 scale means
    // strong compression, not lost detail.
    ok = _mark(QColor(0xb0, 0x00, 0x20), true).save(folder.filePath(QStringLiteral("Marc.png")), "PNG", 9) && ok;
    ok = _mark(QColor(0x2e, 0x7d, 0x32), false).save(folder.filePath(QStringLiteral("marc_green.png")), "PNG", 9)
        && ok;
    ok = _pdf().save(folder.filePath(QStringLiteral("document-pdf.png")), "PNG", 9) && ok;
    return ok ? 0 : 1;
}
