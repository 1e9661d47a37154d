/*
 * Turns mouse and touch input on a small grid of dots into pattern text, and paints that text back
 * as dots and lines. A press or drag finds the dot under the pointer, appends its number to the
 * parsed value and emits the result as a request; the picture does not change until the owner
 * hands a value back through setValue(). Mouse double clicks come from Qt, while double taps on a
 * touch screen are timed here with the stored time and place of the last tap.
 */
#include "screens/repairs/service_order_pattern.h"

#include "widgets/bv_look.h"

#include <QGuiApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTouchEvent>
#include <QtMath>

ServiceOrderPattern::ServiceOrderPattern(QWidget *parent) : QWidget(parent) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Not translated, as the grid itself is not.
    setAccessibleName(QStringLiteral("Padrão de desbloqueio"));
}

QList<int> ServiceOrderPattern::points(const QString &value) {
    QList<int> result;
    // An empty value splits into one empty token, which toInt() rejects, so it gives no dots.
    // "1-5-5-12-9" gives 1, 5 and 9.
    for (const QString &token : value.split(QLatin1Char('-'))) {
        bool ok = false;
        const int dot = token.toInt(&ok);
        if (ok && dot >= 1 && dot <= 9 && !result.contains(dot))
            result.append(dot);
    }
    return result;
}

QString ServiceOrderPattern::join(const QList<int> &points) {
    QStringList tokens;
    for (int dot : points)
        tokens.append(QString::number(dot));
    return tokens.join(QLatin1Char('-'));
}

QPointF ServiceOrderPattern::centre(int dot) {
    // Dot 6 is in column (6 - 1) % 3 = 2 and row (6 - 1) / 3 = 1, so its centre is (80, 47).
    const int column = (dot - 1) % 3;
    const int row = (dot - 1) / 3;
    return {column * 33.0 + 14.0, row * 33.0 + 14.0};
}

std::optional<int> ServiceOrderPattern::dotAt(const QPointF &position, const QString &value) {
    const QList<int> held = points(value);
    for (int dot = 1; dot <= 9; ++dot) {
        const QPointF d = position - centre(dot);
        // Centres lie at least 33 apart and reach is 13, so at most one dot can match and the
        // order of the loop does not matter.
        if (std::hypot(d.x(), d.y()) > reach || held.contains(dot))
            continue;
        return dot;
    }
    return std::nullopt;
}

void ServiceOrderPattern::setValue(const QString &value) {
    _value = value;
    setAccessibleDescription(value);
    // Compared with the last painting, not the previous value: "1-2" and "1-2-2" draw alike.
    if (join(points(value)) != _drawn)
        update();
}

void ServiceOrderPattern::_mark(const QPointF &position) {
    if (!isEnabled())
        return;
    if (const auto dot = dotAt(position, _value)) {
        QList<int> next = points(_value);
        next.append(*dot);
        Q_EMIT changeRequested(join(next));
    }
}

void ServiceOrderPattern::_tap(const QPointF &position, bool quick)
{
    if (!isEnabled())
        return;
    const bool near = _lastTapAt && QLineF(*_lastTapAt, position).length() <= reach;
    if (quick && near && !dotAt(position, _value)) {
        // Forgetting this tap makes a third quick one start a new pair.
        _lastTap.invalidate();
        _lastTapAt.reset();
        Q_EMIT changeRequested(QString());
        return;
    }
    _lastTap.start();
    _lastTapAt = position;
    _mark(position);
}

void ServiceOrderPattern::mousePressEvent(QMouseEvent *event) {
    // The press is never quick: a double click arrives through its own handler.
    if (event->button() == Qt::LeftButton)
        _tap(event->position(), false);
    event->accept();
}

void ServiceOrderPattern::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton)
        _mark(event->position());
    event->accept();
}

// Qt delivers this in place of the second press of a double click.
void ServiceOrderPattern::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        _tap(event->position(), true);
    event->accept();
}

bool ServiceOrderPattern::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate: {
        auto *touch = static_cast<QTouchEvent *>(event);
        if (!isEnabled() || touch->points().isEmpty())
            return true;
        const QPointF position = touch->points().first().position();
        if (event->type() == QEvent::TouchBegin) {
            const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
            // The time elapsed on an invalid timer is undefined, so validity is tested first.
            _tap(position, _lastTap.isValid() && _lastTap.elapsed() <= interval);
        } else {
            _mark(position);
        }
        return true;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return QWidget::event(event);
    }
}

void ServiceOrderPattern::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange) {
        // A tap made before the grid was disabled must not pair with one made after.
        _lastTap.invalidate();
        _lastTapAt.reset();
    }
    QWidget::changeEvent(event);
}

void ServiceOrderPattern::paintEvent(QPaintEvent *) {
    const QList<int> shown = points(_value);
    _drawn = join(shown);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(BvLook::Colour::patternBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0.5, 0.5, side - 1, side - 1));

    painter.setPen(QPen(BvLook::Colour::patternLine, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Starts at the second dot, so an empty pattern or a single dot draws no line.
    for (qsizetype i = 1; i < shown.size(); ++i)
        painter.drawLine(centre(shown[i - 1]), centre(shown[i]));

    painter.setPen(Qt::NoPen);
    for (int dot = 1; dot <= 9; ++dot) {
        painter.setBrush(shown.contains(dot) ? BvLook::Colour::patternDotDrawn : BvLook::Colour::patternDotFree);
        painter.drawEllipse(centre(dot), 5, 5);
    }
}
