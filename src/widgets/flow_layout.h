#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right (right to left in a right-to-left
// window) and wraps to a new line when the next item does not fit; each
// line starts at the edge, or stands in the middle when centred.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    // Each line in the middle of the width, not at its start.
    void setCentred(bool centred) { _centred = centred; }

private:
    int _arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _horizontalSpacing;
    int _verticalSpacing;
    bool _centred = false;
};
