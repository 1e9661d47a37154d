#pragma once

#include <QColor>
#include <QWidget>

// A rounded box drawn on a classic canvas under the controls that sit in
// it (a field's chip, the clock's panel): its corner radius and its
// one-point edge scale with the canvas. Takes no input.
class ClassicBox : public QWidget {
    Q_OBJECT
public:
    ClassicBox(QColor fill, QColor edge, double radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _fill;
    QColor _edge; // none: no edge
    double _radius;
};
