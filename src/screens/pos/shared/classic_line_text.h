#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <Qt>

class QPainter;

// Text of the classic screens set in lines of a height given as a multiple
// of the font's size (1.15 on the sales screen, 1.12 on the sprite buttons'
// captions), rather than the font's own line spacing. Each line's glyphs
// sit in the middle of its line. A factor of 0 keeps the font's own spacing.
namespace ClassicLineText {

// The sales screen's texts.
inline constexpr double salesScreenLineHeight = 1.15;

struct Options {
    double lineHeight = 0;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;
};

// The width and height the text takes at `width` (wrapped when asked; a
// line break always starts a line).
QSizeF size(const QString &text, const QFont &font, qreal width, const Options &options);
// Draws it inside `area`, placed as the alignment says (vertically on the
// whole block of lines), with the painter's pen.
void draw(QPainter &painter, const QRectF &area, const QString &text, const Options &options);

} // namespace ClassicLineText
