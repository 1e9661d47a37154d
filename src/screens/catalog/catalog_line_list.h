#pragma once

#include "models/row.h"
#include "widgets/cell_buttons_delegate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class ActionGridView;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

// The frame the article's line-editing panels share: a search box, the
// error line, a progress bar while busy, the table with the row buttons in
// its last column, the empty-list text and the footer with the page sizes,
// "Anterior", the page number, "Próximo" and "NOVO". It only shows what its
// panel hands it and forwards the user's choices. Texts are Portuguese
// sources, shown translated. The table is a model and a view: a line's
// cells are made when it is first drawn and its buttons are drawn, so a
// page of "Todos" costs only the lines on screen.
class CatalogLineList : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString blank; // shown alone while there is no reference
        QString empty; // no row passes the filter
    };
    // `pageSizes`: 0 stands for "Todos".
    CatalogLineList(QStringList columns, QList<int> pageSizes, Texts texts, QWidget *parent = nullptr);

    // What one refresh shows. `error` is a Portuguese source or empty.
    struct View {
        bool blank = false;
        bool busy = false;
        QString error;
        RowList rows; // the rows of the page shown
        // The cells of a row, in column order; asked for the lines drawn.
        std::function<QStringList(const Row &)> cells;
        int page = 0; // from 0
        bool previous = false;
        bool next = false;
        bool canAdd = true;
    };
    void show(const View &view);
    // The buttons at the end of every row (a name, a text or an icon and a
    // tooltip each); all are disabled while busy.
    void setRowButtons(CellButtons buttons);
    // A row's change button (the pencil, "Alterar") and its delete button
    // (the bin, "Eliminar"), under the names given.
    static CellButton changeButton(const QString &name);
    static CellButton deleteButton(const QString &name);
    // For a panel that shows several kinds of line.
    void setTexts(Texts texts);
    void setColumns(QStringList columns);

    QLineEdit *search() const { return _search; }
    QLabel *error() const { return _error; }
    QProgressBar *progress() const { return _progress; }
    QTableView *table() const;
    QLabel *emptyText() const { return _empty; }
    QLabel *blankText() const { return _blank; }
    QComboBox *pageSizes() const { return _sizes; }
    QLabel *pageNumber() const { return _page; }
    QPushButton *previousButton() const { return _previous; }
    QPushButton *nextButton() const { return _next; }
    QPushButton *addButton() const { return _add; }

Q_SIGNALS:
    void searchChanged(const QString &text);
    // 0 for all rows.
    void pageSizeChosen(int size);
    void previousPage();
    void nextPage();
    void addRequested();
    // A row's button: the row as shown and the button's name.
    void rowButtonPressed(const Row &row, const QString &name);

private:
    class Model;

    void _retranslate();

    QStringList _columns;
    Texts _texts;
    QString _errorSource;
    QStackedWidget *_stack = nullptr;
    QLabel *_blank = nullptr;
    QLabel *_searchLabel = nullptr;
    QLineEdit *_search = nullptr;
    QLabel *_error = nullptr;
    QProgressBar *_progress = nullptr;
    Model *_model = nullptr;
    ActionGridView *_table = nullptr;
    QLabel *_empty = nullptr;
    QLabel *_sizesLabel = nullptr;
    QComboBox *_sizes = nullptr;
    QPushButton *_previous = nullptr;
    QLabel *_page = nullptr;
    QPushButton *_next = nullptr;
    QPushButton *_add = nullptr;
};
