#pragma once

#include "screens/pos/tables/classic_table_selector_controller.h"

#include <QCoroTask>
#include <QHash>
#include <QWidget>
#include <optional>

class FlowLayout;
class PageStack;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class BusyIndicator;

// The full page on which a restaurant terminal chooses its table: the typed
// number with a keypad and "Abrir" on one side, a tile per table on the
// other (free, occupied with its total, or of unknown state). It pops with
// the chosen table number as text, or with nothing when left by the back
// button. The logic is in its ClassicTableSelectorController.
class ClassicTableSelectorScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClassicTableSelectorScreen(ClassicTableChoice choice, QWidget *parent = nullptr);

    // Pushes the page on the stack and completes with the chosen table, or
    // none when it is left.
    static QCoro::Task<std::optional<QString>> open(PageStack *stack, ClassicTableChoice choice);

    ClassicTableSelectorController *controller() const { return _controller; }
    // The tile of a table, or none when it has none.
    QPushButton *tile(const QString &table) const { return _tiles.value(table); }

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build();
    void _retranslate();
    void _refresh();
    void _rebuildTiles();
    void _arrange();
    void _leave();
    void _choose(const QString &table);

    ClassicTableSelectorController *_controller;
    QToolButton *_back = nullptr;
    QLabel *_title = nullptr;
    QToolButton *_reload = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_content = nullptr;
    QBoxLayout *_halves = nullptr;
    QWidget *_left = nullptr;
    QLabel *_displayLabel = nullptr;
    QLineEdit *_display = nullptr;
    QList<QPushButton *> _keys;
    QPushButton *_open = nullptr;
    QLabel *_error = nullptr;
    QLabel *_problem = nullptr;
    QPushButton *_retry = nullptr;
    BusyIndicator *_busy = nullptr;
    QLabel *_empty = nullptr;
    QWidget *_grid = nullptr;
    FlowLayout *_gridLayout = nullptr;
    QHash<QString, QPushButton *> _tiles;
};
