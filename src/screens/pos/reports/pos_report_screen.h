#pragma once

#include "pos/models/global_data.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class BusyIndicator;
class PageStack;
class PosReportController;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The point of sale's sales reports: a chip per report, the chosen one laid
// out as a paper sheet, print ("Imprimir") for the thermal printer and
// refresh ("Atualizar"). Loads report "1" when first shown; returns nothing.
class PosReportScreen : public QWidget {
    Q_OBJECT
public:
    explicit PosReportScreen(GlobalData session, QWidget *parent = nullptr);

    // Pushes the page and completes when it is left.
    static QCoro::Task<> open(PageStack *stack, GlobalData session);

    PosReportController *controller() const { return _controller; }
    QToolButton *printButton() const { return _print; }
    QToolButton *refreshButton() const { return _refresh; }
    QList<QPushButton *> chips() const { return _chips; }
    // The sheet's table: one line of cell texts per row, header first.
    QList<QStringList> shownTable() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _refreshView();
    void _rebuildChips();
    void _rebuildSheet();

    PosReportController *_controller;
    bool _firstShown = false;
    QLabel *_title;
    QPushButton *_back;
    QToolButton *_print;
    BusyIndicator *_printBusy;
    QToolButton *_refresh;
    QList<QPushButton *> _chips;
    QWidget *_chipHost;
    QStackedWidget *_body;
    QLabel *_errorText;
    QPushButton *_retry;
    QFrame *_sheet;
    QVBoxLayout *_sheetLayout;
    QList<QStringList> _shownTable;
};
