#pragma once

#include "models/row.h"
#include "widgets/finance_row_actions.h"

#include <QAbstractTableModel>
#include <QFrame>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

class ActionGridView;
class BusyIndicator;
class CellButtonsDelegate;
class FinanceDocumentPrinter;
class QScrollBar;
class WorkspaceController;

// The movements of the last current-account search as the grid shows them,
// read from the workspace when a view asks: only the lines on screen cost
// anything. The columns are the module's, then the row actions. A new
// result set resets the model; a print starting or ending changes the
// actions in place.
class CurrentAccountModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CurrentAccountModel(WorkspaceController *workspace, FinanceDocumentPrinter *printer, QObject *parent = nullptr);

    // The column of the row actions, after the module's columns.
    int actionsColumn() const;
    const Row &line(int row) const;
    // The row actions of a line; their print and status run `print` and
    // `status`.
    FinanceRowActions actions(int row, FinanceRowActions::Action print = {},
                              FinanceRowActions::Action status = {}) const;
    // Whether a document print runs, and which document it opens.
    bool printing() const { return _printing.has_value(); }
    bool printingLine(int row) const;

    void retranslate();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void _follow();
    void _followPrinter();
    bool _holds(int row) const;

    WorkspaceController *_workspace;
    FinanceDocumentPrinter *_printer;
    int _generation = -1;
    const void *_rowsData = nullptr;
    int _rows = 0;
    std::optional<QString> _printing;
    QStringList _headers;
};

// The current-account grid in two parts side by side, sharing one model and
// one vertical scroll: on the left every column but the last in a strip
// that scrolls sideways, as wide as the larger of the room there is and
// the columns' natural widths (the flexible column takes what is left); on
// the right a fixed band with "Subtotal" and the row actions. Header bands
// 44 high, lines 56 high, alternating light grey and white from the first.
class CurrentAccountGrid : public QFrame {
    Q_OBJECT
public:
    CurrentAccountGrid(WorkspaceController *workspace, FinanceDocumentPrinter *printer, QWidget *parent = nullptr);

    CurrentAccountModel *lines() const { return _model; }
    ActionGridView *strip() const { return _strip; }
    ActionGridView *band() const { return _band; }
    void retranslate();

    static constexpr int headerHeight = 44;
    static constexpr int lineHeight = 56;
    static constexpr int actionsWidth = 136;

Q_SIGNALS:
    // The status button of a line.
    void statusRequested(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _fitStrip();
    void _placeSpinners();
    void _pressed(int row, int button);

    FinanceDocumentPrinter *_printer;
    CurrentAccountModel *_model;
    ActionGridView *_strip;
    ActionGridView *_band;
    CellButtonsDelegate *_actions;
    QScrollBar *_scroll;
    // The spinners of the lines on screen whose document is being opened.
    QList<BusyIndicator *> _spinners;
};
