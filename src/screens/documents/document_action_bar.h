#pragma once

#include <QWidget>

class FlowLayout;
class QBoxLayout;
class QHBoxLayout;

// The action bar above an existing document: the section tabs and the
// buttons. From 1100 wide it is one row, the tabs taking the space the
// buttons leave and the buttons 12 after them, 8 apart; narrower, the tabs
// stand above and the buttons below them, wrapped and at the end, 8 apart.
class DocumentActionBar : public QWidget {
public:
    static constexpr int oneRowWidth = 1100;

    explicit DocumentActionBar(QWidget *parent = nullptr);

    // Where tabs and buttons are built: made inside their final parent,
    // styled buttons are not styled again when they join.
    QWidget *tabArea() const { return _tabs; }
    QWidget *buttonArea() const { return _buttons; }
    void addTab(QWidget *tab);
    void addButton(QWidget *button);
    bool isOneRow() const { return _oneRow; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _arrange(int width);

    QBoxLayout *_layout;
    QWidget *_tabs;
    QHBoxLayout *_tabRow;
    QWidget *_buttons;
    FlowLayout *_buttonFlow;
    bool _oneRow = false; // laid out as one row by the constructor
};
