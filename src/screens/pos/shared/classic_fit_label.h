#pragma once

#include "screens/pos/shared/classic_label.h"

// A label of the classic screens that shrinks its font until its text fits
// its rectangle (a table or card number, a date), rather than clip it.
class ClassicFitLabel : public ClassicLabel {
public:
    explicit ClassicFitLabel(double lineHeight = 0);

    // The contents less two pixels each side.
    QRectF textArea() const override;

protected:
    QFont drawnFont() const override;
};
