#include "screens/pos/shared/classic_fit_label.h"

#include <QPainter>

ClassicFitLabel::ClassicFitLabel()
{
    setProperty("shrinksToFit", true);
}

void ClassicFitLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The box and border its style sheet gives it, as a plain label draws them.
    drawFrame(&p);
    QFont fitted = font();
    const QRect area = contentsRect().adjusted(2, 0, -2, 0);
    const int flags = int(alignment());
    const auto fits = [&] {
        const QRect needed = QFontMetrics(fitted).boundingRect(area, flags, text());
        return needed.width() <= area.width() && needed.height() <= area.height();
    };
    while (fitted.pixelSize() > 6 && !fits())
        fitted.setPixelSize(fitted.pixelSize() - 1);
    p.setFont(fitted);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(area, flags, text());
}
