#pragma once

#include "services/repair/repair_editor_service.h"
#include "services/repair/repair_record.h"
#include "services/repair/repair_service.h"
#include "services/client/write_outcome.h"
#include "support/latest_request.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>

class QWidget;

// The repair editor's state and flows, without a window: the value store
// (one text per key: the record's fields and the tabs' working fields),
// the first load, the tab loads, the pick lists with their own request
// counters, and the writes, one at a time. Every failure lands on the
// message line.
class FervRepairController : public QObject {
    Q_OBJECT
public:
    enum Tab { general, actions, laboratory, variables, billing, history, files, tabCount };

    struct ChosenFile {
        QString name;
        qint64 size = 0;
        QByteArray content; // left unread above the limit
        bool readable = true; // false when its content could not be read
    };

    // A file larger than this is refused before anything is sent.
    static constexpr qint64 fileLimit = 26'214'400;

    FervRepairController(RepairEditorService repair, Row initial, QObject *parent = nullptr);
    ~FervRepairController() override;

    // Where previews open.
    void setDialogParent(QWidget *parent) { _dialogParent = parent; }

    const RepairEditorService &repair() const { return _repair; }
    bool isNew() const { return _repair.isNew(); }
    const Row &record() const { return _record; }
    int tab() const { return _tab; }
    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    // "Guardar e Fechar" is offered: idle.
    bool canSave() const { return !_busy && !_loading; }
    const std::optional<QString> &message() const { return _message; }
    // The message under a field of the general tab that failed validation.
    QString fieldError(const QString &key) const { return _fieldErrors.value(key); }

    QString value(const QString &key) const { return _values.value(key); }
    void setValue(const QString &key, const QString &text);
    // The action's note: the row's note the first time, the typed one after.
    QString actionNote(const Row &action);

    // The options a pick list bound to `key` offers from `list`.
    QList<RepairOption> options(const QString &list, const QString &key) const;
    bool lookupLoading(const QString &list) const { return _lookupsInFlight.contains(list); }
    // The label the record gives a field's code, for pick lists.
    std::optional<QString> displayLabel(const QString &key) const;

    const RowList &rows(Tab tab) const;
    const RowList &productRows() const { return _productRows; }
    const RowList &serviceRows() const { return _serviceRows; }
    const std::optional<Row> &chosenVariable() const { return _chosenVariable; }
    const std::optional<ChosenFile> &chosenFile() const { return _chosenFile; }

    // The first load (the record, then its pick lists); the refresh of tab 0.
    QCoro::Task<> start();
    QCoro::Task<> selectTab(int tab);
    QCoro::Task<> refresh();
    QCoro::Task<> lookup(QString list);

    // "Guardar e Fechar": validates, then Save or Create; a create closes
    // with the new identifier. A create whose reply was lost is looked for in
    // the customer's repairs: the one new repair holding every value sent
    // closes the page as created; anything else keeps the page as typed and
    // says what the list showed.
    QCoro::Task<> save();

    // Tabs.
    QCoro::Task<> answerAction(Row action, bool yes, bool ticked);
    QCoro::Task<> saveActionNote(Row action);
    // The catalog rows for the typed EAN or reference; none on failure.
    QCoro::Task<std::optional<RowList>> searchCatalog();
    void chooseArticle(const Row &article);
    QCoro::Task<> createLine();
    QCoro::Task<> deleteLine(Row line);
    void chooseVariable(const Row &variable);
    QCoro::Task<> saveVariable();
    QCoro::Task<> deleteVariable(Row variable);
    void chooseDocumentType(const QString &code);
    QCoro::Task<> createDocument();
    QCoro::Task<> moveToCustomer();
    QCoro::Task<> transferToCompany();
    // "Ver": the document's print row, or none (nothing to show, or failed).
    QCoro::Task<std::optional<Row>> documentPrintRow(Row document);
    QCoro::Task<> viewDocument(Row document);
    QCoro::Task<> sendEmail();
    QCoro::Task<> chooseFile();
    void setChosenFile(ChosenFile file);
    QCoro::Task<> attachFile();
    void openFile(const Row &file);
    // The repair's papers: "Interno" (not offered by the server), "Entrega"
    // (the receipt, shown in the viewer) or "Contrato" (the contract file,
    // opened in the browser). A failure lands on the message line; the busy
    // flag stays down.
    QCoro::Task<> report(QString kind);

    // The page goes: replies still on their way are dropped.
    void close();
    bool isClosed() const { return _closed; }

    // The customer picker's check of the typed text: its message, or none.
    static std::optional<QString> customerSearchError(const QString &text);
    // The address of a repair file: https only, with a host and no user.
    static std::optional<QUrl> fileAddress(const Row &file);
    // The first file whose name or description holds "contrato", in any case.
    static std::optional<Row> contractFile(const RowList &files);

Q_SIGNALS:
    void changed();
    // The page should close, with the new identifier after a create.
    void finished(const QVariant &result);

private:
    void _fill();
    void _fail(std::exception_ptr error);
    void _setMessage(const QString &text);
    // Marks each key whose text is neither blank nor a number; true when none is.
    bool _numbersRead(const QStringList &keys);
    QCoro::Task<> _loadRecord();
    QCoro::Task<> _loadTab(int tab, LatestRequest::Ticket ticket);
    // One write under the busy rule: ignored while another runs. A write
    // whose outcome is unknown is settled by reading again what it changed
    // before the user can send it again; when that shows it, it counts as done.
    QCoro::Task<> _mutate(RepairWrite write, bool close = false);
    // Settles a failed write: a create is looked for in its customer's
    // repairs, against `before` (`created` the one found), any other write
    // through `_reread`.
    QCoro::Task<WriteOutcomes::CreateSettlement> _settle(std::exception_ptr failure, RepairWrite write,
                                                         std::optional<RowList> before);
    // After a write whose outcome is unknown: reads again what it changed
    // (its tab, or the record, for the save, a move or a transfer, against
    // the record the editor opened) and says whether that holds the write.
    QCoro::Task<WriteOutcomes::Reread> _reread(RepairWrite write);
    // A read whose failure goes to the message line; none then, or when
    // the page went meanwhile.
    QCoro::Task<std::optional<RowList>> _read(QCoro::Task<RowList> reading);
    QCoro::Task<> _showReceipt();
    QCoro::Task<> _openContract();

    RepairEditorService _repair;
    Row _record;
    QHash<QString, QString> _values;
    QSet<QString> _usedNotes;
    QHash<QString, QString> _fieldErrors;
    int _tab = general;
    LatestRequest _generation;
    bool _loading = true;
    bool _busy = false;
    bool _closed = false;
    std::optional<QString> _message;
    QHash<QString, RowList> _lookupRows;
    QHash<QString, LatestRequest> _lookupCounters;
    QSet<QString> _lookupsInFlight;
    QHash<int, RowList> _tabRows;
    RowList _productRows;
    RowList _serviceRows;
    std::optional<Row> _chosenVariable;
    std::optional<ChosenFile> _chosenFile;
    QPointer<QWidget> _dialogParent;
    // The fields of a message whose outcome stayed unknown: nothing can show
    // whether it went, so the same one is not sent again.
    std::optional<Row> _unsettledEmail;
};
