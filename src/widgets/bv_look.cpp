#include "widgets/bv_look.h"

#include "texts/ferv_text.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QVBoxLayout>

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
    application->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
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

QString buttonSheet(bool secondary)
{
    const QString common =
        QStringLiteral("border-radius: %1px; padding: 0 18px; font-weight: 600;").arg(Radius::button);
    if (secondary) {
        return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2; %3 }"
                              "QPushButton:hover { background: %4; }"
                              "QPushButton:disabled { color: %5; border-color: %5; }")
            .arg(css(Colour::base), css(seed), common, css(Colour::seedTint), css(Colour::seedDisabled));
    }
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; %3 }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:disabled { background: %5; }")
        .arg(css(seed), css(Colour::onDark), common, css(Colour::seedHover), css(Colour::seedDisabled));
}

} // namespace BvLook

QPushButton *bvButton(const QString &label, std::function<void()> action, bool secondary, QWidget *parent)
{
    static const QString filled = BvLook::buttonSheet(false);
    static const QString outlined = BvLook::buttonSheet(true);
    auto *button = new QPushButton(parent);
    button->setFixedHeight(BvLook::Space::buttonHeight);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(secondary ? outlined : filled);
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
    auto *shadow = new QGraphicsDropShadowEffect(paper);
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(10);
    shadow->setColor(Colour::paperShadow);
    paper->setGraphicsEffect(shadow);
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
