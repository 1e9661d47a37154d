#pragma once

#include "services/kanban/kanban_records.h"

#include <QPointer>
#include <QScrollArea>
#include <QTimer>

class KanbanScreenController;
class QHBoxLayout;
class QLabel;

class KanbanColumnWidget;

// One card on the board. A press held for 500 ms picks it up; it then
// follows the pointer until released over a column.
class KanbanTileWidget : public QFrame {
    Q_OBJECT
public:
    KanbanTileWidget(KanbanCard card, KanbanBoard board, KanbanScreenController *controller, QWidget *parent = nullptr);

    const KanbanCard &card() const { return _card; }

    static constexpr int holdMs = 500;
    // The description stops at five lines; an entry of the move menu is
    // 48 high, a finger's height.
    static constexpr int descriptionLines = 5;
    static constexpr int moveEntryHeight = 48;

Q_SIGNALS:
    void dragStarted(KanbanTileWidget *tile, QPoint grabOffset);
    void dragMoved(QPoint globalPosition);
    void dragEnded(QPoint globalPosition);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _startDrag();

    KanbanCard _card;
    KanbanScreenController *_controller;
    QTimer _hold;
    QPoint _pressAt;
    bool _pressed = false;
    bool _dragging = false;
};

// One column: its colour bar, title with counts, view buttons and tiles.
class KanbanColumnWidget : public QFrame {
    Q_OBJECT
public:
    KanbanColumnWidget(KanbanBoard board, KanbanScreenController *controller, int width, QWidget *parent = nullptr);

    // The view buttons: 28 square, each with an icon of 17; a collapsed
    // column's title stops at two lines.
    static constexpr int buttonSize = 28;
    static constexpr int buttonIcon = 17;
    static constexpr int collapsedTitleLines = 2;

    const KanbanBoard &board() const { return _board; }
    void setHighlighted(bool highlighted);
    bool highlighted() const { return _highlighted; }
    QList<KanbanTileWidget *> tiles() const { return _tiles; }

protected:
    // Painted here rather than by a style sheet: a highlight while dragging
    // must not restyle every tile of the column.
    void paintEvent(QPaintEvent *event) override;

private:
    KanbanBoard _board;
    bool _highlighted = false;
    QList<KanbanTileWidget *> _tiles;
};

// The row of columns under the bars. Rebuilt from the controller whenever
// it changes, except while a card is being dragged. It scrolls sideways
// only and is as tall as its tallest column: the page around it scrolls
// down.
class KanbanBoardView : public QScrollArea {
    Q_OBJECT
public:
    explicit KanbanBoardView(KanbanScreenController *controller, QWidget *parent = nullptr);

    void rebuild();
    // Rebuilds once control is back in the event loop: a change may come
    // from a button or tile that the rebuild deletes.
    void scheduleRebuild() { _rebuildTimer.start(); }
    QList<KanbanColumnWidget *> columns() const { return _columns; }
    KanbanColumnWidget *column(const QString &boardId) const;
    KanbanTileWidget *tile(const QString &cardId) const;
    // The card being dragged and its picture; none when no drag runs.
    KanbanTileWidget *dragged() const { return _dragged; }
    QLabel *ghost() const { return _ghost; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // A new width lays the columns out again, so that they fit it.
    void resizeEvent(QResizeEvent *event) override;

private:
    // The width the columns share.
    int _available() const;
    // The row's height at the width it is laid out at, and the sideways
    // scroll bar's under it when the row is wider than the view.
    int _height() const;
    // Asks the page for a new height when the row's changed.
    void _fitHeight();
    void _dragStarted(KanbanTileWidget *tile, QPoint grabOffset);
    void _dragMoved(QPoint globalPosition);
    void _dragEnded(QPoint globalPosition);
    KanbanColumnWidget *_columnAt(QPoint globalPosition) const;

    KanbanScreenController *_controller;
    QWidget *_row = nullptr;
    QList<KanbanColumnWidget *> _columns;
    QPointer<KanbanTileWidget> _dragged;
    QLabel *_ghost = nullptr;
    QPoint _grabOffset;
    QPointer<KanbanColumnWidget> _hovered;
    bool _rebuildPending = false;
    int _builtFor = -1;
    int _fittedHeight = -1;
    QTimer _rebuildTimer;
};
