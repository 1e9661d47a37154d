#pragma once

#include "models/row.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPersistentModelIndex>
#include <QTableView>
#include <optional>

class DebtReceiptController;

// The open items of the last debt search as the grid sees them, read from
// the controller when the view asks: only the lines on screen cost anything.
// A new result set resets the model; a tick, a typed amount or a spread
// amount changes the lines it touched; a request starting or ending changes
// what every line lets the user do.
class DebtDocumentModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { tick, due, moved, description, value, debt, subtotal, buttons, columns };
    enum Role {
        inputRole = Qt::UserRole + 1, // the amount cell holds an input
        invalidRole, // its typed amount was refused
        actionsRole, // which buttons the line has (Actions)
        busyRole, // the buttons are refused while a request runs
        classRole, // the line's "Classe", as the server wrote it
    };
    enum Actions { noActions, classActions, salesActions };

    explicit DebtDocumentModel(DebtReceiptController *controller, QObject *parent = nullptr);

    // The headers and the texts drawn in the cells, in the current language.
    void retranslate();
    const Row &line(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A tick runs the controller's selectRow, a typed amount its
    // setAmountText: the controller says afterwards what changed.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    void _follow();
    void _linesChanged(int first, int last);
    bool _holds(int row) const;

    DebtReceiptController *_controller;
    quint64 _serial;
    int _rows = 0;
    bool _busy = false;
    // Follow the server's amounts, never the typed ones: once per result set.
    QList<qint64> _subtotals;
    QStringList _headers;
};

// The grid of the debt receipt view: a tick per line, the amount of a line
// edited in place (its input exists only while it is edited), the invalid
// mark and the line's buttons drawn in their cells. Tab visits what a user
// can act on, line by line: the tick, the amount, "Ver Documento" and the
// class mark; Space ticks, and Space or Enter presses the button in focus.
class DebtDocumentGrid : public QTableView {
    Q_OBJECT
public:
    enum Button { document, mark, buttonCount };

    explicit DebtDocumentGrid(DebtReceiptController *controller, QWidget *parent = nullptr);
    ~DebtDocumentGrid() override;

    DebtDocumentModel *documents() const { return _model; }
    void retranslate();

    // Where the parts of a line are drawn within their cells (of the view's
    // viewport): the tick's box, the amount's input (raised above the mark
    // of a refused amount) and a button.
    QRect tickRect(const QRect &cell) const;
    QRect inputRect(const QRect &cell, bool invalid) const;
    static QRect buttonRect(const QRect &cell, int button);
    // The button of the current line that holds the keyboard's focus.
    int focusedButton() const { return _button; }

Q_SIGNALS:
    // "Ver Documento" pressed: the line's row as the server sent it.
    void documentRequested(const Row &row);
    void classRequested(int row);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // A place the Tab key stops at: a cell, and within the buttons' cell
    // one of its buttons.
    struct Stop {
        int row = -1;
        int column = -1;
        int button = 0;
    };
    bool _isStop(const Stop &stop) const;
    std::optional<Stop> _nextStop(Stop from, bool forward) const;
    bool _buttonEnabled(int row, int button) const;
    void _press(int row, int button);
    void _fitColumns();
    void _fillWidth();

    DebtReceiptController *_controller;
    DebtDocumentModel *_model;
    QObject *_amounts; // the amount's delegate
    int _inputHeight = 0;
    int _button = 0;
    // The button a Tab or Backtab moves to, taken up by currentChanged().
    std::optional<int> _arrivingButton;
    // The cell a mouse button went down on, and whether it was current then.
    QPersistentModelIndex _pressedCell;
    bool _pressedCurrent = false;
};
