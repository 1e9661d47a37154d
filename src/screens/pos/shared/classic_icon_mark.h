#pragma once

#include <QString>
#include <QWidget>

// One of the shipped icons drawn over its whole rectangle, centred and
// kept square: a mark placed on the classic canvas, which scales it with
// the rest. It takes no taps.
class ClassicIconMark : public QWidget {
public:
    explicit ClassicIconMark(const QString &icon, QWidget *parent = nullptr);

    const QString &icon() const { return _icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _icon;
};
