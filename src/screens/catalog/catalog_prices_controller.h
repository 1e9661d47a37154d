#pragma once

#include "services/catalog_line_pages.h"
#include "services/row.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <QWidget>

// The price lines of one article: read, filtered, paged, and written one
// line at a time. A write counts only when the list read again bears it out;
// the replies of the writes themselves are never read.
class CatalogPricesController : public QObject {
    Q_OBJECT
public:
    // (action, query, fields) → rows.
    using Execute = std::function<QCoro::Task<RowList>(QString, QString, Row)>;
    // (line or none, every line loaded) → the editor's result, or none.
    using Editor = std::function<QCoro::Task<std::optional<Row>>(std::optional<Row>, RowList)>;

    CatalogPricesController(Execute execute, Editor editor, QObject *parent = nullptr);

    // The parent of the delete question.
    void setDialogParent(QWidget *parent) { _dialogParent = parent; }
    // A different reference empties the list and reads the new one.
    void setReference(const QString &reference);
    const QString &reference() const { return _reference; }

    const RowList &rows() const { return _rows; }
    RowList filtered() const;
    CatalogLinePages pages() const;
    RowList pageRows() const;
    bool busy() const { return _busy; }
    // A Portuguese source, or empty.
    const QString &error() const { return _error; }
    const QString &search() const { return _search; }
    void setSearch(const QString &text);
    // 0 for all rows.
    void setPageSize(int size);
    void previousPage();
    void nextPage();

    // The cells of a line, in column order.
    static QStringList cells(const Row &line);
    static const QStringList &columns();

    // True when a new list was taken.
    QCoro::Task<bool> refresh();
    // Adds (no line) or changes a line. Never throws.
    QCoro::Task<> edit(std::optional<Row> line);
    QCoro::Task<> remove(Row line);

Q_SIGNALS:
    void changed();

private:
    void _fail(std::exception_ptr failure, const char *fallback);

    Execute _execute;
    Editor _editor;
    QPointer<QWidget> _dialogParent;
    QString _reference;
    RowList _rows;
    QString _search;
    QString _error;
    bool _busy = false;
    int _page = 0;
    int _pageSize = 10;
};
