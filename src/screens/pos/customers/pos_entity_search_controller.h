#pragma once

#include "pos/models/global_data.h"
#include "pos/models/pos_entity_search_result.h"
#include "models/row.h"
#include "services/client/write_outcome.h"
#include "support/latest_request.h"
#include "support/pause.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <stdexcept>

// A failure of the customer card's requests whose text is already the one
// to show ("Não foi possível gravar a entidade.", the server's row error),
// and what the failed write is known to have done.
class PosEntityActionError : public std::runtime_error {
public:
    explicit PosEntityActionError(const QString &userText, WriteOutcome outcome = WriteOutcome::refused);
    const QString &userText() const { return _userText; }
    WriteOutcome outcome() const { return _outcome; }

private:
    QString _userText;
    WriteOutcome _outcome;
};

// The point of sale's customer search: the search text with its 400 ms
// pause, the numbered searches (only the reply of the latest is applied),
// the customer picked, and the customer open on the record card, new or
// read again from the server. It also answers the card's requests (lists,
// sub-record writes, the save), all through PosBvEntityService; a search or
// record read that brings no usable answer is asked again with the
// point-of-sale ReadEntity.
class PosEntitySearchController : public QObject {
    Q_OBJECT
public:
    static constexpr int searchDelayMs = 400;

    explicit PosEntitySearchController(GlobalData session, QObject *parent = nullptr);
    ~PosEntitySearchController() override;

    const GlobalData &session() const { return _session; }
    // The search pause runs on this clock (tests).
    void setClock(ManualClock *clock);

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
    // What the list tells besides its rows: how a save whose outcome was
    // unknown ended. Cleared by the next search text, record or clear.
    const std::optional<QString> &notice() const { return _notice; }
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
    // to show (PosSessionExpiredException passes through).
    // A value list: PosRequestError when it cannot be read.
    QCoro::Task<RowList> lookup(QString name, QString query);
    // A sub-record write: refused with the server's words, else "Soap_Bv
    // sem resposta.", with the write's outcome.
    QCoro::Task<RowList> execute(QString actionName, QString query, Row fields);
    // Saves the open record; on success the list comes back and the search
    // runs again. `cleared`: fields of an update emptied on the card.
    // Not sent or refused: "Não foi possível gravar a entidade." and why.
    // A new customer first reads the customers with its tax number (else
    // its name), to know those there before it.
    // Unknown (sent, then no usable answer): the server is read again,
    // saying so in notice(), and WriteOutcomes judges what was sent: a new
    // customer is one not there before whose record holds every field
    // sent, an update the record holding them all, emptied ones included.
    // Done: the card closes, a new customer is listed to be chosen (never
    // saved twice) and notice() says what the re-read found; else the card
    // stays with what was typed and the failure says what the read found.
    QCoro::Task<> save(Row fields, QStringList cleared);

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
    static QString _saveFailureText(const std::exception_ptr &error);
    // The customers a new one may be among: those with its tax number, else
    // those a search of its name finds; none when they could not be read.
    static QString _likeText(const Row &fields);
    static QCoro::Task<RowList> _customersLike(GlobalData session, Row fields);
    static QCoro::Task<std::optional<RowList>> _customersBefore(GlobalData session, Row fields);
    // The record of the customer with this code, as it is read again.
    static QCoro::Task<std::optional<Row>> _recordOf(GlobalData session, QString code);
    static QCoro::Task<WriteOutcomes::Created> _findCreated(GlobalData session, Row fields, WriteOutcomes::Sent sent,
                                                            RowList before);
    static QCoro::Task<WriteOutcomes::Reread> _findUpdated(GlobalData session, QString code, Row opened,
                                                           WriteOutcomes::Sent sent);
    QCoro::Task<> _settleUnknownSave(bool isNew, Row fields, WriteOutcomes::Sent sent, std::optional<RowList> before,
                                     Row opened);
    void _setRecord(std::optional<Row> record, bool isNew);

    GlobalData _session;
    Pause *_searchPause;
    QString _searchText;
    bool _busy = false;
    bool _searched = false;
    std::optional<QString> _error;
    std::optional<QString> _notice;
    RowList _rows;
    LatestRequest _searches;
    LatestRequest _recordReads;
    bool _editingNew = false;
    std::optional<Row> _openRecord;
    int _recordGeneration = 0;
};
