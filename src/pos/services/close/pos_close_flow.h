#pragma once

#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"
#include "pos/models/pos_entity_search_result.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/close/classic_payment_request.h"
#include "pos/services/close/pos_close_request.h"
#include "pos/models/pos_fiscal_data.h"
#include "pos/models/pos_iva_summary.h"
#include "texts/pos_text.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The open ticket as the close sees it after a read.
struct PosCloseTicket {
    QString ticket;
    QList<LinhaPos> lines; // sorted by number
    std::optional<qint64> subtotalCents;
    std::optional<qint64> taxCents;
    std::optional<qint64> totalCents;
    // The customer this terminal holds for the ticket, and its tax number.
    std::optional<PosEntitySearchResult> customer;
    QString vat;
    // The customer and tax number the server's ticket carries.
    QString ticketEntity;
    QString ticketVat;
    // PosTicketRead::snapshot of the ticket.
    QString snapshot;
};

// What one close issues, from the payment request or the defaults of a
// quick close.
struct PosCloseValues {
    QString documentType; // trimmed, upper case
    QString series;
    QString paymentMethod;
    QString amount;
    QString taxId;
    QString customerCode;
    std::optional<QString> customerName;
    std::optional<QString> email;
    std::optional<QString> originalDocumentType;
    std::optional<QString> originalSeries;
    std::optional<QString> originalNumber;
    std::optional<QString> reason;
    QList<PosInvoicePaymentPart> paymentParts;
    QList<PosPartialCloseLine> partialLines;
    // The paid ticket's total (the amount may be cash handed over), which
    // the pending-close record of a whole close shows and matches.
    std::optional<qint64> totalCents;

    bool partial() const { return !partialLines.isEmpty(); }
    bool tableView() const { return documentType == u"VM"; }
};

// The screen left while the close ran: the close stops at the next step.
struct PosCloseAbandoned { };

// What the screen gives a close.
struct PosCloseSetup {
    GlobalData session;
    PosText text;
    QString companyDocumentType;
    QString table; // the active table or card
    QString position; // the terminal's position flag for Pos.Vat
    QString country; // upper case
    // The snapshot of the ticket the payment step was for.
    QString paymentSnapshot;
    // Reads the ticket again (the screen shows what it read); throws when
    // it could not.
    std::function<QCoro::Task<PosCloseTicket>()> readTicket;
    // False once the screen has gone; the close then stops.
    std::function<bool()> alive = [] { return true; };
};

// What the screen does with the table once the invoice exists.
enum class PosCloseTable {
    cleared, // the ticket left the table: show it empty
    readAgain, // a partial close: the rest stays, read it
    kept, // a table view: the reopened copy is already shown
};

struct PosCloseResult {
    // The ticket changed during the payment step: nothing was written, and
    // `ticket` is how it now stands.
    bool changed = false;
    PosCloseTicket ticket;
    std::optional<PosInvoice> invoice;
    PosCloseTable table = PosCloseTable::cleared;
    // What the user is told beside the invoice (in the interface language):
    // the close is done but its reply could not be kept for a reprint; the
    // secure store is unavailable and closes go to the close journal (once).
    std::optional<QString> notice;
};

// The close of a ticket, from the check that it did not change during the
// payment step to the invoice. Each stage is a step of its own; `run`
// takes them in order. A step that fails throws ClassicCloseError (its text
// the user's, in the interface language), ClassicPosException (a source
// text), PosCloseUncertainException (a partial close in doubt) or
// PosSessionExpiredException; PosCloseAbandoned when the screen has gone.
class PosCloseFlow {
public:
    static QCoro::Task<PosCloseResult> run(PosCloseSetup setup, std::optional<ClassicPaymentRequest> request);

    // ---- The steps ----------------------------------------------------

    // The ticket read again; `changed` when it is not the one paid for.
    static QCoro::Task<PosCloseResult> recheck(PosCloseSetup setup);
    // What is issued: the request's values, the ticket's where it has none.
    static PosCloseValues values(const ClassicPaymentRequest *request, const QString &companyDocumentType,
                                 const PosCloseTicket &ticket);
    // Whether the document may be issued; the document type a table view
    // sends in its place (empty for any other document).
    static QString checkDocument(const PosCloseValues &values, const QString &companyDocumentType,
                                 const PosText &text);
    // The customer and tax number written to the ticket (Pos.Vat) and read
    // back; nothing to do for a table view or a ticket without either.
    static QCoro::Task<PosCloseTicket> writeCustomer(PosCloseSetup setup, PosCloseValues values,
                                                     PosCloseTicket ticket);
    // The payments replace the ticket's (a partial close carries its own;
    // delivery notes and table views record none). What POS.Close then
    // carries.
    struct Payments {
        QString amount; // "0" once the payments are on the ticket
        QString method; // the first part's
    };
    static QCoro::Task<Payments> writePayments(PosCloseSetup setup, PosCloseValues values, QString ticket);
    // POS.Close of the whole ticket, then up to three reads until the ticket
    // has left the table (also when the reply was lost or did not read: the
    // close was taken if it has). The ticket as last read. A refused
    // certificate or no address (the request never left) is said at once,
    // as the back office says it; so is a close that neither the secure
    // store nor the close journal could record (it was not sent).
    static QCoro::Task<PosCloseTicket> closeWhole(PosCloseSetup setup, PosCloseValues values, QString ticket,
                                                  QString amount, QString sourceType);
    // POS.PartialClose through the pending-close store: the issued ticket.
    static QCoro::Task<QString> closePartial(PosCloseSetup setup, PosCloseValues values, QString ticket);
    // The same, with the server's acknowledgement (and whether the store
    // kept it). A secure store that fails before the request leaves says
    // so, with its cause.
    static QCoro::Task<PosPartialCloseAck> closePartialAck(PosCloseSetup setup, PosCloseValues values,
                                                           QString ticket);
    // The issued document's fiscal data: up to six reads until it carries
    // its fiscal identity (the last that had fields otherwise).
    static QCoro::Task<PosFiscalData> fiscalData(GlobalData session, QString ticket);
    // The document's VAT summary; none when it does not read (the invoice
    // then takes its VAT from the fiscal data).
    static QCoro::Task<QList<PosIvaSummary>> vatSummary(GlobalData session, QString ticket);
    // The invoice of the issued document.
    static PosInvoice invoice(const GlobalData &session, const PosCloseValues &values, const PosFiscalData &fiscal,
                              const QList<PosIvaSummary> &vatRows, const PosCloseTicket &paidTicket,
                              const QString &table, const QString &closedTicket);

    // The invoice of a document the server issued from `ticket`, from the
    // server's data alone (fiscal data, lines, VAT summary): how a close
    // whose reply was lost still gets its invoice. None while the server
    // has no fiscal identity for it.
    static QCoro::Task<std::optional<PosInvoice>> issuedInvoice(GlobalData session, QString ticket, QString table);

    // Throws ClassicPosException unless the ticket read last carries this
    // customer and tax number.
    static void requireTicketIdentity(const PosCloseTicket &ticket, const QString &customerCode, const QString &vat,
                                      const QString &country);
    // The name of a payment method ("N" cash, "M", "V", "C") in the
    // interface language, or in that of `text`.
    static QString paymentLabel(const QString &code);
    static QString paymentLabel(const QString &code, const PosText &text);

    // Source texts.
    static QString ticketChangedText(); // "{p0}" the new total
    static QString customerUnconfirmedText();
    static QString taxIdUnconfirmedText();
};
