#pragma once

#include <QLabel>

// A label of the classic screens that shrinks its font until its text fits
// its rectangle (a table or card number, a date), rather than clip it.
class ClassicFitLabel : public QLabel {
public:
    ClassicFitLabel();

protected:
    void paintEvent(QPaintEvent *event) override;
};
