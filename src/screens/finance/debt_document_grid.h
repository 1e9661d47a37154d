#pragma once

#include "models/row.h"
#include "widgets/action_grid_view.h"
#include "widgets/cell_buttons_delegate.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>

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
    // The result set shown now, and what its lines show that the typing
    // never changes, read once.
    void _take();
    void _follow();
    void _linesChanged(int first, int last);
    bool _holds(int row) const;
    CellButtons _buttons(int row) const;

    DebtReceiptController *_controller;
    quint64 _serial = 0;
    int _rows = 0;
    bool _busy = false;
    // Follow the server's amounts, never the typed ones: once per result set.
    QList<qint64> _subtotals;
    // Each line's document value and whether it is overdue, so that drawing
    // a line reads no amount or date again.
    QList<qint64> _values;
    QList<bool> _overdue;
    QStringList _headers;
    QString _documentTip;
    QString _salesTip;
    QIcon _salesIcon;
};

// The grid of the debt receipt view: a tick per line, the amount of a line
// edited in place (its input exists only while it is edited), the invalid
// mark and the line's buttons drawn in their cells. Tab visits what a user
// can act on, line by line: the tick, the amount, "Ver Documento" and the
// class mark; Space ticks, and Space or Enter presses the button in focus.
class DebtDocumentGrid : public ActionGridView {
    Q_OBJECT
public:
    enum Button { document, mark };

    explicit DebtDocumentGrid(DebtReceiptController *controller, QWidget *parent = nullptr);
    ~DebtDocumentGrid() override;

    DebtDocumentModel *documents() const { return _model; }
    void retranslate();

    // Where the parts of a line are drawn within their cells (of the view's
    // viewport): the tick's box and the amount's input (raised above the
    // mark of a refused amount).
    QRect tickRect(const QRect &cell) const;
    QRect inputRect(const QRect &cell, bool invalid) const;

Q_SIGNALS:
    // "Ver Documento" pressed: the line's row as the server sent it.
    void documentRequested(const Row &row);
    void classRequested(int row);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void _press(int row, int button);
    void _fitColumns();
    void _fillWidth();

    DebtReceiptController *_controller;
    DebtDocumentModel *_model;
    QObject *_amounts; // the amount's delegate
    int _inputHeight = 0;
    // The cell a mouse button went down on, and whether it was current then.
    QPersistentModelIndex _pressedCell;
    bool _pressedCurrent = false;
};
