#pragma once

#include "pos/models/global_data.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/reports/pos_history_document.h"
#include "pos/services/reports/pos_history_search.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// The point of sale's document history: the latest documents as the server
// lists them (POS.Get 0.2), narrowed by a free-text search on every
// keystroke, and a document rebuilt into its invoice for a second print.
// It also counts the closes this device left pending, so the page can offer
// their review.
class PosHistoryController : public QObject {
    Q_OBJECT
public:
    explicit PosHistoryController(GlobalData session, QObject *parent = nullptr);

    const GlobalData &session() const { return _session; }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    const QList<PosHistoryDocument> &documents() const { return _search.documents(); }
    const QString &searchText() const { return _searchText; }
    // The documents the search leaves, in the server's order.
    const QList<PosHistoryDocument> &shown() const { return _shown; }
    // A document is being rebuilt for a reprint.
    bool opening() const { return _opening; }
    // Closes of this device still waiting for the user's word.
    int pendingCloses() const { return _pendingCloses; }

    // Reads the list again; a successful read empties the search. A failure
    // keeps the documents read before, behind the error. Never throws.
    QCoro::Task<> load();
    void setSearchText(const QString &text);
    // The invoice of a listed document, or none: a document without ticket
    // number sends nothing, and every failure is said through notice().
    // Never throws.
    QCoro::Task<std::optional<PosInvoice>> reprint(PosHistoryDocument document);
    // Counts the pending closes again. Never throws.
    QCoro::Task<> countPendingCloses();

Q_SIGNALS:
    void changed();
    void notice(const QString &text);
    // The search was emptied by a reload: the field follows.
    void searchCleared();

private:
    GlobalData _session;
    bool _loading = false;
    bool _opening = false;
    std::optional<QString> _error;
    PosHistorySearch _search;
    QString _searchText;
    QList<PosHistoryDocument> _shown;
    int _pendingCloses = 0;
    LatestRequest _loads;
};
