#include "screens/pos/shared/classic_brand_header.h"

#include "texts/ferv_text.h"
#include "widgets/bv_look.h"

#include <QPainter>

ClassicBrandHeader::ClassicBrandHeader(ClassicBrand brand, QWidget *parent) : QWidget(parent), _brand(brand)
{
    // Decoration only: nothing for screen readers.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    setBrand(brand);
}

void ClassicBrandHeader::setBrand(ClassicBrand brand)
{
    _brand = brand;
    setVisible(brand != ClassicBrand::kovra);
    updateGeometry();
    update();
}

QSize ClassicBrandHeader::sizeHint() const
{
    return _brand == ClassicBrand::kovra ? QSize(0, 0) : QSize(255, 70);
}

void ClassicBrandHeader::paintEvent(QPaintEvent *)
{
    if (_brand == ClassicBrand::kovra)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, height());
    ground.setColorAt(0, BvLook::Colour::classicHeader);
    ground.setColorAt(1, BvLook::Colour::classicHeaderEnd);
    p.fillRect(rect(), ground);

    const qreal middle = height() / 2.0;
    if (_brand == ClassicBrand::kestrow) {
        const QPixmap logo(QStringLiteral(":/assets/classic/kestrow-logo.png"));
        const QRectF box(14, middle - 24, 48, 48);
        if (!logo.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const QSizeF fitted = QSizeF(logo.size()).scaled(box.size(), Qt::KeepAspectRatio);
            p.drawPixmap(QRectF(box.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted), logo,
                         QRectF(logo.rect()));
        }
        return;
    }
    // tallowen: the initial in a blue disc, then the name.
    const QRectF disc(14, middle - 21, 42, 42);
    p.setPen(Qt::NoPen);
    p.setBrush(BvLook::Colour::classicBrand);
    p.drawEllipse(disc);
    QFont initial(QStringLiteral("Arial"), -1, QFont::Bold);
    initial.setPixelSize(31);
    p.setFont(initial);
    p.setPen(Qt::white);
    p.drawText(disc, Qt::AlignCenter, FervText::tr(QStringLiteral("T")));
    QFont name(QStringLiteral("Arial"), -1, QFont::Bold);
    name.setPixelSize(27);
    name.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
    p.setFont(name);
    p.setPen(BvLook::Colour::classicBrand);
    p.drawText(QRectF(disc.right() + 9, 0, width() - disc.right() - 9, height()), Qt::AlignVCenter | Qt::AlignLeft,
               FervText::tr(QStringLiteral("Tallowen")));
}
