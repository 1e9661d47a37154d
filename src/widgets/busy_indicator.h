#pragma once

#include "widgets/bv_look.h"

#include <QColor>
#include <QWidget>

class QPushButton;
class QTimer;

// A small turning arc that says work is going on.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QColor colour = BvLook::Colour::onDark, int size = 18, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {_size, _size}; }

    // Where a button shows that its work runs: in place of its text (the
    // caller empties the text meanwhile) or of its icon (the caller drops
    // the icon meanwhile).
    enum class Spot { text, icon };
    // Shows or hides the small arc of `button` (made on first use, white on
    // a filled button), kept at its spot as the button resizes.
    static void showOnButton(QPushButton *button, bool busy, Spot spot = Spot::text);
    // The arc a button shows while busy; none before the first call.
    static BusyIndicator *ofButton(const QPushButton *button);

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
