#pragma once

#include "models/app_config.h"
#include "pos/models/classic_brand.h"
#include "pos/models/classic_ticket_panel.h"
#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"
#include "pos/models/pos_entity_search_result.h"
#include "pos/services/tickets/classic_line_queue.h"
#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/tickets/pos_ticket_session.h"
#include "support/guarded_operation.h"
#include "support/latest_request.h"
#include "texts/pos_text.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ClassicCloseDrive;
class ClassicEntryFinish;
class ClassicFunctionKeys;
class ClassicKeypad;
class ClassicTicketCustomer;
class ClassicWorkspacePages;

// The controller of the classic touch point of sale (terminal kinds
// mesaZero, restaurante, restaurante2, balcao and varejo), without any
// window. It holds what the sales screen shows (categories, articles, the
// current table or command card, the open ticket with its customer and
// totals, a status line, a busy flag) and takes every tap of that screen.
//
// The ticket it shows is a PosTicketSession that only the server's reads
// fill: after each change it reads the ticket back. Ticket operations run
// one at a time as guarded operations (GuardedOperation) under the busy
// flag; a failure ends one with its text in the status line and as a
// notice. Article taps are not guarded: they go to a
// serial queue (ClassicLineQueue) that sends them one at a time in tap
// order, and the ticket is read back 450 ms after the last one; a line the
// queue could not send is said in the status line and as a notice.
//
// Binding: the screen redraws on changed() and reads the getters; the
// ticket panel redraws on ticketPanelChanged(); notice() is a transient
// notice (toast). Dialogs and pages are opened through the
// ClassicWorkspacePages the screen supplies (setPages). The screen talks
// to the workspace only; the function keys (ClassicFunctionKeys), the close
// (ClassicCloseDrive), the ticket's customer (ClassicTicketCustomer) and an
// entry terminal's finish (ClassicEntryFinish) are parts it owns.
//
// Every refused tap says why in the status line: a tap while a close runs
// (also a notice), a function key while busy, an article without a
// reference, no table or card, a quantity that is not a whole number above
// 0, a key the keypad refuses (pressKey).
class ClassicWorkspace : public QObject {
    Q_OBJECT
public:
    // Leaves the point of sale.
    using ExitCallback = std::function<void()>;
    // Opens the device configuration and completes when it is closed.
    using ConfigureCallback = std::function<QCoro::Task<>()>;

    ClassicWorkspace(GlobalData session, PosTerminal terminal, ExitCallback onExit = {},
                     ConfigureCallback onConfigure = {}, QObject *parent = nullptr);
    ~ClassicWorkspace() override;

    // Without pages every page and dialog answers nothing.
    void setPages(std::shared_ptr<ClassicWorkspacePages> pages);

    // The start-up (call once, after binding): the configured language, the
    // company's point-of-sale configuration, the button layout and the first
    // ticket, as one guarded operation. Completes when it has ended; its
    // failure stays in the status line.
    QCoro::Task<> start();
    // Whether start() has ended (well or not); startEnded() says when.
    bool startDone() const { return _startDone; }

    // The review of the closes left pending on this device for the session's
    // server and company, when there are any: each is checked against the
    // server's history and settled on the user's word, and a confirmed
    // document's invoice is offered. Offered at start and after a failed
    // close; a failure ends in the status line.
    QCoro::Task<> reviewPendingCloses();

    // ---- What the sales screen shows ----------------------------------
    const GlobalData &session() const { return _session; }
    PosTerminal terminal() const { return _terminal; }
    bool mesaZero() const { return _terminal == PosTerminal::mesaZero; }
    bool entryOnly() const;
    bool cardTerminal() const;
    // "Comanda" on card terminals, else "Posição" (PosText key texts).
    QString positionKind() const;
    // Whether the screen offers the table selector (choosePosition), the
    // command-card field (submitPosition) and the tax-number box.
    bool offersTableSelector() const;
    bool offersPositionField() const { return !mesaZero(); }
    bool offersTaxIdEdit() const { return !entryOnly(); }

    const QList<ClassicCategory> &categories() const { return _categories; }
    const QList<ClassicArticle> &articles() const { return _articles; }
    const ClassicTicketPanelData &ticketPanel() const { return _ticket.panel(); }
    // The ticket's lines as read, in display order.
    const QList<LinhaPos> &linhas() const { return _ticket.lines(); }
    // "0" on mesaZero, else the table or card trimmed ("" when none).
    QString activeMesa() const;
    // The active table left-padded with "0" to two characters.
    QString initialPosition() const;
    const QString &talao() const { return _ticket.ticket(); }
    // The line mode of the next tap: "I" inserts, "E" removes.
    const QString &lineMode() const { return _ticket.lineMode(); }
    const std::optional<PosEntitySearchResult> &entity() const { return _ticket.customer(); }
    const QString &vat() const { return _ticket.vat(); }
    QString entityLabel() const { return _ticket.vat().trimmed(); }
    QString entityNameLabel() const;
    const std::optional<QString> &status() const { return _status; }
    bool busy() const { return _operation.isBusy(); }
    std::optional<qint64> subtotalCents() const { return _ticket.subtotalCents(); }
    std::optional<qint64> taxCents() const { return _ticket.taxCents(); }
    std::optional<qint64> totalCents() const { return _ticket.totalCents(); }
    const std::optional<QDateTime> &waitingSince() const { return _ticket.openedAt(); }
    const std::optional<QDateTime> &accessDate() const { return _accessDate; }
    const QString &companyDocumentType() const { return _companyDocumentType; }
    int tableCount() const { return _numeroMesas; }
    // Image base path and company code joined by "|".
    QString imageScope() const;
    QString userName() const { return _session.utilizador(); }
    ClassicBrand brand() const;
    // Where the ticket's customer data was found by the last read.
    const QString &ticketEntity() const { return _ticket.ticketEntity(); }
    const QString &ticketVat() const { return _ticket.ticketVat(); }
    // The session's country, upper case, "PT" when blank.
    QString companyCountry() const;
    // The texts of the configured language.
    PosText text() const;
    // Queued line insertions not yet finished.
    int pendingInsertions() const { return _queue->pending(); }
    ClassicLineQueue *lineQueue() const { return _queue; }

    // ---- Taps -----------------------------------------------------------
    // An article tap: validated and queued at once (the keypad's values
    // are taken and it is cleared); false when refused, the reason in the
    // status line. On a card terminal without a card a typed position of 1
    // to 6 digits becomes the card first.
    bool insert(const ClassicArticle &article, ClassicKeypad *keypad, const QString &position);
    // A function key of the sales screen ("Inserir", "Eliminar", "Elim.
    // tudo", "Artigos", "Fechar", ...); position is the typed position
    // field. Completes when the key's work has ended.
    QCoro::Task<> action(QString label, QPointer<ClassicKeypad> keypad, QString position);
    // A keypad key; a refused key says why in the status line.
    void pressKey(ClassicKeypad *keypad, const QString &key);
    // Shows the articles of a category (from the layout in memory).
    void category(const QString &code);
    // A command-card number submitted on the sales screen: it becomes the
    // card and its ticket is read (guarded).
    QCoro::Task<> submitPosition(QString position);
    // The table selector (restaurante, restaurante2): the chosen table
    // becomes current and its ticket is read.
    QCoro::Task<> choosePosition();
    // The customer box of the sales screen: the tax-number dialog (not on
    // entry-only terminals).
    QCoro::Task<> editVat();

    // ---- Operations other flows use ------------------------------------
    // Runs one guarded operation (GuardedOperation): nothing when busy
    // (false); else busy is set and the status cleared, and a failure
    // becomes the status line and a notice. True when the operation ran to
    // its end; false, touching nothing, when the workspace went meanwhile.
    QCoro::Task<bool> run(std::function<QCoro::Task<>()> operation);
    // Reads the active table's ticket into the controller (throws on
    // failure; no busy flag of its own).
    QCoro::Task<> readTicket();

    // ---- Hooks of the close flow ----------------------------------------
    // While a close (or an entry finish) runs, taps are refused with a
    // notice, so nothing reaches a ticket after its snapshot was taken.
    bool closeRunning() const { return _closeRunning; }
    // Marks a close as running for as long as it lives.
    class CloseScope {
    public:
        explicit CloseScope(ClassicWorkspace *workspace);
        CloseScope(CloseScope &&other) noexcept;
        CloseScope(const CloseScope &) = delete;
        CloseScope &operator=(const CloseScope &) = delete;
        CloseScope &operator=(CloseScope &&) = delete;
        ~CloseScope();

    private:
        QPointer<ClassicWorkspace> _workspace;
    };
    [[nodiscard]] CloseScope beginClose();
    // Waits for the queued insertions, busy meanwhile (the same busy flag
    // as run(), so nothing else starts): true when the ticket is complete
    // and may be used, false when the screen went away, an insertion was
    // queued meanwhile, the wait failed or another operation runs.
    QCoro::Task<bool> drainForClose();
    // The ticket as a close compares it before and after the payment step:
    // table, ticket, total and the lines (number, reference, quantity, unit
    // price, line total) in an order of their own, as one JSON text.
    QString ticketSnapshot() const;

    // The status line texts of refused taps (Portuguese sources).
    static QString busyRefusalText();
    static QString closeRefusalText();
    static QString noReferenceText();
    static QString noTableText();
    static QString wholeQuantityText();

Q_SIGNALS:
    // Any state the sales screen shows has changed.
    void changed();
    void ticketPanelChanged(const ClassicTicketPanelData &panel);
    void statusChanged(const std::optional<QString> &status);
    void busyChanged(bool busy);
    void closeRunningChanged(bool running);
    // start() has ended, with the pending-close review it offers.
    void startEnded();
    // A transient notice.
    void notice(const QString &text);

private:
    friend class CloseScope;
    // The parts that drive the close, the ticket's customer, the entry
    // finish and the function keys work on the state below.
    friend class ClassicCloseDrive;
    friend class ClassicEntryFinish;
    friend class ClassicFunctionKeys;
    friend class ClassicTicketCustomer;

    // Start-up, language, dispatch (classic_workspace.cpp).
    QCoro::Task<> _start();
    QCoro::Task<> _syncConfiguredLocale();
    QCoro::Task<> _readConfig();
    QCoro::Task<> _loadLayout();
    QCoro::Task<> _switchTable(QString table);
    QCoro::Task<> _takeCard(QString card);
    // After a write of the ticket the server may have taken without saying
    // so: the ticket read again, so that the panel shows what it holds
    // before anything is repeated; a read that fails is left to the message
    // of the write.
    QCoro::Task<> _rereadAfterUnknown(const std::exception_ptr &error);
    QCoro::Task<> _notice(QString title, QString text);
    void _takeTypedCard(const QString &position);
    void _fail(std::exception_ptr error);
    // A refused tap: the reason in the status line (and as a notice).
    void _refuse(const QString &source, bool withNotice);
    // Refuses, saying why, while a task or a close runs; true when it did.
    bool _refusedWhileBusy();
    // The wait of drainForClose, as a guarded operation.
    QCoro::Task<> _drainQueue(std::shared_ptr<bool> complete);
    // The review itself (classic_workspace_review.cpp).
    QCoro::Task<> _reviewPendingCloses();

    // Ticket read (classic_workspace_ticket.cpp).
    QCoro::Task<> _readTemporary();
    void _applyTemporaryLines(const QList<LinhaPos> &lines);
    // Announces the panel after the ticket changed.
    void _ticketPanelChanged();

    // Line queue (classic_workspace_lines.cpp): a line the queue dropped,
    // why in the status line and as a notice.
    void _lineFailed(const QString &reason);
    // A temporary entry's lines, when they are still the active table's.
    void _applyEntryLines(const QString &table, const QList<LinhaPos> &lines);

    // State setters that announce the change.
    void _setStatus(std::optional<QString> status);
    // Announces the busy flag the guarded operations hold.
    void _busyChanged(bool busy);
    void _setCloseRunning(bool running);
    // Clears a refusal text left in the status line once its cause is gone.
    void _clearRefusal(const QString &text);

    std::unique_ptr<ClassicCloseDrive> _closeDrive;
    std::unique_ptr<ClassicTicketCustomer> _customer;
    std::unique_ptr<ClassicEntryFinish> _entryFinish;
    std::unique_ptr<ClassicFunctionKeys> _keys;

    GlobalData _session;
    PosTerminal _terminal;
    ExitCallback _onExit;
    ConfigureCallback _onConfigure;
    std::shared_ptr<ClassicWorkspacePages> _pages;
    ClassicPosRepository *_repository = nullptr;
    ClassicLineQueue *_queue = nullptr;

    QList<ClassicCategory> _categories;
    QList<ClassicArticle> _articles;
    // The ticket, its customer and the line mode.
    PosTicketSession _ticket;
    std::optional<QString> _status;
    std::optional<QString> _lastRefusal;
    bool _startDone = false;
    bool _draining = false;
    bool _closeRunning = false;
    QString _companyDocumentType;
    std::optional<QString> _locale;
    std::optional<QDateTime> _accessDate;
    int _numeroMesas = 10;
    // The one operation at a time, and the busy flag the screen shows.
    GuardedOperation _operation;
    // Ticket reads started: a read that a later one overtook is dropped.
    LatestRequest _ticketReads;
};
