/*
 * Paints the brand corner of the classic screens and keeps it out of the accessibility tree's
 * visible content. setBrand decides whether the header shows and how much room it asks for;
 * paintEvent then draws the gradient and the logo or the badge with the name. The first header
 * built also installs the accessibility factory that serves all of them.
 */
#include "screens/pos/shared/classic_brand_header.h"

#include "screens/pos/shared/classic_canvas.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace {

// The header is decoration: screen readers get no role, no name and a
// header that is not shown.
class HiddenHeader : public QAccessibleWidget {
public:
    explicit HiddenHeader(QWidget *header) : QAccessibleWidget(header, QAccessible::NoRole) { }

    QAccessible::State state() const override
    {
        // Keeps what Qt reports for the widget and overrides just these two flags.
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// Answers for this class name alone; null leaves any other object to Qt's remaining factories.
QAccessibleInterface *_hiddenHeader(const QString &className, QObject *object)
{
    if (className == QLatin1String("ClassicBrandHeader") && object && object->isWidgetType())
        return new HiddenHeader(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

ClassicBrandHeader::ClassicBrandHeader(ClassicBrand brand, QWidget *parent) : QWidget(parent), _brand(brand)
{
    // A static local, so the factory is installed once, however many headers are built.
    static const bool hidden = [] {
        QAccessible::installFactory(_hiddenHeader);
        return true;
    }();
    Q_UNUSED(hidden);
    setFocusPolicy(Qt::NoFocus);
    setBrand(brand);
}

void ClassicBrandHeader::setBrand(ClassicBrand brand)
{
    _brand = brand;
    setVisible(brand != ClassicBrand::kovra);
    // The size hint switches between 0 x 0 and 255 x 70, so the layout must ask again. Between the
    // two drawn brands the size is equal and the repaint alone shows the change.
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
    // Painted before the painter is scaled, in widget pixels, so it fills the header at any scale.
    QLinearGradient ground(0, 0, 0, height());
    ground.setColorAt(0, BvLook::Colour::classicHeader);
    ground.setColorAt(1, BvLook::Colour::classicHeaderEnd);
    p.fillRect(rect(), ground);

    // Drawn in the layout's points and scaled with the canvas, as every
    // other control of the screen is.
    const qreal scale = ClassicCanvas::scaleOf(this);
    // From here on coordinates are layout points: at scale 2 a header of 510 x 140 pixels measures
    // 255 x 70, with its middle at 35.
    p.scale(scale, scale);
    const qreal width = this->width() / scale;
    const qreal middle = height() / scale / 2.0;
    if (_brand == ClassicBrand::kestrow) {
        const QPixmap logo(QStringLiteral(":/assets/classic/kestrow-logo.png"));
        const QRectF box(14, middle - 24, 48, 48);
        // If the logo cannot be loaded, the gradient stands alone.
        if (!logo.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Keeps the logo's proportions: one of 96 x 48 becomes 48 x 24, centred in the box.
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
    // Sized in pixels so that the text follows the painter's scale and not the screen's font
    // resolution.
    initial.setPixelSize(31);
    p.setFont(initial);
    p.setPen(BvLook::Colour::onDark);
    p.drawText(disc, Qt::AlignCenter, FervText::tr(QStringLiteral("T")));
    QFont name(QStringLiteral("Arial"), -1, QFont::Bold);
    name.setPixelSize(27);
    name.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
    p.setFont(name);
    p.setPen(BvLook::Colour::classicBrand);
    // The disc ends at 56, so the name starts at 65 and has 190 points left in a header 255 wide.
    // The full height centres it on the disc's middle.
    p.drawText(QRectF(disc.right() + 9, 0, width - disc.right() - 9, 2 * middle), Qt::AlignVCenter | Qt::AlignLeft,
               FervText::tr(QStringLiteral("Tallowen")));
}
