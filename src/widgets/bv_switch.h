#pragma once

#include <QCheckBox>

// A compact switch: a rounded track whose knob stands right when on, then
// its label. Checked, toggled and clicked as a check box.
class BvSwitch : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

    static constexpr int trackWidth = 30;
    static constexpr int trackHeight = 16;
    static constexpr int spacing = 8;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The label takes a tap as the track does.
    bool hitButton(const QPoint &position) const override;
    void paintEvent(QPaintEvent *event) override;
};
