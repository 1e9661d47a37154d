#pragma once

#include <QImage>
#include <QWidget>

// The camera's picture filling the control (cut at the sides rather than
// shrunk), with a 280 by 150 white frame over its centre that shows where
// to hold a code. The frame is drawn, not a control: touches go through.
class CameraPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize frameSize{280, 150};

    explicit CameraPreview(QWidget *parent = nullptr);

    void showFrame(const QImage &frame);
    const QImage &frame() const { return _frame; }
    // Where the white frame is drawn.
    QRect frameRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage _frame;
};
