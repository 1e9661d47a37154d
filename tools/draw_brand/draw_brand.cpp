// Draws the classic screens' default brand mark, assets/classic/kestrow-logo.png:
// a rust-coloured disc holding a stylised bird in flight over a "K" stem.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 1;
    const int size = 192;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient disc(0, 0, size, size);
    disc.setColorAt(0, QColor("#d9712b"));
    disc.setColorAt(1, QColor("#9c3f12"));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(4, 4, size - 8, size - 8));

    // The stem of the K.
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(52, 44, 22, 104), 6, 6);

    // Upper wing: a swept stroke rising to the right, the bird's wing.
    QPainterPath wing;
    wing.moveTo(74, 100);
    wing.cubicTo(96, 84, 118, 60, 150, 46);
    wing.cubicTo(138, 70, 116, 96, 84, 112);
    wing.closeSubpath();
    p.drawPath(wing);

    // Lower leg of the K, the tail.
    QPainterPath tail;
    tail.moveTo(82, 104);
    tail.lineTo(100, 96);
    tail.lineTo(142, 148);
    tail.lineTo(118, 148);
    tail.closeSubpath();
    p.drawPath(tail);

    // The eye.
    p.setBrush(QColor("#9c3f12"));
    p.drawEllipse(QRectF(128, 54, 7, 7));
    p.end();
    return image.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
