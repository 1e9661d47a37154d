#pragma once

#include "screens/pos/shared/classic_line_text.h"

#include <QLabel>

// A plain-text label of the classic screens whose lines are as high as
// their design gives (a multiple of the font's size; 0 keeps the font's
// own spacing), where a QLabel would take the font's own line spacing.
class ClassicLabel : public QLabel {
public:
    explicit ClassicLabel(double lineHeight = 0);

    double lineHeight() const { return _lineHeight; }
    void setLineHeight(double lineHeight);
    // How the text is set: line height, alignment, wrapping.
    ClassicLineText::Options textOptions() const;
    // Where the text goes: the contents, less the label's margin.
    virtual QRectF textArea() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The font the text is drawn in (a fitting label's may be smaller).
    virtual QFont drawnFont() const { return font(); }

private:
    double _lineHeight;
};
