#pragma once

#include <QStyledItemDelegate>

// A result as a dense list tile: the item's first text line as its title,
// the second under it in smaller, muted type, each cut with "…"; the mark,
// when there is one, in front of both.
class TwoLineTile : public QStyledItemDelegate {
public:
    // `padY`: the room above and below the lines.
    explicit TwoLineTile(int padY, QObject *parent = nullptr) : QStyledItemDelegate(parent), _padY(padY) { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static constexpr int _padX = 12;
    static constexpr int _between = 2;
    int _padY;
};
