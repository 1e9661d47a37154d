#pragma once

#include "models/row.h"
#include "widgets/action_grid_view.h"

#include <QAbstractTableModel>
#include <QStringList>

class FiscalViewController;

// The submissions of the last e-invoice search as the grid shows them, read
// from the controller when the view asks: only the lines on screen cost
// anything. A new result set resets the model; a tick or a request starting
// or ending changes the lines in place.
class FiscalGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { tick, print, number, name, state, registered, sent, error, mail, nfe, columns };

    explicit FiscalGridModel(FiscalViewController *controller, QObject *parent = nullptr);

    // The headings and the texts drawn in the cells, in the view's words.
    void retranslate();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A tick goes to the controller, which says afterwards what changed.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

Q_SIGNALS:
    // A new result set is shown.
    void rowsReplaced();

private:
    void _follow();
    QVariant _text(const Row &row, int column, int role) const;

    FiscalViewController *_controller;
    quint64 _generation;
    int _rows = 0;
    QStringList _headers;
    QString _yes;
    QString _no;
    QString _printTip;
};

// The grid: a tick and a print button per line, drawn; the lines follow the
// controller through FiscalGridModel.
class FiscalGrid : public ActionGridView {
    Q_OBJECT
public:
    explicit FiscalGrid(FiscalViewController *controller, QWidget *parent = nullptr);

    FiscalGridModel *lines() const { return _model; }
    // The headings and texts in the view's words, the columns fitted again.
    void retranslate();

private:
    FiscalViewController *_controller;
    FiscalGridModel *_model;
};
