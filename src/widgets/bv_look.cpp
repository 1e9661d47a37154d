#include "widgets/bv_look.h"

#include "texts/ferv_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QDialogButtonBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextDocument>
#include <QVBoxLayout>
#include <qdrawutil.h>
#include <vector>

namespace {

// Fusion, with a focus mark that shows on every button, whatever its style
// sheet: a flat or filled button otherwise looks the same focused or not;
// a header's sort mark that points the way the order runs; and a dialog's
// buttons in one order on every desktop: the one that cancels first, the
// one that goes on last ("Cancelar", "Gravar").
class BvStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::GnomeLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameFocusRect && qobject_cast<const QAbstractButton *>(widget)) {
            _drawFocusMark(option, painter, widget);
            return;
        }
        // A header hands Fusion an ascending order as a downward arrow; our
        // lists point up for ascending, as the entity list's header does, so
        // a list that runs newest first is marked with an arrow down.
        if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
            element == PE_IndicatorHeaderArrow && header && header->sortIndicator != QStyleOptionHeader::None) {
            QStyleOptionHeader turned = *header;
            turned.sortIndicator = header->sortIndicator == QStyleOptionHeader::SortUp ? QStyleOptionHeader::SortDown
                                                                                       : QStyleOptionHeader::SortUp;
            QProxyStyle::drawPrimitive(element, &turned, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        // Fusion marks a focused push button only by a faint frame.
        if (element == CE_PushButton && widget)
            _drawFocusMark(option, painter, widget);
    }

private:
    static void _drawFocusMark(const QStyleOption *option, QPainter *painter, const QWidget *widget)
    {
        // Only after the keyboard moved the focus, as is usual.
        if (!(option->state & State_HasFocus) || !(option->state & State_KeyboardFocusChange))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(BvLook::Colour::focusMark, 2));
        painter->setBrush(Qt::NoBrush);
        const QRect ring = widget->rect().adjusted(1, 1, -1, -1);
        painter->drawRoundedRect(QRectF(ring), BvLook::Radius::compactButton, BvLook::Radius::compactButton);
        painter->restore();
    }
};

// Enter on a focused button presses it, as Space does.
class EnterPressesButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat()
            || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || button != QApplication::focusWidget() || !button->isEnabled())
            return false;
        button->animateClick();
        return true;
    }
};

// The soft shadow under a paper card. A graphics effect would draw the
// card into an image and blur it again on every repaint of anything inside
// it, each keystroke in a list included; this blurs one small rounded corner once and stretches it, nine-slice, under
// the card. It lives beside the card in the card's parent, just below it,
// and follows its place, size and visibility.
class PaperShadow : public QWidget {
public:
    static constexpr int blur = 10; // how far the shadow spreads
    static constexpr int drop = 3; // how far it falls below the card

    explicit PaperShadow(QWidget *paper) : _paper(paper)
    {
        setObjectName(QStringLiteral("bvPaperShadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        paper->installEventFilter(this);
        // Until the card has a parent the shadow has none either; it goes
        // with the card.
        connect(paper, &QObject::destroyed, this, [this] {
            _paper = nullptr;
            deleteLater();
        });
        hide();
    }

    // The blurred corner piece: a rounded square of the card's radius,
    // opaque, blurred by three box passes (close to a Gaussian), in the
    // shadow colour.
    static const QPixmap &piece()
    {
        static const QPixmap pixmap = [] {
            const int side = 2 * (blur + BvLook::Radius::paper) + 1;
            QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
            shape.fill(Qt::transparent);
            {
                QPainter p(&shape);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                p.drawRoundedRect(QRectF(blur, blur, side - 2 * blur, side - 2 * blur), BvLook::Radius::paper,
                                  BvLook::Radius::paper);
            }
            std::vector<float> cover(std::size_t(side) * side);
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x)
                    cover[std::size_t(y) * side + x] = float(qAlpha(shape.pixel(x, y))) / 255.0f;
            }
            _boxBlur(cover, side, blur / 3);
            QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
            const QColor colour = BvLook::Colour::paperShadow;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    const float alpha = cover[std::size_t(y) * side + x] * float(colour.alphaF());
                    out.setPixelColor(x, y, QColor::fromRgbF(colour.redF(), colour.greenF(), colour.blueF(), alpha));
                }
            }
            return QPixmap::fromImage(out);
        }();
        return pixmap;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!_paper)
            return false;
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            _follow();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int corner = blur + BvLook::Radius::paper;
        qDrawBorderPixmap(&p, rect(), QMargins(corner, corner, corner, corner), piece());
    }

private:
    // Three passes of a box of `radius` across, then down.
    static void _boxBlur(std::vector<float> &cover, int side, int radius)
    {
        std::vector<float> line(static_cast<std::size_t>(side));
        const float boxWidth = float(2 * radius + 1);
        for (int pass = 0; pass < 3; ++pass) {
            for (int horizontal = 0; horizontal < 2; ++horizontal) {
                for (int a = 0; a < side; ++a) {
                    const auto at = [&](int b) -> float & {
                        return horizontal ? cover[std::size_t(a) * side + b] : cover[std::size_t(b) * side + a];
                    };
                    for (int b = 0; b < side; ++b) {
                        float sum = 0;
                        for (int k = -radius; k <= radius; ++k) {
                            const int c = b + k;
                            if (c >= 0 && c < side)
                                sum += at(c);
                        }
                        line[std::size_t(b)] = sum / boxWidth;
                    }
                    for (int b = 0; b < side; ++b)
                        at(b) = line[std::size_t(b)];
                }
            }
        }
    }

    void _follow()
    {
        QWidget *parent = _paper->parentWidget();
        if (parentWidget() != parent)
            setParent(parent);
        if (!parent || _paper->isHidden()) {
            hide();
            return;
        }
        setGeometry(_paper->geometry().adjusted(-blur, -blur + drop, blur, blur + drop));
        stackUnder(_paper);
        show();
    }

    QWidget *_paper;
};

} // namespace

namespace BvLook {

QFont scaled(QFont font, double factor, bool bold)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    if (bold)
        font.setBold(true);
    return font;
}

QString css(const QColor &colour)
{
    if (colour.alpha() == 255)
        return colour.name();
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

void applyTheme(QApplication *application)
{
    application->setStyle(new BvStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    static QPointer<QObject> enterKeys;
    if (!enterKeys) {
        enterKeys = new EnterPressesButtons(application);
        application->installEventFilter(enterKeys);
    }
    QPalette palette = application->palette();
    palette.setColor(QPalette::Window, Colour::window);
    palette.setColor(QPalette::Base, Colour::base);
    palette.setColor(QPalette::AlternateBase, Colour::alternateBase);
    palette.setColor(QPalette::Highlight, seed);
    palette.setColor(QPalette::HighlightedText, Colour::onDark);
    palette.setColor(QPalette::Button, Colour::button);
    palette.setColor(QPalette::Link, seed.darker(115));
    palette.setColor(QPalette::Text, Colour::text);
    palette.setColor(QPalette::WindowText, Colour::text);
    application->setPalette(palette);

    // Roboto comes from Debian's fonts-roboto; fontconfig finds it by name.
    if (QFontDatabase::families().contains(QStringLiteral("Roboto"))) {
        QFont font(QStringLiteral("Roboto"));
        font.setPointSizeF(application->font().pointSizeF());
        application->setFont(font);
    }
}

QString chipSheet(int verticalPadding)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %8px;"
                          " padding: %9px 14px; }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:checked { background: %5; color: %6; border-color: %7; }")
        .arg(css(Colour::base), css(Colour::chipText), css(Colour::chipBorder), css(Colour::seedTint),
             css(Colour::chipChecked), css(Colour::seedDeep), css(seed), QString::number(Radius::chip),
             QString::number(verticalPadding));
}

QString buttonSheet(ButtonKind kind, const QString &selector)
{
    const QString radius = QStringLiteral("border-radius: %1px;").arg(Radius::button);
    switch (kind) {
    case ButtonKind::outlined:
        return QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %3; %4 padding: 0 18px;"
                              " font-weight: 600; }"
                              "%1:hover { background: %5; }"
                              "%1:disabled { color: %6; border-color: %6; }")
            .arg(selector, css(Colour::base), css(seed), radius, css(Colour::seedTint), css(Colour::seedDisabled));
    case ButtonKind::text:
        return QStringLiteral("%1 { background: transparent; color: %2; border: none; %3 padding: 0 12px;"
                              " font-weight: 600; }"
                              "%1:hover { background: %4; }"
                              "%1:disabled { background: transparent; color: %5; }")
            .arg(selector, css(seed), radius, css(Colour::seedTint), css(Colour::seedDisabled));
    case ButtonKind::textOnDark:
        return QStringLiteral("%1 { background: transparent; color: %2; border: none; %3 padding: 0 12px;"
                              " font-weight: 600; }"
                              "%1:hover { background: %4; }"
                              "%1:disabled { background: transparent; color: %5; }")
            .arg(selector, css(Colour::onDark), radius, css(Colour::seedHover), css(Colour::seedMuted));
    case ButtonKind::filled:
        break;
    }
    return QStringLiteral("%1 { background: %2; color: %3; border: none; %4 padding: 0 18px; font-weight: 600; }"
                          "%1:hover { background: %5; }"
                          "%1:disabled { background: %6; }")
        .arg(selector, css(seed), css(Colour::onDark), radius, css(Colour::seedHover), css(Colour::seedDisabled));
}

QString buttonSheet(bool secondary)
{
    return buttonSheet(secondary ? ButtonKind::outlined : ButtonKind::filled);
}

void setButtonKind(QAbstractButton *button, ButtonKind kind)
{
    static const char *const names[] = {"filled", "outlined", "text", "text"};
    auto *push = qobject_cast<QPushButton *>(button);
    // A tool button's own rules would not reach it through a QPushButton selector.
    const QString selector = push ? QStringLiteral("QPushButton") : QStringLiteral("QToolButton");
    button->setProperty("bvButton", QString::fromLatin1(names[int(kind)]));
    button->setStyleSheet(buttonSheet(kind, selector));
    button->setCursor(Qt::PointingHandCursor);
    // A sheet's box drops the style's own margins: without this a text
    // button would shrink to its words.
    button->setMinimumHeight(qMax(button->minimumHeight(), Space::buttonHeight));
    if (push)
        push->setFlat(false);
}

QString plainToolTip(const QString &text)
{
    // Only a text that would be read as markup needs wrapping.
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

} // namespace BvLook

QPushButton *bvButton(const QString &label, std::function<void()> action, bool secondary, QWidget *parent)
{
    static const QString filled = BvLook::buttonSheet(false);
    static const QString outlined = BvLook::buttonSheet(true);
    auto *button = new QPushButton(parent);
    button->setFixedHeight(BvLook::Space::buttonHeight);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("bvButton", secondary ? QStringLiteral("outlined") : QStringLiteral("filled"));
    button->setStyleSheet(secondary ? outlined : filled);
    FervText::build(button, [button, label] { button->setText(FervText::tr(label)); });
    if (action)
        QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

QPushButton *bvTextButton(const QString &label, std::function<void()> action, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setMinimumHeight(BvLook::Space::buttonHeight);
    BvLook::setButtonKind(button, BvLook::ButtonKind::text);
    FervText::build(button, [button, label] { button->setText(FervText::tr(label)); });
    if (action)
        QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

QWidget *bvPaper(QWidget *content)
{
    using namespace BvLook;
    auto *paper = new QFrame;
    paper->setObjectName(QStringLiteral("bvPaper"));
    // Scoped to the box itself, so the content keeps its own look.
    paper->setStyleSheet(QStringLiteral("#bvPaper { background: %1; border: 1px solid %2; border-radius: %3px; }")
                             .arg(css(Colour::base), css(Colour::paperBorder))
                             .arg(Radius::paper));
    new PaperShadow(paper);
    auto *layout = new QVBoxLayout(paper);
    layout->setContentsMargins(Space::paper, Space::paper, Space::paper, Space::paper);
    if (content)
        layout->addWidget(content);
    return paper;
}

int bvFitWidth(const QWidget *context, int wanted, int horizontalReserve)
{
    int windowWidth = 0;
    if (context)
        windowWidth = context->window()->width();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        windowWidth = screen->availableGeometry().width();
    return qMax(BvLook::Space::minimumFieldWidth, qMin(wanted, windowWidth - horizontalReserve));
}
