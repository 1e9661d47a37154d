#pragma once

#include <QWidget>

class BvValueList;
class FiscalGrid;
class FiscalViewController;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// The "EFactura" module's body: the filters, the submissions grid with a
// tick and a print button per line, and print and e-mail of the ticked
// lines. Lays out and forwards; the controller does the work.
class FiscalView : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of the controller.
    explicit FiscalView(FiscalViewController *controller, QWidget *parent = nullptr);

    FiscalViewController *controller() const { return _controller; }
    FiscalGrid *grid() const { return _grid; }

private:
    void _build();
    void _retranslate();
    void _refresh();
    void _pickDate(QLineEdit *field);

    FiscalViewController *_controller;
    BvValueList *_entity = nullptr;
    QLabel *_startLabel = nullptr;
    QLabel *_endLabel = nullptr;
    QLineEdit *_start = nullptr;
    QLineEdit *_end = nullptr;
    QToolButton *_startCalendar = nullptr;
    QToolButton *_endCalendar = nullptr;
    QLabel *_startError = nullptr;
    QLabel *_endError = nullptr;
    QPushButton *_search = nullptr;
    QPushButton *_print = nullptr;
    QPushButton *_email = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_error = nullptr;
    FiscalGrid *_grid = nullptr;
};
