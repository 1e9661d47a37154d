#pragma once

#include "services/catalog/catalog_account_table.h"
#include "services/catalog/catalog_service.h"
#include "models/row.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>
#include <optional>

// The stock movements of one article over a date range in one of five
// views, read from the back end and sorted and paged here. Only the newest
// search counts: a newer search, a clearing or the panel's end drops every
// reply still on its way.
class CatalogCurrentAccountController : public QObject {
    Q_OBJECT
public:
    // `today` sets the starting range: three months back to today.
    CatalogCurrentAccountController(CatalogService service, QDate today, QObject *parent = nullptr);
    ~CatalogCurrentAccountController() override;

    // The editor's reference: a different one is taken, clears, and is
    // searched when not blank.
    void setArticle(const QString &reference);
    // The inputs as typed; each clears the results.
    const QString &reference() const { return _reference; }
    void typeReference(const QString &text);
    const QString &start() const { return _start; }
    const QString &end() const { return _end; }
    void typeStart(const QString &text);
    void typeEnd(const QString &text);
    // A date field left: searches when the range differs from the last one searched.
    void dateLeft();
    // A date picked for the start (or the end): clears and searches.
    void pickDate(bool start, const QDate &date);
    const QString &view() const { return _view; }
    // Clears and searches.
    void chooseView(const QString &key);

    // The checking messages (Portuguese sources), empty when the input is good.
    QString referenceError() const;
    static QString dateError(const QString &text);
    // The messages shown under the fields: set by every search, whatever
    // started it, and dropped as soon as the field is put right.
    const QString &referenceMessage() const { return _referenceMessage; }
    const QString &startMessage() const { return _startMessage; }
    const QString &endMessage() const { return _endMessage; }

    bool loading() const { return _loading; }
    // Already user text, or empty.
    const QString &error() const { return _error; }
    const RowList &rows() const { return _rows; }
    int pageIndex() const { return _page; }
    int perPage() const { return _perPage; }
    const std::optional<QString> &sortColumn() const { return _sortColumn; }
    bool ascending() const { return _ascending; }
    // -1 for all rows.
    void setPerPage(int perPage);
    void sortBy(const QString &column);
    void previousPage();
    void nextPage();
    CatalogAccount::Page shown() const;

    // Sends the request when the inputs pass their checks.
    QCoro::Task<> search();
    void clear();

Q_SIGNALS:
    void changed();
    // A search passed its checks and goes out: the table goes back to its
    // left edge.
    void searchStarted();

private:
    bool _checkForm();
    void _recheckShown();

    CatalogService _service;
    QString _article;
    QString _reference;
    QString _view = QStringLiteral("conta");
    QString _start;
    QString _end;
    QString _lastRange;
    QString _referenceMessage;
    QString _startMessage;
    QString _endMessage;
    RowList _rows;
    bool _loading = false;
    QString _error;
    LatestRequest _requests;
    int _page = 0;
    int _perPage = 10;
    std::optional<QString> _sortColumn;
    bool _ascending = true;
};
