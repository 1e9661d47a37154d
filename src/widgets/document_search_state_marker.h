#pragma once

#include "models/row.h"

#include <QLabel>

// The state mark of a document search row: red when cancelled, blue when
// internal, green otherwise; nothing for a row that names document 0. The
// label (the row's translated state) is its tooltip and accessible name.
class DocumentSearchStateMarker : public QLabel {
    Q_OBJECT
public:
    DocumentSearchStateMarker(const Row &row, const QString &label, QWidget *parent = nullptr);

    // "ball_glass_redS", "ball_blueS", "ball_greenS", or empty without a mark.
    const QString &imageName() const { return _image; }

    static QString imageFor(const Row &row);

private:
    QString _image;
};
