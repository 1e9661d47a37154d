/*
 * Declares the widget for the movements tab, which shows the state of a controller it takes over
 * and passes the user's actions on to it. The accessors hand out child widgets that the panel
 * owns, so callers must not delete them or keep them beyond its life.
 */
#pragma once

#include <QDate>
#include <QWidget>
#include <functional>

class BvValueList;
class CatalogCurrentAccountController;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;

// The "C/C" tab: the inputs (reference, view, dates, "Pesquisar"), the
// view's title and the movements table with its sort and pages.
class CatalogCurrentAccountPanel : public QWidget {
    Q_OBJECT
public:
    CatalogCurrentAccountPanel(CatalogCurrentAccountController *controller, std::function<QString()> reference,
                               QWidget *parent = nullptr);

    CatalogCurrentAccountController *controller() const { return _controller; }
    QLineEdit *referenceField() const { return _reference; }
    QLineEdit *startField() const { return _start; }
    QLineEdit *endField() const { return _end; }
    BvValueList *viewList() const { return _view; }
    QPushButton *searchButton() const { return _search; }
    QTableWidget *table() const { return _table; }
    QLabel *pageText() const { return _pageText; }
    QLabel *emptyText() const { return _empty; }
    // Takes over the editor's current reference; it also runs each time the panel is shown.
    void follow();
    // "Pesquisar" and Enter in the reference: searches; the search shows the
    // checking messages, as on every other road that starts it.
    void searchPressed();

protected:
    void showEvent(QShowEvent *event) override;
    // Watches the two date fields for loss of focus, which can start a search.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The pointers are passed by reference because the method creates the widgets and stores them
    // in the caller's members.
    QWidget *_dateField(QLineEdit *&field, QLabel *&label, QLabel *&error, bool start);
    void _pickDate(bool start);
    void _retranslate();
    void _refresh();

    // A QObject child of this panel from construction on, so it lives as long as the panel.
    CatalogCurrentAccountController *_controller;
    // May be empty; follow() then leaves the reference alone.
    std::function<QString()> _articleReference;
    QLabel *_referenceLabel = nullptr;
    QLineEdit *_reference = nullptr;
    QLabel *_referenceError = nullptr;
    BvValueList *_view = nullptr;
    QLabel *_startLabel = nullptr;
    QLineEdit *_start = nullptr;
    QLabel *_startError = nullptr;
    QLabel *_endLabel = nullptr;
    QLineEdit *_end = nullptr;
    QLabel *_endError = nullptr;
    // Kept so that the tooltips can be translated again.
    QList<QToolButton *> _calendars;
    QPushButton *_search = nullptr;
    QLabel *_title = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_error = nullptr;
    QLabel *_empty = nullptr;
    QTableWidget *_table = nullptr;
    QLabel *_sizesLabel = nullptr;
    BvValueList *_sizes = nullptr;
    QPushButton *_previous = nullptr;
    QLabel *_pageText = nullptr;
    QPushButton *_next = nullptr;
    // Column keys in the order of the table's sections, used to turn a header click into a sort.
    QStringList _columns;
};
