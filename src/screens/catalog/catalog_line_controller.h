#pragma once

#include "services/catalog/catalog_line_pages.h"
#include "services/catalog/catalog_service.h"
#include "models/row.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

// What the article's line-editing panels share: the reference they work on,
// the list last read, the search over it, the pages, the busy flag and the
// error line, the write that counts only once the list read again bears it
// out (as WriteOutcomes judges it), and what the user typed for a write
// that did not count as done, which the editor opens with again. Each
// panel says which rows pass its search and how it reads.
class CatalogLineController : public QObject {
    Q_OBJECT
public:
    explicit CatalogLineController(CatalogService service, QObject *parent = nullptr);

    // The parent of the questions the panel asks.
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

    // The editor's values of the last write of the line keyed `line` ("" for
    // a new one) that did not count as done, or none.
    std::optional<Row> typed(const QString &line = QString()) const;

Q_SIGNALS:
    void changed();

protected:
    // Whether a row passes the search text, as typed.
    virtual bool _passes(const Row &row, const QString &search) const = 0;
    // The reading that follows every write.
    virtual QCoro::Task<bool> _reread() = 0;
    // The reading that follows a new reference.
    virtual QCoro::Task<bool> _readNew() { return _reread(); }
    // What a reply must still stand for to be taken: the reference, and
    // whatever else the panel shows.
    virtual QString _shownKey() const { return _reference; }

    // The reference → its list.
    using Read = std::function<QCoro::Task<RowList>(QString)>;

    // Reads the list for the reference; the rows are taken while the shown
    // key still stands. A failure for a key no longer shown is dropped.
    QCoro::Task<bool> _readList(Read read, QString fallback, bool emptyOnFailure = false);

    // Sends one write (a new line's after reading the list it is judged
    // against), reads the list again and judges it there. A write whose
    // outcome is unknown says what the list shows; a confirmed one that the
    // list does not bear out says `notConfirmed()`. What the editor gave,
    // `typed`, is kept under the line's key `line` until a write of it
    // counts as done. True when done. Ends with OwnerGone when the panel
    // went meanwhile.
    QCoro::Task<bool> _write(CatalogLineWrite write, QString fallback, std::function<QString()> notConfirmed,
                             QString line = QString(), std::optional<Row> typed = std::nullopt);
    void _fail(std::exception_ptr failure, const QString &fallback);
    // The first row whose trimmed `key` is `value`, or null.
    const Row *_find(const QString &key, const QString &value) const;
    // A cancelled editor drops what was typed for its line.
    void _dropTyped(const QString &line);

    CatalogService _service;
    QPointer<QWidget> _dialogParent;
    QString _reference;
    RowList _rows;
    QString _search;
    QString _error;
    bool _busy = false;
    int _page = 0;
    int _pageSize = 10;
    // The line's key and the values typed.
    std::optional<std::pair<QString, Row>> _typed;
};
