#pragma once

#include "models/row.h"

#include <QList>
#include <QWidget>

class BvValueList;
class DebtDocumentGrid;
class DebtReceiptController;
class DocumentSearchCompanyHeader;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// The "Dívida / Recibo" module's body: the filter card with the amounts to
// spread and to settle, the summary tiles and the grid of open items with a
// tick, an amount input and the print and class buttons per line. Lays out
// and forwards; the controller does the work.
class DebtReceiptView : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of the controller; opens the statement in the preview
    // and the receipt dialog above this view.
    explicit DebtReceiptView(DebtReceiptController *controller, QWidget *parent = nullptr);

    DebtReceiptController *controller() const { return _controller; }
    DebtDocumentGrid *grid() const { return _grid; }
    // The class dialog of a line, as its mark opens it.
    void showClass(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _build();
    QWidget *_buildFilters();
    QWidget *_buildResults();
    void _retranslate();
    void _refresh();
    void _refreshChoices();
    void _refreshTiles();
    void _arrange();
    void _pickDate(QLineEdit *field);

    DebtReceiptController *_controller;
    DocumentSearchCompanyHeader *_header = nullptr;
    QGridLayout *_filterHalves = nullptr;
    QWidget *_firstHalf = nullptr;
    QWidget *_secondHalf = nullptr;
    QList<QLabel *> _labels; // translated by their object name's text
    QLineEdit *_start = nullptr;
    QLineEdit *_end = nullptr;
    QToolButton *_startCalendar = nullptr;
    QToolButton *_endCalendar = nullptr;
    QComboBox *_view = nullptr;
    QComboBox *_currency = nullptr;
    BvValueList *_entity = nullptr;
    QComboBox *_address = nullptr;
    QPushButton *_search = nullptr;
    QPushButton *_print = nullptr;
    QLineEdit *_spread = nullptr;
    QPushButton *_allocate = nullptr;
    QLabel *_payTotal = nullptr;
    QPushButton *_process = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_message = nullptr;
    QGridLayout *_tiles = nullptr;
    QList<QLabel *> _tileValues;
    QList<QLabel *> _tileLabels;
    DebtDocumentGrid *_grid = nullptr;
    QLabel *_hint = nullptr;
    // The result set the first three tiles show.
    quint64 _tilesSerial = ~quint64(0);
    // The lists the drop-downs show, and whether to build them again anyway.
    RowList _shownEntities;
    RowList _shownAddresses;
    RowList _shownCurrencies;
    bool _choicesStale = true;
};
