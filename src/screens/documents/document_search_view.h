#pragma once

#include "screens/workspace/workspace_filters.h"

#include <QWidget>

class BvValueList;
class DocumentSearchCompanyHeader;
class DocumentSearchResults;
class FinanceDocumentPrinter;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class WorkspaceController;
class WorkspaceDocumentSearch;

// The "Pesquisa Documento" module's body: the filter card (company header,
// dates, currency, customer, document type, number and "Pesquisar") above
// the results grid, which each search gets afresh. Lays out and forwards;
// the workspace and its document search part do the work.
class DocumentSearchView : public QWidget {
    Q_OBJECT
public:
    DocumentSearchView(WorkspaceController *workspace, WorkspaceDocumentSearch *search,
                       FinanceDocumentPrinter *printer, QWidget *parent = nullptr);

    // The grid of the current search; none before the first search.
    DocumentSearchResults *results() const { return _results; }
    QLabel *message() const { return _message; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    using Filters = WorkspaceFilters::DocumentSearchFilters;

    QWidget *_buildFilters();
    BvValueList *_filterList(QWidget *parent, const QString &name, int width, QString Filters::*criterion);
    QWidget *_dateField(bool start);
    void _arrange();
    void _retranslate();
    void _refresh();
    void _refreshResults();
    void _pickDate(bool start);
    void _setDate(bool start, const QString &text);
    void _startSearch();

    WorkspaceController *_workspace;
    WorkspaceDocumentSearch *_search;
    FinanceDocumentPrinter *_printer;
    QWidget *_card = nullptr;
    QGridLayout *_blocks = nullptr;
    QWidget *_left = nullptr;
    QWidget *_right = nullptr;
    QGridLayout *_rightGrid = nullptr;
    DocumentSearchCompanyHeader *_header = nullptr;
    QLabel *_startLabel = nullptr;
    QLabel *_endLabel = nullptr;
    QLineEdit *_start = nullptr;
    QLineEdit *_end = nullptr;
    QToolButton *_startCalendar = nullptr;
    QToolButton *_endCalendar = nullptr;
    QLabel *_between = nullptr;
    BvValueList *_currency = nullptr;
    BvValueList *_customer = nullptr;
    BvValueList *_type = nullptr;
    QLabel *_numberLabel = nullptr;
    QLineEdit *_number = nullptr;
    QPushButton *_searchButton = nullptr;
    QStackedWidget *_content = nullptr;
    QWidget *_errorCard = nullptr;
    QLabel *_errorText = nullptr;
    QPushButton *_retry = nullptr;
    QLabel *_message = nullptr;
    QWidget *_resultsHolder = nullptr;
    QVBoxLayout *_resultsLayout = nullptr;
    DocumentSearchResults *_results = nullptr;
    int _resultsSearch = -1;
};
