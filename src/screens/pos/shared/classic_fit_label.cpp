/*
 * Measures the text with the options it will be drawn with and lowers the font size until it fits.
 */
#include "screens/pos/shared/classic_fit_label.h"

ClassicFitLabel::ClassicFitLabel(double lineHeight) : ClassicLabel(lineHeight)
{
    setProperty("shrinksToFit", true);
}

QRectF ClassicFitLabel::textArea() const
{
    return QRectF(contentsRect()).adjusted(2, 0, -2, 0);
}

QFont ClassicFitLabel::drawnFont() const
{
    QFont fitted = font();
    const QRectF area = textArea();
    const auto fits = [&] {
        const QSizeF needed = ClassicLineText::size(text(), fitted, area.width(), textOptions());
        return needed.width() <= area.width() && needed.height() <= area.height();
    };
    // Goes down a pixel at a time and stops at 6, even if the text is still too large there.
    while (fitted.pixelSize() > 6 && !fits())
        fitted.setPixelSize(fitted.pixelSize() - 1);
    return fitted;
}
