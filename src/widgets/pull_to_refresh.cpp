#include "widgets/pull_to_refresh.h"

#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/shipped_icon.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>

// The round mark that follows a pull: a white disc, the refresh arrow
// turning with the pull, and a ring that closes as the pull nears the
// threshold (teal once it is passed).
class PullCue : public QWidget {
public:
    static constexpr int size = 40;

    explicit PullCue(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("pull-cue"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(size, size);
        hide();
    }

    double progress() const { return _progress; }
    void setProgress(double progress)
    {
        _progress = std::clamp(progress, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(BvLook::Colour::paperBorder, 1));
        painter.setBrush(BvLook::Colour::base);
        painter.drawEllipse(disc);
        const bool ready = _progress >= 1.0;
        painter.setPen(QPen(ready ? BvLook::seed : BvLook::Colour::seedMuted, 3, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(disc.adjusted(4, 4, -4, -4), 90 * 16, -int(std::lround(_progress * 360 * 16)));
        const QPixmap arrow = ShippedIcon::icon(QStringLiteral("refresh")).pixmap(QSize(18, 18), devicePixelRatioF());
        painter.translate(disc.center());
        painter.rotate(_progress * 270);
        painter.setOpacity(0.4 + 0.6 * _progress);
        painter.drawPixmap(QPointF(-9, -9), arrow);
    }

private:
    double _progress = 0;
};

PullToRefresh::PullToRefresh(QWidget *area) : QObject(area), _area(area), _cue(new PullCue(area))
{
    qApp->installEventFilter(this);
}

PullToRefresh::~PullToRefresh()
{
    qApp->removeEventFilter(this);
}

void PullToRefresh::setEnabled(bool enabled)
{
    _enabled = enabled;
}

QWidget *PullToRefresh::cue() const
{
    return _cue;
}

bool PullToRefresh::_inArea(QObject *watched) const
{
    if (!_area || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    return widget == _area || _area->isAncestorOf(widget);
}

// A pull starts on the list, not in a field or on a scroll bar, and only
// while every list between the press and the area shows its top.
bool PullToRefresh::_startsAt(QWidget *target) const
{
    for (QWidget *widget = target; widget; widget = widget->parentWidget()) {
        if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
            || qobject_cast<QTextEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget)
            || qobject_cast<QAbstractSlider *>(widget) || qobject_cast<QComboBox *>(widget))
            return false;
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(widget)) {
            const QScrollBar *bar = scroll->verticalScrollBar();
            if (bar->value() > bar->minimum())
                return false;
        }
        if (widget == _area)
            break;
    }
    return true;
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (_releasing)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A press goes up the parents while none takes it: the first is the one.
        if (_state != State::idle || mouse->button() != Qt::LeftButton || !_enabled || !_inArea(watched))
            return false;
        auto *target = static_cast<QWidget *>(watched);
        if (!_area->isVisible() || !_startsAt(target))
            return false;
        _pressed = target;
        _start = mouse->globalPosition().toPoint();
        _distance = 0;
        _state = State::armed;
        return false;
    }
    case QEvent::MouseMove: {
        if (_state == State::idle)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton)) {
            _reset();
            return false;
        }
        _move(mouse->globalPosition().toPoint());
        // While pulling, what lies under the press does not follow the drag.
        return _state == State::pulling;
    }
    case QEvent::MouseButtonRelease: {
        if (_state == State::idle || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        if (_state == State::armed) {
            _reset();
            return false;
        }
        _finish();
        return true;
    }
    default:
        return false;
    }
}

void PullToRefresh::_move(const QPoint &global)
{
    const int down = global.y() - _start.y();
    const int across = std::abs(global.x() - _start.x());
    const int slop = QApplication::startDragDistance();
    if (_state == State::armed) {
        if (down > slop && down > across) {
            _state = State::pulling;
            _cue->setToolTip(FervText::tr(QStringLiteral("Atualizar")));
            _cue->setAccessibleName(_cue->toolTip());
            _cue->show();
            _cue->raise();
        } else if (across > slop || down < -slop) {
            // A sideways drag or a scroll up: not a pull.
            _state = State::idle;
            _pressed = nullptr;
        }
        if (_state != State::pulling)
            return;
    }
    _distance = std::max(0, down);
    // The mark comes down at half the pull's pace, never out of the area.
    const int travel = std::min(_distance, threshold * 3 / 2) / 2;
    const int x = _area ? (_area->width() - PullCue::size) / 2 : 0;
    _cue->move(x, std::max(4, travel - PullCue::size / 2 + 12));
    _cue->setProgress(double(_distance) / threshold);
}

void PullToRefresh::_finish()
{
    const bool refresh = _distance >= threshold;
    // What the press went to lets go of it away from itself: no tap.
    if (QWidget *pressed = _pressed) {
        const QPointF away(-100000, -100000);
        QMouseEvent release(QEvent::MouseButtonRelease, away, pressed->mapToGlobal(away), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        _releasing = true;
        QCoreApplication::sendEvent(pressed, &release);
        _releasing = false;
    }
    _reset();
    if (refresh)
        Q_EMIT refreshRequested();
}

void PullToRefresh::_reset()
{
    _state = State::idle;
    _pressed = nullptr;
    _distance = 0;
    _cue->setProgress(0);
    _cue->hide();
}
