#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <optional>

// A 3 x 3 grid of dots on which a customer's unlock pattern is drawn. It
// keeps no pattern of its own: it shows the value it is given and asks for
// each change through `changeRequested`, which the owner answers with
// setValue(). Dots are numbered row by row from the top left (1 to 9); the
// pattern text is their numbers in drawing order, joined by "-".
class ServiceOrderPattern : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 100;
    static constexpr qreal reach = 13;

    explicit ServiceOrderPattern(QWidget *parent = nullptr);

    const QString &value() const { return _value; }
    // Repaints only when the dots drawn change.
    void setValue(const QString &value);

    // The dots of a stored value: whole numbers from 1 to 9, each once, in
    // order; anything else is dropped.
    static QList<int> points(const QString &value);
    static QString join(const QList<int> &points);
    static QPointF centre(int dot);
    // The dot a touch at `position` adds to `value`, if any: the dot within
    // reach that the pattern does not hold yet.
    static std::optional<int> dotAt(const QPointF &position, const QString &value);

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void changeRequested(const QString &value);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _mark(const QPointF &position);
    // A tap: `quick` when it follows the previous one within the double-tap
    // interval. A quick tap near the previous one that adds no dot clears;
    // any other marks, so a pattern tapped dot by dot is never wiped.
    void _tap(const QPointF &position, bool quick);

    QString _value;
    QString _drawn; // the joined points of the last painting
    QElapsedTimer _lastTap; // when and where the last tap landed
    std::optional<QPointF> _lastTapAt;
};
