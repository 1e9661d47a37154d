#pragma once

#include <QString>
#include <QWidget>

class BusyIndicator;
class BvValueList;
class CurrentAccountGrid;
class DocumentSearchCompanyHeader;
class FinanceDocumentPrinter;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class WorkspaceController;
class WorkspaceCurrentAccount;

// The "Conta Corrente" module's body: the filter card (company header,
// dates, currency, customer, address, search and statement print) and the
// movements with their running balance and the status and PDF buttons of
// each document. Lays out and forwards; the workspace and its current
// account part do the work.
class CurrentAccountView : public QWidget {
    Q_OBJECT
public:
    CurrentAccountView(WorkspaceController *workspace, WorkspaceCurrentAccount *account,
                       FinanceDocumentPrinter *printer, QWidget *parent = nullptr);

    CurrentAccountGrid *grid() const { return _grid; }
    // The cancel dialog of a row, as its status button opens it.
    void showStatus(int line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildFilters();
    void _retranslate();
    void _refresh();
    void _pickDate(bool start);

    WorkspaceController *_workspace;
    WorkspaceCurrentAccount *_account;
    FinanceDocumentPrinter *_printer;
    DocumentSearchCompanyHeader *_header = nullptr;
    QGridLayout *_halves = nullptr;
    QWidget *_left = nullptr;
    QWidget *_right = nullptr;
    QGridLayout *_customerLine = nullptr;
    QWidget *_buttons = nullptr;
    QLabel *_startLabel = nullptr;
    QLabel *_endLabel = nullptr;
    QLabel *_currencyLabel = nullptr;
    QLabel *_addressLabel = nullptr;
    QLineEdit *_start = nullptr;
    QLineEdit *_end = nullptr;
    QToolButton *_startCalendar = nullptr;
    QToolButton *_endCalendar = nullptr;
    QComboBox *_currency = nullptr;
    BusyIndicator *_currencyBusy = nullptr;
    BvValueList *_entity = nullptr;
    BusyIndicator *_entitiesBusy = nullptr;
    QToolButton *_refreshEntities = nullptr;
    QPushButton *_search = nullptr;
    QPushButton *_print = nullptr;
    QComboBox *_address = nullptr;
    BusyIndicator *_addressBusy = nullptr;
    QProgressBar *_progress = nullptr;
    QStackedWidget *_result = nullptr;
    QWidget *_errorCard = nullptr;
    QLabel *_errorText = nullptr;
    QPushButton *_retry = nullptr;
    QLabel *_empty = nullptr;
    QWidget *_listCard = nullptr;
    QLabel *_count = nullptr;
    CurrentAccountGrid *_grid = nullptr;
};
