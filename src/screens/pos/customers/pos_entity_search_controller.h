#pragma once

#include "pos/models/global_data.h"
#include "pos/models/pos_entity_search_result.h"
#include "models/row.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

class QTimer;

// A failure of the customer card's requests whose text is already the one
// to show ("Não foi possível gravar a entidade.", the server's row error).
class PosEntityActionError : public std::runtime_error {
public:
    explicit PosEntityActionError(const QString &userText);
    const QString &userText() const { return _userText; }

private:
    QString _userText;
};

// The point of sale's customer search: the search text with its 400 ms
// pause, the numbered searches (only the reply of the latest is applied),
// the customer picked, and the customer open on the record card, new or
// read again from the server. It also answers the card's requests (lists,
// sub-record writes, the save), all through PosBvEntityService; a search or
// record read whose reply looks like a fault is asked again with the
// point-of-sale ReadEntity.
class PosEntitySearchController : public QObject {
    Q_OBJECT
public:
    static constexpr int searchDelayMs = 400;

    explicit PosEntitySearchController(GlobalData session, QObject *parent = nullptr);
    ~PosEntitySearchController() override;

    const GlobalData &session() const { return _session; }

    // Every change waits 400 ms after the last one, then searches.
    void setSearchText(const QString &text);
    const QString &searchText() const { return _searchText; }
    bool searchPending() const;
    // The search at once, dropping the one waiting.
    void runSearchNow();
    // The clear button: no text, no rows, no error, not searched.
    void clearSearch();
    // Searches the trimmed text (2 characters at least, else only clears).
    // A reply that arrives after a newer search, or after the text was
    // cleared, is dropped. Never throws.
    QCoro::Task<> load();

    bool busy() const { return _busy; }
    bool searched() const { return _searched; }
    const std::optional<QString> &error() const { return _error; }
    const RowList &rows() const { return _rows; }
    // The newest search; a reply applies only while it is still this one.
    int searchRequest() const { return int(_searches.latest()); }

    // The customer a row stands for, as the search hands it back; also
    // emits chosen().
    PosEntitySearchResult use(const Row &row);
    static PosEntitySearchResult resultOf(const Row &row, const QString &sessionCountry);
    static QString entityEmail(const Row &row);

    // Reads the customer again (Entity.Read, else ReadEntity 1.0) and opens
    // it on the card: the list row, with the first record row written over
    // it when the read gave one. A failed read opens nothing. Never throws.
    QCoro::Task<> edit(Row row);
    void newRecord();
    // The card's back button.
    void closeRecord();
    const std::optional<Row> &openRecord() const { return _openRecord; }
    bool editingNew() const { return _editingNew; }
    // Grows with every record put on the card, so the card is made anew.
    int recordGeneration() const { return _recordGeneration; }
    static Row newRecordTemplate(const GlobalData &session);

    // The card's requests. Each throws PosEntityActionError with the text
    // to show; `lookup` and `execute` also XmlParseException for a reply
    // that is not XML.
    QCoro::Task<RowList> lookup(QString name, QString query);
    // A sub-record write: a reply that is blank, a fault or carries a row
    // error fails.
    QCoro::Task<RowList> execute(QString actionName, QString query, Row fields);
    // Saves the open record; on success the list comes back and the search
    // runs again. `cleared`: fields of an update emptied on the card.
    QCoro::Task<> save(Row fields, QStringList cleared);

    // No reply, or one that answers nothing (the reply judge's faulted():
    // not XML, a fault, or an exception message in place of the result).
    static bool isSoapFault(const std::optional<QString> &reply);
    // The rows of a reply: every Empresa or Table element with a child
    // element (values trimmed; with `entity`, only rows with an entity
    // code), else those of documents carried as text, three levels deep.
    // Throws XmlParseException when the reply is not XML.
    static RowList maps(const QString &reply, bool entity = true);

Q_SIGNALS:
    void changed();
    // The card should show openRecord() (or the list, when none).
    void recordChanged();
    void chosen(const PosEntitySearchResult &result);

private:
    // Static: they may end after the controller is gone.
    // The rows of the back-office search (or record), else, when it answers
    // nothing, of the point-of-sale one; PosRequestError when neither does.
    static QCoro::Task<RowList> _searchRows(GlobalData session, QString query, RequestAbort::Handle abort);
    static QCoro::Task<RowList> _detailRows(GlobalData session, QString code);
    void _setRecord(std::optional<Row> record, bool isNew);

    GlobalData _session;
    QTimer *_searchTimer;
    QString _searchText;
    bool _busy = false;
    bool _searched = false;
    std::optional<QString> _error;
    RowList _rows;
    LatestRequest _searches;
    LatestRequest _recordReads;
    bool _editingNew = false;
    std::optional<Row> _openRecord;
    int _recordGeneration = 0;
};
