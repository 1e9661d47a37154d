#include "widgets/bv_look.h"

#include "texts/ferv_text.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int _minimumFieldWidth = 120;

const QString _filled = QStringLiteral(
    "QPushButton { background: #217185; color: white; border: none; border-radius: 8px; padding: 0 18px;"
    " font-weight: 600; }"
    "QPushButton:hover { background: #1b5f70; }"
    "QPushButton:disabled { background: #9dc0c9; }");
const QString _outlined = QStringLiteral(
    "QPushButton { background: white; color: #217185; border: 1px solid #217185; border-radius: 8px;"
    " padding: 0 18px; font-weight: 600; }"
    "QPushButton:hover { background: #eef6f8; }"
    "QPushButton:disabled { color: #9dc0c9; border-color: #9dc0c9; }");

} // namespace

QPushButton *bvButton(const QString &label, std::function<void()> action, bool secondary, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFixedHeight(36);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(secondary ? _outlined : _filled);
    FervText::build(button, [button, label] { button->setText(FervText::tr(label)); });
    if (action)
        QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

QWidget *bvPaper(QWidget *content)
{
    auto *paper = new QFrame;
    paper->setObjectName(QStringLiteral("bvPaper"));
    // Scoped to the box itself, so the content keeps its own look.
    paper->setStyleSheet(
        QStringLiteral("#bvPaper { background: white; border: 1px solid #d5e6ee; border-radius: 14px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(paper);
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(10);
    shadow->setColor(QColor(0x1f, 0x4e, 0x79, 28));
    paper->setGraphicsEffect(shadow);
    auto *layout = new QVBoxLayout(paper);
    layout->setContentsMargins(14, 14, 14, 14);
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
    return qMax(_minimumFieldWidth, qMin(wanted, windowWidth - horizontalReserve));
}
