#pragma once

#include "services/client/captured_rows.h"
#include "services/values/lookup_values.h"
#include "models/row.h"
#include "services/client/write_outcome.h"
#include "support/latest_request.h"
#include "widgets/row_search_dialog.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

class QTimer;

// What the line dialog is opened with.
struct DocumentLineSetup {
    Row line;
    bool lockDescription = false;
    QList<LookupEntry> vatCodes;
    QList<LookupEntry> warehouses;
};

// The data side of the embedded editor of one commercial document: its
// header record and lines, the value lists, the re-reads, the save, the
// document actions (finalise, cancel, payment, commands), the line writes
// and the inline line creator. It reaches the back end only through the
// callbacks the workspace hands it, so tests drive it without a window.
class DocumentEditorController : public QObject {
    Q_OBJECT
public:
    // (action, key) → rows: reads.
    using Query = std::function<QCoro::Task<RowList>(QString, QString)>;
    // (action, key, fields) → rows: writes and section reads.
    using Execute = std::function<QCoro::Task<RowList>(QString, QString, Row)>;
    // Creates or updates the document; gives the saved header, or none.
    using Save = std::function<QCoro::Task<std::optional<Row>>(Row)>;

    struct Callbacks {
        Query query;
        Execute execute;
        Save save;
        std::function<void()> close;
        // Deletes the document; none for a new one.
        std::function<QCoro::Task<>()> remove;
    };

    // The windows the editor asks through; tests answer them.
    struct Presenters {
        // The cancellation reason, trimmed; none when the user goes back.
        std::function<QCoro::Task<std::optional<QString>>()> reason;
        // The edited line, or none.
        std::function<QCoro::Task<std::optional<Row>>(DocumentLineSetup)> line;
        RowPicker product;
        // Opens the A4 print of a print row.
        std::function<QCoro::Task<>(Row)> print;
    };

    enum class List {
        documentTypes,
        lineTypes,
        series,
        paymentMethods,
        paymentAccounts,
        vatCodes,
        currencies,
        sellers,
        warehouses,
        deliveryConditions,
        transactionNatures,
        transportModes,
        aeatInvoiceTypes,
        operationNatures,
        danfeFormats,
        danfeEnvironments,
        danfePurposes,
        destinationEntities,
        companyAddresses,
        entityAddresses,
        // Fixed: the freight terms.
        freightModes,
    };

    // Starts the value lists and, for an existing document, its re-read.
    DocumentEditorController(Row document, bool isNew, QString languageCode, Callbacks callbacks,
                             QObject *parent = nullptr);
    ~DocumentEditorController() override;

    void setPresenters(Presenters presenters) { _presenters = std::move(presenters); }
    // The read callback, for the print preview's e-mail recipients.
    const Query &queryCallback() const { return _callbacks.query; }
    // The write callback, for the complementary panels' own requests.
    const Execute &executeCallback() const { return _callbacks.execute; }
    // The signed-in company's values (its country decides the Spanish
    // rectification field).
    void setCompany(Row company) { _company = std::move(company); }
    const Row &company() const { return _company; }
    // Address code → the address line the map shows, for addresses with a
    // street.
    const QHash<QString, QString> &mapAddresses() const { return _mapAddresses; }

    bool isNew() const { return _isNew; }
    const QString &languageCode() const { return _languageCode; }
    bool canDelete() const { return bool(_callbacks.remove); }
    // The trimmed number; empty for a document not yet created.
    QString number() const;

    QString field(const QString &key) const { return _record.value(key, QString("")); }
    const Row &record() const { return _record; }
    void setField(const QString &key, const QString &text);
    const RowList &lines() const { return _lines; }

    const QList<LookupEntry> &list(List which) const;
    bool lookupsLoading() const { return _lookupsLoading; }
    // None until the value lists are read.
    const std::optional<QString> &companyHeader() const { return _companyHeader; }

    // The editor's error line, a user text.
    const std::optional<QString> &errorText() const { return _errorText; }
    // Section reads that failed, in the order they failed: action → text.
    const QList<std::pair<QString, QString>> &sectionErrors() const { return _sectionErrors; }
    std::optional<RowList> sectionRows(const QString &action) const;
    // A check's message under its field.
    std::optional<QString> fieldError(const QString &key) const;

    bool busy() const { return _busy; }
    // The first re-read of an existing document has been applied; until then
    // nothing that writes the whole header may go out.
    bool loaded() const { return _loaded; }
    // The first re-read failed; the view offers to read again.
    bool loadFailed() const { return _loadFailed; }
    bool paymentPending() const { return _paymentPending; }

    // What the action bar allows.
    bool canSave() const;
    bool canFinalise() const;
    bool canCancel() const;
    bool canPrint() const;
    bool canSavePayment() const;

    // Reads header and lines again and applies the newest reply.
    QCoro::Task<> reload();
    // Reads the series of the current type again; failures reach the caller.
    QCoro::Task<> reloadSeriesForType();
    // A type chosen in the header: its series are read, failures unshown.
    QCoro::Task<> chooseType(QString code);

    // Validates and saves ("CRIAR DOCUMENTO", "GRAVAR").
    QCoro::Task<> save();
    QCoro::Task<> finalise();
    QCoro::Task<> cancel();
    QCoro::Task<> savePayment();
    // One of the document commands.
    QCoro::Task<> runCommand(QString action);
    // A command not sent again from here, and why: a copy or duplicate
    // whose outcome was unknown, which nothing here can find.
    std::optional<QString> heldCommand(const QString &action) const;
    QCoro::Task<> printDocument();
    QCoro::Task<> remove();
    void close();

    // Lines.
    QCoro::Task<> saveLine(Row line, bool create);
    QCoro::Task<> deleteLine(Row line);
    QCoro::Task<> openLine(Row line);
    // "CRIAR LINHA" from the inline creator's inputs.
    QCoro::Task<> createLine();
    void clearLineInputs();
    // The product field changed: a search runs 300 ms after the last change
    // of at least 3 characters.
    void scheduleInlineProductSearch(const QString &text);
    QCoro::Task<> pickInlineProduct();
    bool productPickerOpen() const { return _productPickerOpen; }

    // Validates the header inputs shown; true when they pass.
    bool validate();
    // The date and time inputs of the open complementary panel, checked
    // with the header's; none on the main section.
    void setPanelChecks(QStringList dates, QStringList times);

    // A section list read again; a failure stays in sectionErrors until the
    // same read succeeds.
    QCoro::Task<> loadSection(QString action) { return _loadSection(std::move(action)); }
    // A write that changes a section (`section` names its read), failed:
    // not sent or refused, the error line gets `failureText`; unknown, it
    // says so, reads the section again and judges it against `before` (the
    // rows shown before the write, none when never read).
    QCoro::Task<WriteOutcomes::Settlement> settleSectionWrite(std::exception_ptr failure, QString failureText,
                                                              QString section, WriteOutcomes::Change change,
                                                              std::optional<RowList> before);
    // A panel's own request under the busy flag: false when one already
    // runs. endWork() clears it.
    bool beginWork();
    void endWork();
    void setErrorText(std::optional<QString> text) { _setError(std::move(text)); }

Q_SIGNALS:
    void changed();
    void notice(const QString &text);
    // The value lists and the company header are in.
    void lookupsLoaded();
    // A re-read was applied (or found nothing to apply).
    void reloaded();

private:
    using Read = CapturedRows;

    QCoro::Task<> _loadLookups();
    QCoro::Task<> _loadAddresses(QString entity);
    QCoro::Task<> _loadSection(QString action);
    // True once a current reply was applied.
    QCoro::Task<bool> _reload();
    QCoro::Task<> _documentAction(QString action);
    QCoro::Task<> _runAction(QString action, QString key, std::optional<QString> reason);
    void _setError(std::optional<QString> text);
    void _fail(std::exception_ptr error);
    void _recalculate();
    bool _closedOrCancelled() const;
    std::optional<QString> _lineCheck(const Row &line, bool create);
    // A line write that failed: its outcome, and for an unknown one the
    // lines read again, what they show on the message line.
    QCoro::Task<WriteOutcomes::Settlement> _settleLineWrite(std::exception_ptr failure, WriteOutcomes::Change change);
    QCoro::Task<WriteOutcomes::Reread> _rereadLines(WriteOutcomes::Change change);
    QCoro::Task<> _settlePayment(std::exception_ptr failure, std::optional<RowList> before);
    // What a command's re-read compares with.
    struct CommandBefore {
        std::optional<Row> header;
        RowList lines;
        QString destination;
    };
    QCoro::Task<> _settleCommand(QString action, std::exception_ptr failure, CommandBefore before);
    QCoro::Task<WriteOutcomes::Reread> _rereadCommand(QString action, CommandBefore before);
    QCoro::Task<WriteOutcomes::Reread> _rereadSection(QString action, WriteOutcomes::Change change,
                                                      std::optional<RowList> before);
    QCoro::Task<WriteOutcomes::Reread> _rereadState(QString state);
    QCoro::Task<WriteOutcomes::Reread> _rereadStored();
    static QCoro::Task<WriteOutcomes::Reread> _unread();

    Row _record;
    RowList _lines;
    bool _isNew;
    QString _languageCode;
    Callbacks _callbacks;
    Presenters _presenters;
    Row _company;
    QHash<QString, QString> _mapAddresses;
    QStringList _panelDates;
    QStringList _panelTimes;

    QMap<List, QList<LookupEntry>> _lists;
    bool _lookupsLoading = false;
    std::optional<QString> _companyHeader;
    QHash<QString, RowList> _sections;
    QList<std::pair<QString, QString>> _sectionErrors;
    std::optional<QString> _errorText;
    QHash<QString, QString> _fieldErrors;

    bool _busy = false;
    bool _loaded = false;
    bool _loadFailed = false;
    bool _paymentPending = false;
    // Commands that may have made a document this editor cannot find: action
    // → what the user is told instead of sending it again.
    QHash<QString, QString> _heldCommands;
    // The header as last read from the server.
    std::optional<Row> _storedHeader;
    bool _productPickerOpen = false;
    LatestRequest _reloads;
    LatestRequest _seriesReads;
    QTimer *_inlineSearch;
};
