/*
 * Paints small article pictures with QPainter, one free function per kind, and hands them out as a
 * QImage or as PNG bytes. A request goes from png() to draw(), which prepares the canvas, the
 * scale and the background tile, then looks the kind up in the _painters() table and runs the
 * function found there. The painting functions share one signature, so those with no use for the
 * second colour leave it unnamed. What they share while running is the painter's pen and brush,
 * set through _fill and _line and kept until the next such call. Shapes go down back to front, so
 * the order of the draw calls decides what stays visible.
 */
#include "article_art.h"

#include <QBuffer>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

namespace {

const QColor _white(0xff, 0xff, 0xff);
// The fourth number is the alpha: at 150 of 255 the tile and the shadow still show through the
// glass.
const QColor _glass(0xdd, 0xee, 0xf4, 150);
const QColor _shadow(0, 0, 0, 28);
const QColor _green(0x4c, 0x9a, 0x3c);
const QColor _bread(0xd8, 0x9a, 0x4e);

using Painter = std::function<void(QPainter &, const QColor &, const QColor &)>;

// Sets up filled shapes without an outline. The setting lasts until the next _fill, _line or
// restore(), which is why several shapes often follow a single call.
void _fill(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
}

void _line(QPainter &p, const QColor &color, qreal width)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// Centres the ellipse on x = 50, so a width of 70 spans 15 to 85; y is its top edge, not its
// middle. It is called before the article is painted, so the article covers part of it.
void _groundShadow(QPainter &p, qreal width = 60, qreal y = 84)
{
    _fill(p, _shadow);
    p.drawEllipse(QRectF(50 - width / 2, y, width, 8));
}

void _steam(QPainter &p)
{
    _line(p, QColor(0x9a, 0xa8, 0xb0, 160), 2.4);
    for (int i = 0; i < 3; ++i) {
        QPainterPath path;
        const qreal x = 38 + i * 12;
        path.moveTo(x, 34);
        // The two control points pull to opposite sides, 5 left and then 5 right, which bends each
        // wisp into an S. The wisps start at x = 38, 50 and 62.
        path.cubicTo(x - 5, 28, x + 5, 24, x, 16);
        p.drawPath(path);
    }
}

void _cup(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 70, 82);
    _fill(p, accent.darker(110));
    p.drawEllipse(QRectF(14, 74, 72, 12)); // saucer
    _line(p, accent, 6);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at -90 and sweeping 180 degrees gives the right half of the circle; the body,
    // painted afterwards, overlaps its open ends.
    p.drawArc(QRectF(64, 46, 18, 18), -90 * 16, 180 * 16); // handle
    QPainterPath body;
    body.moveTo(24, 42);
    body.lineTo(76, 42);
    body.cubicTo(76, 66, 66, 78, 50, 78);
    body.cubicTo(34, 78, 24, 66, 24, 42);
    _fill(p, accent);
    p.drawPath(body);
    // The drink's surface is centred on y = 42, the flat top of the body, so it hides that
    // straight edge and reads as a round opening.
    _fill(p, main);
    p.drawEllipse(QRectF(25, 37, 50, 10));
    _fill(p, main.lighter(140));
    p.drawEllipse(QRectF(38, 39, 18, 4));
    _steam(p);
}

// Draws a whole cup first and then lays the string and the tag over it, so any change to the shape
// of _cup moves the rim these fixed points hang from.
void _tea(QPainter &p, const QColor &main, const QColor &accent)
{
    _cup(p, main, accent);
    _line(p, QColor(0xee, 0xee, 0xee), 1.2);
    p.drawLine(QPointF(44, 40), QPointF(36, 62));
    _fill(p, QColor(0xf3, 0xc6, 0x3f));
    p.drawRect(QRectF(31, 60, 9, 10)); // the tag
}

void _tallGlass(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 44, 84);
    QPainterPath glass;
    glass.moveTo(32, 14);
    glass.lineTo(68, 14);
    glass.lineTo(64, 86);
    glass.lineTo(36, 86);
    glass.closeSubpath();
    _fill(p, _glass);
    p.drawPath(glass);
    p.save();
    // The drink is painted as plain rectangles wider than the glass, and the clip trims them to
    // its slanted sides. The accent band ends at y = 36, two units below the top of the drink at
    // 34, so no gap opens between them.
    p.setClipPath(glass);
    _fill(p, main);
    p.drawRect(QRectF(20, 34, 60, 60));
    _fill(p, accent);
    p.drawRect(QRectF(20, 26, 60, 10)); // foam or pulp
    // Drops the clip, and also brings back the pen and brush from before save(), so a new _fill
    // must come before the highlight.
    p.restore();
    _fill(p, QColor(255, 255, 255, 110));
    p.drawRect(QRectF(36, 18, 4, 62));
}

void _wine(QPainter &p, const QColor &main, const QColor &)
{
    _groundShadow(p, 40, 86);
    _fill(p, _glass.darker(105));
    p.drawEllipse(QRectF(34, 84, 32, 6)); // foot
    p.drawRect(QRectF(48, 54, 4, 32)); // stem
    QPainterPath bowl;
    bowl.moveTo(30, 12);
    bowl.lineTo(70, 12);
    bowl.cubicTo(72, 44, 62, 56, 50, 56);
    bowl.cubicTo(38, 56, 28, 44, 30, 12);
    p.drawPath(bowl);
    p.save();
    // The rectangle starts at y = 30 while the bowl starts at 12, which leaves the upper part of
    // the glass empty; the clip rounds the wine off at the bottom.
    p.setClipPath(bowl);
    _fill(p, main);
    p.drawRect(QRectF(20, 30, 60, 30));
    p.restore();
    _fill(p, QColor(255, 255, 255, 120));
    p.drawEllipse(QRectF(36, 18, 5, 20));
}

void _beer(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 56, 84);
    _line(p, _glass.darker(120), 6);
    p.drawRoundedRect(QRectF(62, 36, 16, 30), 6, 6); // handle
    _fill(p, _glass);
    p.drawRoundedRect(QRectF(26, 22, 40, 64), 4, 4);
    _fill(p, main);
    p.drawRect(QRectF(29, 34, 34, 49));
    _fill(p, accent);
    // Four circles 16 wide at steps of 10 overlap by 6, and every second one sits 3 lower, which
    // gives the foam an uneven top. The rectangle after them closes the gaps at the bottom.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QRectF(24 + i * 10, 16 + (i % 2) * 3, 16, 16)); // foam
    p.drawRect(QRectF(28, 26, 36, 9));
    _fill(p, QColor(255, 255, 255, 150));
    // The remainder scatters the bubbles without random numbers, so each run draws the same
    // picture: x is 36, 43, 50, 37 and 44 while y goes down by 7.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QRectF(36 + (i * 7) % 20, 44 + i * 7, 3, 3)); // bubbles
}

void _bottle(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 40, 86);
    QPainterPath bottle;
    bottle.moveTo(44, 8);
    bottle.lineTo(56, 8);
    bottle.lineTo(56, 26);
    bottle.cubicTo(66, 32, 68, 38, 68, 46);
    bottle.lineTo(68, 84);
    bottle.quadTo(68, 88, 64, 88);
    bottle.lineTo(36, 88);
    bottle.quadTo(32, 88, 32, 84);
    bottle.lineTo(32, 46);
    bottle.cubicTo(32, 38, 34, 32, 44, 26);
    bottle.closeSubpath();
    _fill(p, main);
    p.drawPath(bottle);
    _fill(p, accent);
    p.drawRect(QRectF(42, 4, 16, 8)); // cap
    // The label is as wide as the bottle and needs no clip, because the sides are vertical between
    // y = 46 and 84. Moving it above 46 would let its corners stick out at the shoulders.
    p.drawRect(QRectF(32, 52, 36, 22)); // label
    _fill(p, main.darker(120));
    p.drawRect(QRectF(38, 60, 24, 6));
    _fill(p, QColor(255, 255, 255, 90));
    p.drawRect(QRectF(36, 40, 4, 40));
}

void _can(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 44, 86);
    _fill(p, QColor(0xc4, 0xcc, 0xd2));
    p.drawRoundedRect(QRectF(30, 12, 40, 76), 8, 8);
    _fill(p, main);
    // Leaves 8 units of metal at the top and at the bottom, exactly the corner radius, so the
    // square corners of this band stay inside the can.
    p.drawRect(QRectF(30, 20, 40, 60));
    _fill(p, accent);
    QPainterPath wave;
    // The upper edge runs left to right and the lower edge back right to left, so the path closes
    // into a band that meets both sides of the can.
    wave.moveTo(30, 52);
    wave.cubicTo(42, 40, 58, 64, 70, 48);
    wave.lineTo(70, 60);
    wave.cubicTo(58, 74, 42, 52, 30, 64);
    wave.closeSubpath();
    p.drawPath(wave);
    _fill(p, QColor(255, 255, 255, 80));
    p.drawRect(QRectF(36, 20, 5, 60));
}

void _tart(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 76, 76);
    QPainterPath shell;
    shell.moveTo(12, 50);
    shell.lineTo(88, 50);
    shell.lineTo(78, 78);
    shell.lineTo(22, 78);
    shell.closeSubpath();
    _fill(p, accent);
    p.drawPath(shell);
    _line(p, accent.darker(125), 1.5);
    for (int x = 24; x <= 76; x += 8)
        p.drawLine(QPointF(x, 54), QPointF(x + (x - 50) * 0.1, 76));
    _fill(p, accent.lighter(110));
    // This rim is centred on the shell's top edge at y = 50, and the smaller filling painted over
    // it leaves a ring of pastry showing.
    p.drawEllipse(QRectF(10, 40, 80, 20));
    _fill(p, main);
    p.drawEllipse(QRectF(16, 42, 68, 15));
    _fill(p, QColor(0x6b, 0x3a, 0x16, 200)); // caramelised spots
    p.drawEllipse(QRectF(30, 45, 10, 5));
    p.drawEllipse(QRectF(52, 47, 8, 4));
    p.drawEllipse(QRectF(62, 44, 6, 4));
}

void _croissant(QPainter &p, const QColor &main, const QColor &)
{
    _groundShadow(p, 80, 76);
    const qreal widths[] = {14, 20, 28, 20, 14};
    const qreal xs[] = {10, 22, 36, 58, 72};
    const qreal ys[] = {54, 42, 34, 42, 54};
    // Five overlapping ellipses from left to right, each painted over the one before, in
    // alternating shades so the segments stay apart. The middle one is the tallest: the heights
    // are 26, 30, 34, 30 and 26.
    for (int i = 0; i < 5; ++i) {
        _fill(p, i % 2 ? main.darker(112) : main);
        p.drawEllipse(QRectF(xs[i], ys[i], widths[i] + 4, 34 - std::abs(2 - i) * 4));
    }
    _fill(p, QColor(255, 255, 255, 60));
    p.drawEllipse(QRectF(40, 38, 14, 6));
}

void _donut(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 72, 78);
    QPainterPath ring;
    ring.addEllipse(QRectF(14, 26, 72, 54));
    ring.addEllipse(QRectF(40, 45, 20, 14));
    // With the odd-even rule, a point inside both ellipses counts as outside, so the hole stays
    // unpainted and the tile shows through. The icing repeats the same inner ellipse; if the two
    // differ, the holes no longer line up.
    ring.setFillRule(Qt::OddEvenFill);
    _fill(p, _bread);
    p.drawPath(ring);
    QPainterPath icing;
    icing.addEllipse(QRectF(17, 26, 66, 46));
    icing.addEllipse(QRectF(40, 45, 20, 14));
    icing.setFillRule(Qt::OddEvenFill);
    _fill(p, main);
    p.drawPath(icing);
    const QColor sprinkles[] = {accent, _white, QColor(0x5c, 0xb8, 0xe6)};
    for (int i = 0; i < 12; ++i) {
        _line(p, sprinkles[i % 3], 2.4);
        // Twelve steps of 0.52 radians end at 5.72, just short of a full turn of about 6.28, so
        // the first and last sprinkles do not meet. The 25 by 16 ellipse keeps their starting
        // points between the hole and the edge of the icing.
        const qreal angle = i * 0.52;
        const QPointF c(50 + 25 * std::cos(angle), 51 + 16 * std::sin(angle));
        p.drawLine(c, c + QPointF(3, (i % 2) ? 2 : -2));
    }
}

void _muffin(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 56, 84);
    QPainterPath paper;
    paper.moveTo(24, 50);
    paper.lineTo(76, 50);
    paper.lineTo(68, 86);
    paper.lineTo(32, 86);
    paper.closeSubpath();
    _fill(p, accent);
    p.drawPath(paper);
    _line(p, accent.darker(120), 1.5);
    // The lower ends are drawn in to three quarters of their distance from the centre, so the
    // pleats follow the narrowing paper: the line from x = 30 ends at 35.
    for (int x = 30; x <= 70; x += 7)
        p.drawLine(QPointF(x, 52), QPointF(50 + (x - 50) * 0.75, 84));
    _fill(p, main);
    p.drawEllipse(QRectF(18, 22, 64, 40));
    _fill(p, main.darker(140));
    // Remainders spread the chips in a fixed pattern; for example i = 3 gives 39 % 38 = 1 and 21 %
    // 18 = 3, so that chip lies at 31, 33.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QRectF(30 + (i * 13) % 38, 30 + (i * 7) % 18, 5, 5)); // chips
}

void _loaf(QPainter &p, const QColor &main, const QColor &)
{
    _groundShadow(p, 84, 78);
    _fill(p, main);
    p.drawRoundedRect(QRectF(10, 38, 80, 42), 20, 20);
    _fill(p, main.lighter(112));
    p.drawEllipse(QRectF(12, 30, 76, 32));
    _line(p, main.darker(135), 3);
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(26 + i * 14, 38), QPointF(34 + i * 14, 52));
}

void _cake(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 76, 80);
    QPainterPath side;
    side.moveTo(14, 50);
    side.lineTo(82, 36);
    side.lineTo(82, 70);
    side.lineTo(14, 84);
    side.closeSubpath();
    _fill(p, main);
    p.drawPath(side);
    _fill(p, accent);
    // Both edges of this band rise 14 units from left to right, the same slope as the top and
    // bottom of the side, so the filling looks parallel to them.
    QPainterPath layer;
    layer.moveTo(14, 64);
    layer.lineTo(82, 50);
    layer.lineTo(82, 56);
    layer.lineTo(14, 70);
    layer.closeSubpath();
    p.drawPath(layer);
    QPainterPath top;
    top.moveTo(14, 50);
    top.lineTo(50, 22);
    top.lineTo(82, 36);
    top.closeSubpath();
    _fill(p, main.darker(115));
    p.drawPath(top);
    _fill(p, QColor(0xc8, 0x1d, 0x3a));
    p.drawEllipse(QRectF(44, 20, 10, 10)); // a cherry
}

void _bowl(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 70, 80);
    _fill(p, main);
    // The contents are painted before the bowl, whose flat top at y = 42 covers the lower half of
    // this ellipse; only the heap above the rim remains. The two darker pieces come last, over the
    // rim.
    p.drawEllipse(QRectF(14, 32, 72, 20));
    QPainterPath bowl;
    bowl.moveTo(10, 42);
    bowl.lineTo(90, 42);
    bowl.cubicTo(88, 70, 70, 82, 50, 82);
    bowl.cubicTo(30, 82, 12, 70, 10, 42);
    _fill(p, accent);
    p.drawPath(bowl);
    _fill(p, accent.lighter(115));
    p.drawRect(QRectF(10, 40, 80, 4));
    _fill(p, main.darker(125));
    p.drawEllipse(QRectF(34, 34, 8, 5));
    p.drawEllipse(QRectF(56, 36, 10, 5));
}

void _plate(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 88, 74);
    _fill(p, QColor(0xe4, 0xe9, 0xec));
    p.drawEllipse(QRectF(6, 30, 88, 48));
    _fill(p, _white);
    p.drawEllipse(QRectF(16, 36, 68, 36));
    _fill(p, main);
    p.drawRoundedRect(QRectF(24, 42, 30, 20), 8, 8); // the main part
    _fill(p, accent);
    for (int i = 0; i < 5; ++i)
        p.drawRoundedRect(QRectF(56 + i * 3, 42 + (i % 2) * 3, 4, 22), 2, 2); // the side
    _fill(p, _green);
    p.drawEllipse(QRectF(44, 56, 12, 10));
}

void _sandwich(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 80, 78);
    // Each slice is a triangle with its tip at y and its base 40 lower. The calls go from the
    // bottom layer up with a shrinking y, so each one hides the previous except for a strip at the
    // base: 6 units of bread, then 3 of green, 3 of main and 6 of accent.
    auto slice = [&p](qreal y, const QColor &color) {
        QPainterPath path;
        path.moveTo(12, y + 40);
        path.lineTo(50, y);
        path.lineTo(88, y + 40);
        path.closeSubpath();
        _fill(p, color);
        p.drawPath(path);
    };
    slice(40, _bread.lighter(120));
    slice(34, _green);
    slice(31, main);
    slice(28, accent);
    slice(22, _bread.lighter(130));
}

void _burger(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 80, 82);
    _fill(p, _bread);
    p.drawRoundedRect(QRectF(16, 68, 68, 14), 7, 7);
    _fill(p, main);
    p.drawRoundedRect(QRectF(14, 56, 72, 14), 7, 7);
    _fill(p, accent);
    QPainterPath cheese;
    cheese.moveTo(16, 56);
    cheese.lineTo(84, 56);
    cheese.lineTo(70, 64);
    cheese.lineTo(56, 58);
    cheese.lineTo(40, 64);
    cheese.closeSubpath();
    p.drawPath(cheese);
    _fill(p, _green);
    p.drawRoundedRect(QRectF(12, 50, 76, 8), 4, 4);
    _fill(p, _bread);
    QPainterPath top;
    top.moveTo(14, 52);
    // With the ends at y = 52 and the control points at 20, the curve peaks three quarters of the
    // way up, at y = 28. The seeds start at 32 and must stay under that dome.
    top.cubicTo(14, 20, 86, 20, 86, 52);
    top.closeSubpath();
    p.drawPath(top);
    _fill(p, QColor(0xfa, 0xf0, 0xd8));
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QRectF(30 + i * 9, 32 + (i % 2) * 5, 3, 5)); // seeds
}

void _pizza(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 70, 80);
    QPainterPath slice;
    slice.moveTo(50, 84);
    slice.lineTo(16, 22);
    slice.quadTo(50, 8, 84, 22);
    slice.closeSubpath();
    _fill(p, _bread);
    p.drawPath(slice);
    QPainterPath cheese;
    cheese.moveTo(50, 78);
    cheese.lineTo(21, 27);
    cheese.quadTo(50, 16, 79, 27);
    cheese.closeSubpath();
    _fill(p, accent);
    p.drawPath(cheese);
    _fill(p, main);
    p.drawEllipse(QRectF(36, 30, 11, 11));
    p.drawEllipse(QRectF(54, 34, 10, 10));
    p.drawEllipse(QRectF(44, 52, 9, 9));
}

void _iceCream(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 30, 88);
    QPainterPath cone;
    cone.moveTo(30, 46);
    cone.lineTo(70, 46);
    cone.lineTo(50, 90);
    cone.closeSubpath();
    _fill(p, QColor(0xe0, 0xa8, 0x5c));
    p.drawPath(cone);
    _line(p, QColor(0xb7, 0x7f, 0x3c), 1.4);
    for (int i = 0; i < 4; ++i) {
        // The two sets of lines mirror each other about x = 50 and draw closer towards the tip,
        // which gives the waffle pattern. The scoops painted afterwards cover their upper ends.
        p.drawLine(QPointF(34 + i * 9, 46), QPointF(44 + i * 4, 80));
        p.drawLine(QPointF(66 - i * 9, 46), QPointF(56 - i * 4, 80));
    }
    _fill(p, accent);
    p.drawEllipse(QRectF(27, 30, 30, 26));
    _fill(p, main);
    p.drawEllipse(QRectF(43, 28, 30, 26));
    p.drawEllipse(QRectF(34, 10, 32, 28));
}

void _flan(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 84, 80);
    _fill(p, _white);
    p.drawEllipse(QRectF(8, 66, 84, 18));
    QPainterPath body;
    body.moveTo(26, 36);
    body.lineTo(74, 36);
    body.lineTo(82, 74);
    body.lineTo(18, 74);
    body.closeSubpath();
    _fill(p, main);
    p.drawPath(body);
    _fill(p, accent);
    p.drawEllipse(QRectF(25, 30, 50, 12));
    QPainterPath drip;
    // The drips start inside the sauce ellipse above and share its colour, so the two merge. A
    // quadratic curve goes only halfway to its control point: the second drip aims at 58 but hangs
    // down to 49.
    drip.moveTo(28, 38);
    drip.quadTo(30, 52, 33, 40);
    drip.quadTo(44, 58, 50, 40);
    drip.quadTo(60, 50, 66, 40);
    drip.quadTo(70, 48, 73, 38);
    drip.closeSubpath();
    p.drawPath(drip);
}

void _fruit(QPainter &p, const QColor &main, const QColor &)
{
    _groundShadow(p, 60, 82);
    _fill(p, main);
    p.drawEllipse(QRectF(18, 30, 36, 54));
    p.drawEllipse(QRectF(46, 30, 36, 54));
    _line(p, QColor(0x6b, 0x4a, 0x2b), 3);
    p.drawLine(QPointF(50, 34), QPointF(54, 18));
    _fill(p, _green);
    QPainterPath leaf;
    leaf.moveTo(54, 22);
    leaf.quadTo(66, 10, 76, 18);
    leaf.quadTo(66, 28, 54, 22);
    p.drawPath(leaf);
    _fill(p, QColor(255, 255, 255, 90));
    p.drawEllipse(QRectF(28, 40, 8, 14));
}

void _carton(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 50, 86);
    _fill(p, _white);
    p.drawRect(QRectF(28, 34, 44, 54));
    QPainterPath roof;
    roof.moveTo(28, 34);
    roof.lineTo(36, 16);
    roof.lineTo(64, 16);
    roof.lineTo(72, 34);
    roof.closeSubpath();
    _fill(p, QColor(0xe8, 0xec, 0xef));
    p.drawPath(roof);
    _fill(p, QColor(0xd0, 0xd6, 0xdb));
    p.drawRect(QRectF(36, 10, 28, 6));
    _fill(p, main);
    p.drawRect(QRectF(28, 56, 44, 32));
    _fill(p, accent);
    p.drawEllipse(QRectF(40, 40, 20, 20));
}

void _jar(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 56, 86);
    _fill(p, _glass);
    p.drawRoundedRect(QRectF(24, 24, 52, 64), 10, 10);
    _fill(p, main);
    p.drawRoundedRect(QRectF(27, 36, 46, 49), 8, 8);
    _fill(p, accent);
    p.drawRoundedRect(QRectF(22, 14, 56, 14), 3, 3);
    _fill(p, QColor(0xfa, 0xf4, 0xe4));
    p.drawRect(QRectF(30, 50, 40, 18));
    // Painted after the contents and the label, because the shine lies on the glass in front of
    // both.
    _fill(p, QColor(255, 255, 255, 100));
    p.drawRect(QRectF(30, 36, 4, 44));
}

void _bag(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 64, 86);
    QPainterPath bag;
    bag.moveTo(24, 20);
    bag.lineTo(76, 20);
    bag.lineTo(80, 86);
    bag.lineTo(20, 86);
    bag.closeSubpath();
    _fill(p, main);
    p.drawPath(bag);
    _fill(p, main.darker(115));
    p.drawRect(QRectF(24, 14, 52, 10));
    _fill(p, accent);
    p.drawEllipse(QRectF(30, 44, 40, 30));
    // This opening is painted in the bag's own colour and is not a real hole as in _donut, because
    // the bag has to show behind it.
    _fill(p, main);
    p.drawEllipse(QRectF(42, 54, 16, 10));
}

void _cheese(QPainter &p, const QColor &main, const QColor &)
{
    _groundShadow(p, 80, 78);
    QPainterPath wedge;
    wedge.moveTo(10, 50);
    wedge.lineTo(86, 30);
    wedge.lineTo(86, 70);
    wedge.lineTo(10, 80);
    wedge.closeSubpath();
    _fill(p, main);
    p.drawPath(wedge);
    QPainterPath top;
    top.moveTo(10, 50);
    top.lineTo(60, 22);
    top.lineTo(86, 30);
    top.closeSubpath();
    _fill(p, main.lighter(115));
    p.drawPath(top);
    _fill(p, main.darker(120));
    p.drawEllipse(QRectF(26, 58, 10, 8));
    p.drawEllipse(QRectF(52, 50, 12, 10));
    p.drawEllipse(QRectF(70, 58, 8, 7));
}

void _eggs(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 84, 80);
    _fill(p, accent);
    p.drawRoundedRect(QRectF(8, 54, 84, 28), 6, 6);
    _fill(p, main);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(14 + i * 26, 30, 20, 28));
    // The cups go over the eggs, hiding their lower ends from y = 52, so the eggs seem to sit in
    // the carton. Each cup is 4 wider than its egg and shares its centre.
    _fill(p, accent.darker(110));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(12 + i * 26, 52, 24, 10));
}

void _toast(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 70, 84);
    QPainterPath slice;
    slice.moveTo(20, 86);
    slice.lineTo(20, 40);
    slice.cubicTo(6, 38, 10, 12, 30, 14);
    slice.lineTo(70, 14);
    slice.cubicTo(90, 12, 94, 38, 80, 40);
    slice.lineTo(80, 86);
    slice.closeSubpath();
    _fill(p, main.darker(130)); // the crust
    p.drawPath(slice);
    // The crumb repeats the outline of the slice about 5 units further in, and what it leaves
    // uncovered is the crust.
    QPainterPath crumb;
    crumb.moveTo(25, 82);
    crumb.lineTo(25, 44);
    crumb.cubicTo(14, 40, 16, 20, 31, 19);
    crumb.lineTo(69, 19);
    crumb.cubicTo(84, 20, 86, 40, 75, 44);
    crumb.lineTo(75, 82);
    crumb.closeSubpath();
    _fill(p, main.lighter(125));
    p.drawPath(crumb);
    _fill(p, accent);
    p.drawRoundedRect(QRectF(38, 40, 24, 14), 4, 4); // butter
}

// Also stands in for a kind that has no entry in the table, so it should stay neutral enough to
// pass for any article.
void _box(QPainter &p, const QColor &main, const QColor &accent)
{
    _groundShadow(p, 70, 84);
    _fill(p, main);
    p.drawRect(QRectF(18, 30, 64, 54));
    _fill(p, accent);
    p.drawRect(QRectF(18, 30, 64, 10));
}

// Built on the first call and shared afterwards. A new picture needs its function above and an
// entry here; without the entry, draw() gives the box and kinds() does not list it. The keys are
// case-sensitive.
const QHash<QString, Painter> &_painters()
{
    static const QHash<QString, Painter> painters{
        {QStringLiteral("cup"), _cup},
        {QStringLiteral("tea"), _tea},
        {QStringLiteral("tallGlass"), _tallGlass},
        {QStringLiteral("wine"), _wine},
        {QStringLiteral("beer"), _beer},
        {QStringLiteral("bottle"), _bottle},
        {QStringLiteral("can"), _can},
        {QStringLiteral("tart"), _tart},
        {QStringLiteral("croissant"), _croissant},
        {QStringLiteral("donut"), _donut},
        {QStringLiteral("muffin"), _muffin},
        {QStringLiteral("loaf"), _loaf},
        {QStringLiteral("cake"), _cake},
        {QStringLiteral("bowl"), _bowl},
        {QStringLiteral("plate"), _plate},
        {QStringLiteral("sandwich"), _sandwich},
        {QStringLiteral("burger"), _burger},
        {QStringLiteral("pizza"), _pizza},
        {QStringLiteral("iceCream"), _iceCream},
        {QStringLiteral("flan"), _flan},
        {QStringLiteral("fruit"), _fruit},
        {QStringLiteral("carton"), _carton},
        {QStringLiteral("jar"), _jar},
        {QStringLiteral("bag"), _bag},
        {QStringLiteral("cheese"), _cheese},
        {QStringLiteral("eggs"), _eggs},
        {QStringLiteral("toast"), _toast},
        {QStringLiteral("box"), _box},
    };
    return painters;
}

} // namespace

namespace ArticleArt {

QStringList kinds()
{
    QStringList names = _painters().keys();
    // A QHash returns its keys in no fixed order, so sorting keeps the list the same from run to
    // run.
    names.sort();
    return names;
}

// The tile takes its hue from main, at a fixed low saturation and high lightness. A grey main has
// no hue and hslHue() returns -1, so hue 200 is used instead. A size of zero or less gives a null
// image.
QImage draw(const QString &kind, const QColor &main, const QColor &accent, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting; the corners
    // outside the rounded tile stay transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on, coordinates and pen widths are in hundredths of the side; at size 192 one unit
    // is 1.92 pixels.
    p.scale(size / 100.0, size / 100.0);
    // A soft tile of the content's hue behind every picture.
    _fill(p, QColor::fromHsl(main.hslHue() < 0 ? 200 : main.hslHue(), 70, 238));
    p.drawRoundedRect(QRectF(0, 0, 100, 100), 16, 16);
    // Runs with the scale already set and the tile already painted, so a painting function must
    // keep to the 0 to 100 grid and undo any clip it sets.
    _painters().value(kind, _box)(p, main, accent);
    // Ends painting before the image is handed out, so the caller does not receive it with a
    // painter still active on it.
    p.end();
    return image;
}

QByteArray png(const QString &kind, const QColor &main, const QColor &accent, int size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to take it from. A null image writes
    // nothing, so the result is then an empty array.
    draw(kind, main, accent, size).save(&buffer, "PNG");
    return bytes;
}

} // namespace ArticleArt
