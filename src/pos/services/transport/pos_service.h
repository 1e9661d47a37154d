#pragma once

#include "pos/services/close/classic_close_reply.h"
#include "pos/services/close/pos_close_attempt_store.h"
#include "pos/services/close/pos_close_request.h"
#include "pos/services/close/pos_fiscal_data.h"
#include "pos/services/close/pos_iva_parser.h"
#include "pos/services/customers/entity_search_rows.h"
#include "pos/services/mail/pos_document_email_payload.h"
#include "pos/services/reports/pos_report_row.h"
#include "pos/services/transport/pos_service_envelope.h"
#include "pos/services/transport/pos_soap_rows.h"
#include "pos/services/transport/shared_functions.h"

#include "models/row.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>

class GlobalData;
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

// A customer as the salesperson screen saves it; every text is sent
// trimmed.
struct PosEntityFields {
    QString code; // empty for a new customer
    QString country;
    QString name;
    QString alias;
    QString activity;
    QString vatNumber;
    QString address;
    QString number;
    QString district;
    QString state;
    QString city;
    QString zipCode;
    QString zip; // the locality that goes with the postal code
    QString contact;
    QString phone;
    QString mobile;
    QString email;
    QString note;
    QString stateRegistration;
    QString municipalRegistration;
    QString color;
};

// The point-of-sale operations, each a static function that checks its
// arguments (refusing before anything is built, so a refused request uses
// no identifier), takes a ComId from newComId unless the caller gives one,
// writes its PosServiceEnvelope and sends it through `_answer`, completing
// with a typed result (the rows, the confirmed write, the value read);
// PosSessionExpiredException passes through unchanged.
class PosService {
public:
    // The request identifier: the session's last 12 ASCII letters and digits
    // ("0" when it has none), the local time as yyyyMMddHHmmss, the
    // microseconds of the current second (6 digits) and the process's
    // request counter (3 digits), which each identifier first advances,
    // 999 wrapping to 000. 35 characters for a GUID session.
    static QString newComId(const GlobalData &session);
    // A ComId as the logs may show it: its time and counter, without the
    // session's characters in front; "?" for a text too short to be one.
    static QString loggableComId(const QString &comId);
    // The session's apiUrl, trimmed and normalized; none when it is blank
    // or not a valid address (the transport then uses the configured server).
    static std::optional<QUrl> _apiOverride(const GlobalData &session);

    // Posts the envelope to the session's address, with SOAPAction
    // serviceNamespace + "Mob". An envelope that is not valid (a refused
    // element name) is not sent and gives no reply.
    static QCoro::Task<std::optional<QString>>
    send(GlobalData session, PosServiceEnvelope envelope,
         std::chrono::milliseconds timeout = SharedFunctions::defaultTimeout);
    // What an operation counts as an answer, besides a reply that reads and
    // carries no SOAP fault: `answered` nothing more; `unfailed` no refusing
    // Status, error element or exception in place of the result either;
    // `written` the write confirmation (ClassicCloseReply::soapOk).
    enum class Confirm { answered, unfailed, written };
    // Sends like `send`, and hands back only a reply that answers: throws
    // PosRequestError without a reply (SharedFunctions::noReplyText of the
    // reason), for a web page or text that is not XML, for a SOAP fault
    // (its faultstring as detail) and, of kind `refused`, for a reply that
    // `confirm` does not accept (what the server said as detail).
    // PosSessionExpiredException passes through.
    static QCoro::Task<QString> _answer(GlobalData session, PosServiceEnvelope envelope, Confirm confirm,
                                        std::chrono::milliseconds timeout = SharedFunctions::defaultTimeout,
                                        std::shared_ptr<RequestAbort> abort = {});
    // How the caller reads rows from a reply that answered; may throw when
    // the reply does not read.
    using RowRule = RowList (*)(const QString &reply);
    // `_answer` as `confirm`, then the rows `rows` reads (`_readRows`).
    static QCoro::Task<RowList> _rows(GlobalData session, PosServiceEnvelope envelope, RowRule rows,
                                      Confirm confirm = Confirm::unfailed, std::shared_ptr<RequestAbort> abort = {});
    // The rows `rows` reads from a reply that answered; PosRequestError of
    // kind `unreadable` when they do not read.
    static RowList _readRows(const QString &reply, RowRule rows);
    // The full-form envelope of an operation, with a fresh ComId.
    static PosServiceEnvelope _request(const GlobalData &session, QStringView action);

    // ---- Closes (pos_service_closes.cpp) -------------------------------

    // The full close of a whole ticket: one POS.Close request with the
    // 120-second limit, sent through PosCloseAttemptStore like the partial
    // close (recorded before it leaves, repeated only as the same request
    // under its first ComId, an accepted reply kept), so a restart's
    // pending-close review finds it; in the close journal when the secure
    // store fails. The server's answer, read: one that
    // confirms the close (soapOk), or one that plainly refuses it
    // (hasCloseError), which frees the ticket. PosRequestError, the close
    // staying recorded, when no reply came (kind noReply, with the reason:
    // a refused certificate says so) or a reply that is neither (kind
    // unreadable): the close is then settled by reading the ticket.
    // Before anything is sent: FormatException "TAX_ID_REQUIRED" when the
    // document needs a real tax number, "CREDIT_NOTE_REFERENCE_REQUIRED" for
    // a DB or NC without its reference. PosCloseUncertainException when
    // another close of the ticket is pending or on its way;
    // SecureStoreException (PosCloseJournalException) when neither the
    // secure store nor the journal could record it.
    static QCoro::Task<ClassicCloseReply> closePOS(GlobalData session, PosCloseRequest request,
                                                   PosPendingCloseSummary summary = {});

    // The partial close: the chosen lines and the payments in one
    // POS.PartialClose, sent through PosCloseAttemptStore, so it is recorded
    // before it leaves and only ever repeated as the same request under its
    // first ComId; an accepted reply is answered from the store. The
    // acknowledgement when the reply echoes the request; none when the store
    // gave no reply. Throws FormatException "TAX_ID_REQUIRED" or
    // "Mesa/comanda inválida. Use um número entre 0 e 999999." before the
    // store is called, the contract's errors (PosPartialCloseContract),
    // PosCloseUncertainException from the store, and the reason a reply was
    // not accepted.
    static QCoro::Task<std::optional<PosPartialCloseAck>> partialClosePOS(GlobalData session,
                                                                          PosPartialCloseRequest request);

    // ---- Tickets, tables and payments (pos_service_tickets.cpp) ----
    //
    // The reads give the reply's rows (ClassicPosRepository::rows) and the
    // writes complete once the server confirmed them; each raises
    // PosRequestError as _answer does, and of kind `unreadable` when the
    // rows do not read. Every operation that sends a table checks it first
    // with _formatMesa, so a refused table sends nothing and uses no
    // identifier.

    // A table or command-card number: trimmed, 1 to 6 ASCII digits, written
    // without leading zeros ("007" gives "7"). Throws FormatException
    // "Mesa/comanda inválida. Use um número entre 0 e 999999." otherwise.
    static QString _formatMesa(const QString &table);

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

    // ---- Entities, stock, orders, reports, history, e-mail (pos_service_documents.cpp) ----
    //
    // Each sends one request in the full form and completes with what the
    // reply says: the rows (read by the caller's rule where callers differ),
    // the confirmed write or the value it carries. PosRequestError, as
    // _answer with `unfailed`, when there is no usable reply, a fault, an
    // error element or a refusing Status; PosSessionExpiredException passes
    // through.

    // ReadEntity 2.0 / ReadSupplier 2.0 with the trimmed text as Query;
    // `abort` stops it once nobody waits for it.
    static QCoro::Task<RowList> searchEntities(GlobalData session, QString search, RowRule rows = entitySearchRows,
                                               std::shared_ptr<RequestAbort> abort = {});
    static QCoro::Task<RowList> searchSuppliers(GlobalData session, QString search, RowRule rows = entitySearchRows);
    // The customers with this tax number: ReadEntity 2.0 of the number
    // normalized for `country`, its rows kept by
    // EntityTaxIdService::customersWithTaxId. Nothing is sent for a number
    // that normalizes to nothing (no rows).
    static QCoro::Task<RowList> customersWithTaxId(GlobalData session, QString country, QString taxId,
                                                   std::shared_ptr<RequestAbort> abort = {});
    static QCoro::Task<RowList> searchParties(GlobalData session, QString action, QString search,
                                              RowRule rows = entitySearchRows,
                                              std::shared_ptr<RequestAbort> abort = {});
    // ReadEntity 1.0: one customer's full record.
    static QCoro::Task<RowList> readEntityDetail(GlobalData session, QString customerCode,
                                                 RowRule rows = entitySearchRows);
    // ReadAddress 2.0: the customer's delivery addresses (tableOrEmpresaRows).
    static QCoro::Task<RowList> readEntityAddresses(GlobalData session, QString customerCode);
    // A salesperson lookup ("ReadCountry", "ReadActivity", "ReadState",
    // "ReadCity"): Version "1.0" unless includeVersion is false (then no
    // Version element at all); State only when a state is given. The rows
    // as tableOrEmpresaRows reads them.
    static QCoro::Task<RowList> readVendorLookup(GlobalData session, QString action, QString query,
                                                 std::optional<QString> state = std::nullopt,
                                                 bool includeVersion = true);

    using EntityFields = PosEntityFields;
    // SaveEntity 2.0: Query the code ("0" for a new customer), then its 27
    // elements (type "C"; both registrations and the colour twice, under
    // both names). Completes with the customer's code as the reply gives it
    // (its first Entidade, Entity or Numero), empty when it gives none.
    static QCoro::Task<QString> saveEntity(GlobalData session, EntityFields fields);
    // SaveStock 2.0: a goods receipt (operation "Entrance") or a count
    // ("Stock"). Quantities are sent with every "," made "."; a blank
    // supplier is "0", a blank unit "Un".
    static QCoro::Task<> saveStock(GlobalData session, QString supplierCode, QString grossQuantity, QString quantity,
                                   QString operation, QString product, QString unit);
    // SaveRequest 2.0 "Encomenda": one line of the customer's order; amounts
    // with "," made "."; a blank unit is "Un".
    static QCoro::Task<> saveRequest(GlobalData session, QString addressCode, QString discount, QString customerCode,
                                     QString price, QString product, QString quantity, QString unit);
    // CloseRequest 2.0 "Encomenda": closes the customer's open order.
    // Completes with the rows of the document made (tableOrEmpresaRows), none
    // when they do not read: the order is closed all the same.
    static QCoro::Task<RowList> closeRequest(GlobalData session, QString addressCode, QString customerCode);
    // Pos.Report 1.0 of a report ("1" to "4"), read by PosReportFormat.
    static QCoro::Task<QList<PosReportRow>> getPosReport(GlobalData session, QString reportId);
    // POS.Get 0.2 "%": the rows of the company's latest documents
    // (readPosSoapRows).
    static QCoro::Task<RowList> lastDocuments(GlobalData session);
    // ReadDocumentEmailPayload 1.0 of a document's internal identifier,
    // normalized ("00123" is sent as "123"); a blank language is the
    // session's. Throws ArgumentException (name "documentId") "O envio por
    // email exige o ID interno numérico do talão." for an identifier that is
    // not digits above zero, before anything is sent. The document's mail
    // settings and XML as PosDocumentEmailPayload::fromSoapResponse reads
    // them (its BrevantException for the server's error text, no settings
    // row or a missing setting); PosRequestError as _answer with `unfailed`.
    static QCoro::Task<PosDocumentEmailPayload> getDocumentEmailPayload(GlobalData session, QString documentId,
                                                                        QString languageCode);
    // POS.Email.Candidates 1.0: the addresses used before for the tax
    // number, as emailsFromXmlResponse finds them (every e-mail element, in
    // the documents the reply carries too); PosRequestError as _answer with
    // `unfailed`.
    static QCoro::Task<QStringList> searchDocumentEmailsByVat(GlobalData session, QString vatNumber);
};
