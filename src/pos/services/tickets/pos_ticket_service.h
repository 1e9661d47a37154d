#pragma once

#include "pos/models/pos_fiscal_data.h"
#include "pos/models/pos_iva_summary.h"
#include "pos/services/transport/pos_service.h"

#include <QCoroTask>
#include <QString>

struct PosInvoicePaymentPart;

// A ticket as POS.Get reads it: its rows and, for the closed document, its
// fiscal data and the VAT rates it carries (empty for the lines read).
struct PosTicketDocument {
    RowList rows;
    PosFiscalData fiscal;
    QList<PosIvaSummary> vatRows;
};

// What a copy or a discount carries besides the ticket.
struct PosTicketEdit {
    QString documentType; // the copied document's type, series and number
    QString series;
    QString number;
    qint64 percentScaled = 0; // percent in hundred-thousandths (10 % is 1000000), sent "10.00000"
    qint64 discountCents = 0; // amount in cents, sent "2.50"
};

// The tickets, tables and payments of the point of sale.
// The reads give the reply's rows (ClassicPosRepository::rows) and the
// writes complete once the server confirmed them; each raises
// PosRequestError as _answer does, and of kind `unreadable` when the
// rows do not read. Every operation that sends a table checks it first
// with _formatMesa, so a refused table sends nothing and uses no
// identifier.
class PosTicketService : public PosService {
public:
    // POS.Get of a table's open tickets: Query "-" and the table, Version
    // "0.3" on command-card terminals, else "0.1".
    static QCoro::Task<RowList> getMesaTalao(GlobalData session, QString table, bool commandCard);
    // POS.Get 0.1 "%": the open tickets of every table.
    static QCoro::Task<RowList> getMesasAbertas(GlobalData session);
    // POS.Get of one ticket: "1.0" its lines, "2.0" the closed document with
    // its fiscal data and VAT rates (read for any version but "1.0").
    static QCoro::Task<PosTicketDocument> getTalaoCompleto(GlobalData session, QString ticket,
                                                           QString version = QStringLiteral("1.0"));
    // POS.Lines of a table, read when POS.Get brings no lines.
    static QCoro::Task<RowList> getMesaLinhas(GlobalData session, QString table);
    // POS.Tables "%": the company's tables.
    static QCoro::Task<RowList> getPosTables(GlobalData session);
    // POS.Config: the company's point-of-sale configuration rows.
    static QCoro::Task<RowList> getPosConfig(GlobalData session);
    // The most of an article one tap may put on a ticket.
    static constexpr int maxInsertQuantity = 99999;
    // "A quantidade tem de estar entre 1 e 99999."
    static QString quantityRangeText();
    // POS.Insert of one line, complete once the server confirmed it. Command
    // "I" inserts, "E" removes, "R" removes every line; version "2.0" on
    // command-card terminals, else "1.0". Price and discount are sent as
    // given, trimmed (the caller writes them with a point); a blank position
    // is sent as "00". A quantity outside 1 to maxInsertQuantity ("R": other
    // than 0), or a price that is not a number (the server would read it as
    // the article's own price), is refused before anything is sent, with a
    // FormatException.
    static QCoro::Task<> insertPOS(GlobalData session, QString command, QString table, QString position, int quantity,
                                   QString reference, QString version, QString price = QStringLiteral("0"),
                                   QString discount = QStringLiteral("0"));

    using TicketEdit = PosTicketEdit;
    // POS.Copy ("0" as ticket copies into a new ticket) or POS.Discount, in
    // the compact form with the caller's ComId. Completes with the reply's
    // fields only when they confirm it: Status "OK", the same ComId, and
    // Talao the same ticket (a copy into "0": a whole number above 0).
    // Throws ArgumentException (name "action") for another action, before
    // anything is sent; FormatException with the reply's faultstring, else
    // its Error, else "Não foi possível confirmar <action>. Atualize o talão
    // antes de repetir." when the reply is missing or does not confirm.
    static QCoro::Task<Row> editTicket(GlobalData session, QString action, QString comId, QString table, QString ticket,
                                       TicketEdit edit = {});
    // POS.JoinTables in the compact form with the caller's ComId: the source
    // tickets are joined by "," and moved into the destination. Completes
    // when the reply has OK "Ok" and Talao_Destino the destination. Throws
    // ArgumentException "Invalid tickets", before anything is sent, when the
    // destination or a source is not a whole number, there is no source or a
    // source is the destination; FormatException with the reply's
    // faultstring, else its Error, else "POS.JoinTables: no confirmation".
    static QCoro::Task<void> joinTables(GlobalData session, QString comId, QString destination, QStringList sources);
    // Pos.Vat: the ticket's customer and tax number. "-1" as customer code is
    // sent as "0"; a blank position as "00". Completes once the server
    // confirmed the write; PosRequestError otherwise (_answer, as a write).
    static QCoro::Task<> posVat(GlobalData session, QString customerCode, QString table, QString position,
                                QString ticket, QString taxNumber,
                                std::chrono::milliseconds timeout = SharedFunctions::defaultTimeout);
    // POS.Payment.Add of one payment part, its texts as the part holds them.
    // Completes once the server confirmed it; PosRequestError otherwise
    // (_answer, as a write).
    static QCoro::Task<> addTalaoPaymentPOS(GlobalData session, PosInvoicePaymentPart part, QString ticket);
    // POS.Payment.Clear: every payment part of the ticket removed; as
    // addTalaoPaymentPOS.
    static QCoro::Task<> clearTalaoPaymentsPOS(GlobalData session, QString ticket);
    // Pos.IVA: the ticket's VAT summary, read by PosIvaParser. PosRequestError
    // as _answer, and of kind `unreadable` when the summary does not read.
    static QCoro::Task<QList<PosIvaSummary>> getIvaResumo(GlobalData session, QString ticket);
    // POS.ReadProduct 2.0: the rows of the articles matching the text, read
    // by `rows` (produtosFromRows makes articles of the keyed rows); a blank
    // customer code is sent as "0". PosRequestError as _rows.
    static QCoro::Task<RowList> searchArticles(GlobalData session, QString customerCode, QString search,
                                               RowRule rows = readPosSoapRows);
};
