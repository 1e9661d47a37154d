#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

// Flat illustrations of the demo shop's articles, drawn with QPainter on a
// 100 x 100 grid and scaled: a cup, a tart, a bottle, a plate... in two
// colours, the content's and the container's. No text, so they draw without
// a windowing system.
namespace ArticleArt {

// The kinds that `draw` knows.
QStringList kinds();
// The picture of one kind, `size` pixels square; an unknown kind draws a
// plain box.
QImage draw(const QString &kind, const QColor &main, const QColor &accent, int size = 192);
// The same, as PNG bytes.
QByteArray png(const QString &kind, const QColor &main, const QColor &accent, int size = 192);

} // namespace ArticleArt
