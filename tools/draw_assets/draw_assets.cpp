/*
 * Paints artwork with QPainter and writes it to disk: a round logo, a wide background picture and
 * the frames of a looping animation. main takes their destinations from the command line in that
 * order, and a fourth argument adds two smaller renderings of the logo. Each drawing function
 * builds its own image and painter, so none depends on another having run. The logo and background
 * are saved in the format Qt picks from the file name, while the frames go out as bare pixel
 * bytes, so whatever reads them must already know their size.
 */
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

static const QColor teal("#217185");

// Drawn on a 512 grid and scaled to `side`.
void logo(const QString &path, int side)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // With side 242 the factor is about 0.473, so the 18-unit handle comes out about 8.5 pixels
    // wide.
    p.scale(side / 512.0, side / 512.0);
    QRadialGradient g(QPointF(200, 170), 360);
    g.setColorAt(0, QColor("#2e8ea5"));
    g.setColorAt(1, QColor("#17505f"));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(8, 8, 496, 496));
    // An umbrella canopy: a half disc with scalloped hem.
    QPainterPath canopy;
    canopy.moveTo(96, 260);
    // arcTo counts degrees anticlockwise from three o'clock, so 180 with a sweep of -180 runs over
    // the top to (416, 260). The rectangle's centre is at y 260, the height of the starting point,
    // so no joining line appears.
    canopy.arcTo(QRectF(96, 110, 320, 300), 180, -180);
    const int scallops = 4;
    const double w = 320.0 / scallops;
    // Runs right to left because the dome ended on the right: i = 3 goes from x 416 to 336, where
    // i = 2 takes over. Each arc passes over its top, so it cuts up into the canopy.
    for (int i = scallops - 1; i >= 0; --i)
        canopy.arcTo(QRectF(96 + i * w, 236, w, 48), 0, 180);
    canopy.closeSubpath();
    p.setBrush(QColor("#ffffff"));
    p.drawPath(canopy);
    // Ribs.
    p.setPen(QPen(QColor("#cfe6ec"), 6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i < scallops; ++i)
        p.drawLine(QPointF(256, 120), QPointF(96 + i * w, 262));
    // Handle.
    p.setPen(QPen(Qt::white, 18, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(256, 262), QPointF(256, 370));
    // drawArc counts in sixteenths of a degree, unlike arcTo. The hook starts at (256, 370), the
    // handle's lower end, and curls clockwise to the left.
    p.drawArc(QRectF(206, 340, 50, 60), 0, -180 * 16);
    // Tip.
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(256, 108), 12, 12);
    p.end();
    img.save(path);
}

void art(const QString &path)
{
    QImage img(1600, 1000, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 1000);
    bg.setColorAt(0, QColor("#217185"));
    bg.setColorAt(0.55, QColor("#6fb0c0"));
    bg.setColorAt(1, QColor("#f4f8fb"));
    p.fillRect(img.rect(), bg);
    // Soft waves across the lower half.
    for (int k = 0; k < 4; ++k) {
        QPainterPath wave;
        wave.moveTo(0, 620 + k * 70);
        // 1600 is a multiple of 40, so the last sample lands on the right edge. Each shape reaches
        // the bottom, so the translucent whites add up downwards.
        for (int x = 0; x <= 1600; x += 40)
            wave.lineTo(x, 620 + k * 70 + 28 * std::sin((x + k * 170) / 180.0));
        wave.lineTo(1600, 1000);
        wave.lineTo(0, 1000);
        wave.closeSubpath();
        p.setBrush(QColor(255, 255, 255, 34 + k * 14));
        p.setPen(Qt::NoPen);
        p.drawPath(wave);
    }
    // Receipt-like cards, lightly drawn.
    for (int i = 0; i < 6; ++i) {
        QRectF r(120 + i * 240, 120 + (i % 2) * 40, 150, 200);
        p.setBrush(QColor(255, 255, 255, 26));
        p.setPen(QPen(QColor(255, 255, 255, 60), 3));
        p.drawRoundedRect(r, 14, 14);
        for (int l = 0; l < 5; ++l)
            p.drawLine(r.left() + 20, r.top() + 40 + l * 28, r.right() - 20 - (l % 2) * 30, r.top() + 40 + l * 28);
    }
    // The place of the title band: a soft frame around it.
    QRectF band(400, 1000 * 79.0 / 240 - 10, 800, 1000 * 7.0 / 120 + 20);
    p.setBrush(QColor(255, 255, 255, 50));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(band, 18, 18);
    p.end();
    img.save(path);
}

// Writes f00.raw to f23.raw into an existing folder. t stops at 23/24, so the last frame leads
// back to the first without repeating it.
void frames(const QString &dir)
{
    const int n = 24;
    for (int f = 0; f < n; ++f) {
        QImage img(260, 260, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const double t = double(f) / n;
        // A card sliding into a terminal, with a turning ring of dots.
        for (int d = 0; d < 12; ++d) {
            // Angle and radius share the phase d / 12 + t, so a dot's size depends on its place on
            // the ring. At t = 0.25, dot 3 has phase 0.5: leftmost, radius 10.
            const double a = 2 * M_PI * (d / 12.0) + 2 * M_PI * t;
            const double s = 6 + 8 * std::fmod(d / 12.0 + t, 1.0);
            p.setBrush(teal);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(130 + 104 * std::cos(a), 130 + 104 * std::sin(a)), s, s);
        }
        p.setBrush(Qt::white);
        p.setPen(QPen(teal, 5));
        p.drawRoundedRect(QRectF(78, 70, 104, 130), 14, 14); // terminal
        p.setBrush(teal);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(92, 84, 76, 34), 6, 6); // screen
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawEllipse(QPointF(104 + c * 26, 140 + r * 18), 5, 5); // keys
        // The card goes down and back up within one loop: y is 30 at f = 0 and 70 at f = 12.
        const double y = 30 + 40 * std::sin(M_PI * t);
        p.setBrush(QColor("#f2b134"));
        p.setPen(QPen(Qt::white, 3));
        p.drawRoundedRect(QRectF(100, y, 60, 38), 6, 6); // card
        p.end();
        QFile out(QString("%1/f%2.raw").arg(dir).arg(f, 2, 10, QChar('0')));
        out.open(QIODevice::WriteOnly);
        for (int yy = 0; yy < 260; ++yy)
            for (int xx = 0; xx < 260; ++xx) {
                // Rows go top to bottom as R, G, B, A with straight alpha, 270,400 bytes a frame.
                QRgb px = img.pixel(xx, yy);
                char b[4] = {char(qRed(px)), char(qGreen(px)), char(qBlue(px)), char(qAlpha(px))};
                out.write(b, 4);
            }
    }
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    logo(argv[1], 512);
    art(argv[2]);
    frames(argv[3]);
    // The sign-in screen's two sizes, so that it shows them unscaled.
    if (argc > 4) {
        for (int side : {242, 190})
            logo(QStringLiteral("%1/logo-ombrel-%2.png").arg(QString::fromLocal8Bit(argv[4])).arg(side), side);
    }
}
