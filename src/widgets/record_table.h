#pragma once

#include "models/row.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <optional>

// One button drawn at the end of a record table's line.
struct RecordTableButton {
    enum class Look {
        icon, // an icon alone, flat, as on a tool bar
        filled, // a text on the seed colour, as the screens' buttons
        toggle, // a text that is on or off; on, it is drawn in the chosen colour
    };
    QString name; // what buttonPressed reports: tells a line's buttons apart
    Look look = Look::icon;
    QString icon; // resource path of the icon
    int iconSize = 22;
    QString text; // translated
    QString toolTip; // translated
    bool enabled = true;
    bool on = false;
};

// A table of rows drawn by one view over one model: each cell's text comes
// from the caller's function, and when the caller gives buttons, a last
// column with an empty heading holds each line's buttons, drawn by the view
// and tapped there. No widget per line or cell, so a list of thousands of
// rows costs what its visible lines cost. Nothing in it is selected or
// edited. The keyboard reaches the buttons too: on a button cell, Left and
// Right move between them and Space or Enter presses one.
class RecordTable : public QTableView {
    Q_OBJECT
public:
    using CellText = std::function<QString(const Row &row, int column)>;
    using Buttons = std::function<QList<RecordTableButton>(const Row &row)>;

    explicit RecordTable(QWidget *parent = nullptr);
    ~RecordTable() override;

    // The text columns' headings, shown as given.
    void setHeadings(const QStringList &headings);
    void setCellText(CellText cellText);
    // Adds the button column; asked per line each time a line is drawn.
    void setButtons(Buttons buttons);
    // With no rows, one line with this text in its first cell; empty, no line.
    void setEmptyText(const QString &text);
    // Each cell's whole text also as its tooltip.
    void setTextToolTips(bool on);
    // The rows shown, in order: one reset of the model.
    void setRows(RowList rows);
    const RowList &rows() const;
    // Whether `rows` is the list shown, shared rather than equal: telling a
    // new reply from the one shown without comparing them.
    bool shows(const RowList &rows) const;
    // Every line as high as the tallest of the first lines' contents, as
    // the header's minimum allows.
    void fitLines();
    // Asks the buttons again (a write started or ended): only their column
    // is drawn again.
    void refreshButtons();

    // What a cell shows, a line's buttons, and where one is drawn (viewport
    // coordinates; empty when the line has no button of that name).
    QString text(int line, int column) const;
    QList<RecordTableButton> buttons(int line) const;
    int buttonColumn() const;
    QRect buttonRect(int line, const QString &name) const;

Q_SIGNALS:
    // A tap on a line of a row, outside its buttons.
    void rowTapped(int row);
    void buttonPressed(int row, const QString &name);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    class Model;
    class Delegate;
    friend class Delegate;

    // A line and the place of one of its buttons.
    struct At {
        int line = -1;
        int button = -1;
        bool operator==(const At &other) const { return line == other.line && button == other.button; }
    };
    std::optional<At> _buttonAt(const QPoint &position) const;
    QList<QRect> _buttonRects(int line, const QList<RecordTableButton> &buttons) const;
    void _press(const At &at);
    void _updateLine(int line);

    Model *_model;
    Delegate *_delegate;
    std::optional<At> _pressed;
    std::optional<At> _hovered;
    // The button the keyboard is on, in the current cell.
    int _keyButton = 0;
};
