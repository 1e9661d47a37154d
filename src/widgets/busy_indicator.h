#pragma once

#include "widgets/bv_look.h"

#include <QColor>
#include <QWidget>

class QTimer;

// A small turning arc that says work is going on.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QColor colour = BvLook::Colour::onDark, int size = 18, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor _colour;
    int _size;
    int _angle = 0;
    QTimer *_timer;
};
