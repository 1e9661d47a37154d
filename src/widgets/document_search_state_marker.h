#pragma once

#include "models/row.h"

#include <QPixmap>
#include <QString>

// The state mark of a document search row: red when cancelled, blue when
// internal, green otherwise; nothing for a row that names document 0. The
// label (the row's translated state) is its tooltip and accessible name.
// A value the results grid draws in its state column: no widget per row.
class DocumentSearchStateMarker {
public:
    DocumentSearchStateMarker(const Row &row, QString label);

    // "ball_glass_redS", "ball_blueS", "ball_greenS", or empty without a mark.
    const QString &imageName() const { return _image; }
    // The tooltip and accessible name; empty without a mark.
    const QString &label() const { return _label; }
    // The 18 by 18 picture at a device pixel ratio; null without a mark.
    QPixmap pixmap(qreal scale) const { return pixmap(_image, scale); }

    static QString imageFor(const Row &row);
    static QPixmap pixmap(const QString &image, qreal scale);
    static constexpr int size = 18;

private:
    QString _image;
    QString _label;
};
