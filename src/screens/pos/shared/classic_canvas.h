#pragma once

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

// The fixed page of the classic point-of-sale screens: 970 x 600 points, on
// which controls are placed at fixed places, scaled as a whole to fit the
// widget (proportions kept, centred) over a dark page. A control's font is
// given in design points, one point a pixel of the design, and scaled with
// it; the platform's text size plays no part.
class ClassicCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int designWidth = 970;
    static constexpr int designHeight = 600;

    explicit ClassicCanvas(QWidget *parent = nullptr);

    // Puts the control (made a child) at a place of the design, with its
    // font at `points` design points (0 keeps the font), and returns it.
    template<typename W> W *place(W *widget, QRect designRect, double points = 0, bool bold = false)
    {
        _place(widget, designRect, points, bold);
        return widget;
    }
    // Moves a placed control to another place of the design.
    void move(QWidget *widget, QRect designRect);
    QRect designRect(QWidget *widget) const;
    double scale() const { return _scale; }
    // A picture stretched over the whole design (a Qt resource path); none
    // leaves the plain canvas colour.
    void setBackground(const QString &resource);
    const QString &background() const { return _backgroundResource; }
    // The scale of the canvas the widget lies on (1 when none): controls that
    // draw their own text in design points scale it with this.
    static double scaleOf(const QWidget *widget);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Placement {
        QPointer<QWidget> widget;
        QRect rect;
        double points = 0;
        bool bold = false;
    };
    void _place(QWidget *widget, QRect designRect, double points, bool bold);
    void _layout(Placement &placement);
    void _layoutAll();

    QHash<QWidget *, Placement> _placements;
    QPixmap _background;
    QString _backgroundResource;
    double _scale = 1;
    QPoint _origin;
};
