/*
 * Keeps one notice widget per top-level window, made on the first show and reused afterwards. The
 * static calls take any widget, climb to its window and search that window's direct children; only
 * show creates a missing notice. Each show overwrites the text, the action and the countdown, then
 * places the frame. Timeout, action and dismiss merely hide it.
 */
#include "widgets/toast.h"

#include "widgets/bv_look.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int _bottomMargin = 24;
constexpr int _sideMargin = 16;
constexpr int _maxWidth = 560;

} // namespace

Toast::Toast(QWidget *window)
    : QFrame(window), _text(new QLabel(this)), _action(new QPushButton(this)), _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("toast"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#toast { background: %1; border-radius: %4px; }"
                                 "#toast QLabel { color: %2; }"
                                 "#toast QPushButton { color: %3; background: transparent; border: none;"
                                 " font-weight: bold; padding: 4px 8px; }")
                      .arg(BvLook::css(BvLook::Colour::toast), BvLook::css(BvLook::Colour::onDark),
                           BvLook::css(BvLook::Colour::toastAction), QString::number(BvLook::Radius::button)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 8, 10);
    layout->setSpacing(8);
    // Markup in a message is shown as typed instead of being rendered.
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    layout->addWidget(_text, 1);
    _action->setCursor(Qt::PointingHandCursor);
    _action->hide();
    layout->addWidget(_action);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &QWidget::hide);
    // The notice is hidden and its countdown stopped before the action runs, because the action
    // may show a new notice in this same widget.
    connect(_action, &QPushButton::clicked, this, [this] {
        hide();
        _timer->stop();
        // The action may replace this notice; take it first.
        auto action = std::exchange(_onAction, {});
        if (action)
            action();
    });
    // The notice gets no event of its own when the window is resized, so it watches the window to
    // stay centred at the bottom.
    window->installEventFilter(this);
    hide();
}

void Toast::show(QWidget *anyWidgetInWindow, const QString &text, int msec, const QString &actionLabel,
                 std::function<void()> action)
{
    if (Toast *toast = _find(anyWidgetInWindow, true))
        toast->_show(text, msec, actionLabel, std::move(action));
}

void Toast::dismiss(QWidget *anyWidgetInWindow)
{
    if (Toast *toast = _find(anyWidgetInWindow, false)) {
        toast->_timer->stop();
        toast->hide();
    }
}

QString Toast::currentText(QWidget *anyWidgetInWindow)
{
    Toast *toast = _find(anyWidgetInWindow, false);
    // A notice counts as shown even while its window is itself hidden, which isVisible would deny.
    return toast && !toast->isHidden() ? toast->_text->text() : QString();
}

bool Toast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden())
        _place();
    return QFrame::eventFilter(watched, event);
}

Toast *Toast::_find(QWidget *anyWidgetInWindow, bool create)
{
    if (!anyWidgetInWindow)
        return nullptr;
    QWidget *window = anyWidgetInWindow->window();
    auto *toast = window->findChild<Toast *>(QString(), Qt::FindDirectChildrenOnly);
    if (!toast && create)
        toast = new Toast(window);
    return toast;
}

void Toast::_show(const QString &text, int msec, const QString &actionLabel, std::function<void()> action)
{
    _text->setText(text);
    // Storing an empty function clears the action of the notice being replaced.
    _onAction = action ? std::move(action) : std::function<void()>();
    _action->setText(actionLabel);
    _action->setVisible(!actionLabel.isEmpty() && _onAction);
    // Without this, an earlier countdown would hide a notice meant to stay.
    _timer->stop();
    if (msec > 0)
        _timer->start(msec);
    // Qualified because the static show hides the inherited one.
    QWidget::show();
    raise();
    _place();
}

void Toast::_place()
{
    const QWidget *window = parentWidget();
    // A window 400 wide allows 368: a hint of 300 gives x = 50, and a hint of 500 is cut to 368
    // with x = 16. From 592 upwards the limit stays at 560.
    const int width = qMin(_maxWidth, window->width() - 2 * _sideMargin);
    layout()->activate();
    const int hint = qMax(minimumSizeHint().width(), sizeHint().width());
    const int w = qMax(0, qMin(width, hint));
    // The label wraps, so the height depends on the width chosen; the plain hint serves when the
    // layout gives no such height.
    const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
    setGeometry((window->width() - w) / 2, window->height() - h - _bottomMargin, w, h);
}
