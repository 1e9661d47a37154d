#pragma once

#include "models/row.h"
#include "screens/documents/document_editor_actions.h"
#include "screens/documents/document_editor_lines.h"
#include "screens/documents/document_editor_lookups.h"
#include "screens/documents/document_editor_sections.h"
#include "services/client/write_outcome.h"
#include "services/documents/document_lookups.h"
#include "services/documents/document_service.h"
#include "services/values/lookup_values.h"
#include "support/latest_request.h"
#include "widgets/row_search_dialog.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// What the line dialog is opened with.
struct DocumentLineSetup {
    Row line;
    bool lockDescription = false;
    QList<LookupEntry> vatCodes;
    QList<LookupEntry> warehouses;
    // Opened again after an edit that was not written: what its write
    // found, shown above the values typed.
    std::optional<QString> message = std::nullopt;
};

// The data side of the embedded editor of one commercial document: its
// header record and lines, the re-reads, the header checks and the save.
// Its parts hold the rest: the value lists (lookups()), the complementary
// sections (sections()), the document actions (actions()) and the line
// writes with the inline line creator (lineEditor()). It reaches the back
// end through the documents service it is given, and the workspace through
// the callbacks, so tests drive it without a window.
class DocumentEditorController : public QObject {
    Q_OBJECT
public:
    // What the workspace around the editor does for it.
    struct Callbacks {
        std::function<void()> close;
        // Deletes the document; none for a new one.
        std::function<QCoro::Task<>()> remove;
        // Opens a listed document in place of this editor, as a creation
        // does: a new document found by the read after a lost reply. True
        // once it opened.
        std::function<QCoro::Task<bool>(Row)> open;
        // The document was saved under a number: its header as sent, with
        // that number. A created one opens in a fresh editor when this is
        // given, and this editor then does nothing more.
        std::function<void(Row)> saved;
    };

    // The windows the editor asks through; tests answer them.
    struct Presenters {
        // The cancellation reason, trimmed; none when the user goes back. The
        // dialog opens with the reason of a cancellation not carried out.
        std::function<QCoro::Task<std::optional<QString>>(QString typed)> reason;
        // The edited line, or none.
        std::function<QCoro::Task<std::optional<Row>>(DocumentLineSetup)> line;
        RowPicker product;
        // Opens the A4 print of a print row.
        std::function<QCoro::Task<>(Row)> print;
    };

    using List = DocumentList;

    // Starts the value lists and, for an existing document, its re-read.
    DocumentEditorController(Row document, bool isNew, QString languageCode, DocumentService service,
                             Callbacks callbacks, QObject *parent = nullptr);
    ~DocumentEditorController() override;

    // The parts, which the views drive and read.
    DocumentEditorLookups &lookups() const { return *_lookups; }
    DocumentEditorSections &sections() const { return *_sections; }
    DocumentEditorActions &actions() const { return *_actions; }
    DocumentEditorLines &lineEditor() const { return *_lineEditor; }

    void setPresenters(Presenters presenters) { _presenters = std::move(presenters); }
    // The documents service, for the complementary panels' own requests.
    const DocumentService &service() const { return _service; }
    // The signed-in company's values (its country decides the Spanish
    // rectification field).
    void setCompany(Row company) { _company = std::move(company); }
    const Row &company() const { return _company; }

    bool isNew() const { return _isNew; }
    const QString &languageCode() const { return _languageCode; }
    bool canDelete() const { return bool(_callbacks.remove); }
    // The trimmed number; empty for a document not yet created.
    QString number() const;

    QString field(const QString &key) const { return _record.value(key, QString("")); }
    const Row &record() const { return _record; }
    void setField(const QString &key, const QString &text);
    const RowList &lines() const { return _lines; }

    // The editor's error line, a user text.
    const std::optional<QString> &errorText() const { return _errorText; }
    void setErrorText(std::optional<QString> text);
    // A check's message under its field.
    std::optional<QString> fieldError(const QString &key) const;

    bool busy() const { return _busy; }
    // The first re-read of an existing document has been applied; until then
    // nothing that writes the whole header may go out.
    bool loaded() const { return _loaded; }
    // The first re-read failed; the view offers to read again.
    bool loadFailed() const { return _loadFailed; }
    // Also false once a creation may have gone through: "CRIAR DOCUMENTO"
    // stays held in this editor until the user has seen the list.
    bool canSave() const;
    // A closed or cancelled document takes no change to its header or its
    // lines: the server refuses them all.
    bool acceptsChanges() const;

    // Reads header and lines again and applies the newest reply; true once
    // a current reply was applied.
    QCoro::Task<bool> reload();
    // Validates and saves ("CRIAR DOCUMENTO", "GRAVAR").
    QCoro::Task<> save();
    QCoro::Task<> remove();
    void close();

    // Validates the header inputs shown; true when they pass.
    bool validate();
    // The date and time inputs of the open complementary panel, checked
    // with the header's; none on the main section.
    void setPanelChecks(QStringList dates, QStringList times);

    // A panel's own request under the busy flag: false when one already
    // runs. endWork() clears it.
    bool beginWork();
    void endWork();

Q_SIGNALS:
    void changed();
    void notice(const QString &text);
    // The value lists and the company header are in.
    void lookupsLoaded();
    // A re-read was applied (or found nothing to apply).
    void reloaded();

private:
    // The parts share the record, the busy flag and the callbacks.
    friend class DocumentEditorActions;
    friend class DocumentEditorLines;
    friend class DocumentEditorLookups;
    friend class DocumentEditorSections;

    // After a save under a number: the workspace hears of it and, for an
    // update (or a creation no workspace takes over), the document is read
    // again.
    QCoro::Task<> _saved(DocumentSaved saved, bool creating);
    QCoro::Task<WriteOutcomes::Reread> _rereadStored(DocumentWrite write);
    // A creation whose outcome is unknown: `listed` is the customer's list
    // of `listKey` (customer, type) read when it started, none when that
    // read failed.
    QCoro::Task<WriteOutcomes::Reread> _findCreated(DocumentWrite write, QStringList listKey,
                                                    std::optional<RowList> listed);
    QCoro::Task<> _settleCreate(std::exception_ptr failure, DocumentWrite write, QStringList listKey,
                                std::optional<RowList> listed);

    // The row the editor was opened with: what a re-read that finds no
    // header lays over the record.
    Row _document;
    Row _record;
    RowList _lines;
    bool _isNew;
    QString _languageCode;
    DocumentService _service;
    DocumentLookups _lookupService;
    Callbacks _callbacks;
    Presenters _presenters;
    Row _company;
    QStringList _panelDates;
    QStringList _panelTimes;
    std::optional<QString> _errorText;
    QHash<QString, QString> _fieldErrors;

    bool _busy = false;
    bool _loaded = false;
    bool _loadFailed = false;
    // The header and the lines as last read from the server, as it gave
    // them, and the record as that read left it.
    std::optional<Row> _storedHeader;
    RowList _storedLines;
    Row _shownRecord;
    // The document a lost creation made, as its list shows it.
    std::optional<Row> _created;
    // Why "CRIAR DOCUMENTO" is held: a creation that may have gone through.
    std::optional<QString> _createHeld;
    LatestRequest _reloads;

    const std::unique_ptr<DocumentEditorLookups> _lookups;
    const std::unique_ptr<DocumentEditorSections> _sections;
    const std::unique_ptr<DocumentEditorActions> _actions;
    const std::unique_ptr<DocumentEditorLines> _lineEditor;
};
