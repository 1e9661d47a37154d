#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;
class PullCue;

// Pulling a list down from its top asks for a refresh, as a finger does on
// a touch screen: a press on the area while every list under it shows its
// top, dragged down and let go past the threshold. A touch reaches it as the
// mouse events Qt makes of it. While the pull lasts a round mark follows it
// down over the top of the area and fills as it nears the threshold; the
// press itself never becomes a tap of what lay under it.
class PullToRefresh : public QObject {
    Q_OBJECT
public:
    // How far down a pull must go, in logical pixels.
    static constexpr int threshold = 80;

    explicit PullToRefresh(QWidget *area);
    ~PullToRefresh() override;

    // No pull starts while disabled (a load already runs).
    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // While a pull lasts: how far down it is.
    bool isPulling() const { return _state == State::pulling; }
    int distance() const { return _distance; }
    // The mark shown while pulling.
    QWidget *cue() const;

Q_SIGNALS:
    void refreshRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State { idle, armed, pulling };

    bool _inArea(QObject *watched) const;
    bool _startsAt(QWidget *target) const;
    void _move(const QPoint &global);
    void _finish();
    void _reset();

    QPointer<QWidget> _area;
    PullCue *_cue;
    QPointer<QWidget> _pressed;
    QPoint _start;
    int _distance = 0;
    State _state = State::idle;
    bool _enabled = true;
    bool _releasing = false;
};
