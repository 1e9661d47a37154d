#pragma once

#include "pos/services/close/pos_close_request.h"
#include "pos/services/close/pos_close_service.h"
#include "models/row.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// The request and the acceptance of the server's POS.PartialClose. The
// request is never posted directly: PosCloseService::partialClosePOS hands it to
// PosCloseAttemptStore, so a close in doubt is only ever repeated as the
// same request under its first ComId.
class PosPartialCloseContract {
public:
    // The full Mob request: Action POS.PartialClose, Version 1.0, Query and
    // Talao the ticket, Table the formatted table, the document fields, then
    // Linhas (Numero_Linha, Numero_Linha_Documento, Reference, Quantity with
    // three decimals and a point) and Pagamentos (Payment_Type, Amount with
    // every comma made a point; no parts: one of the payment type for the
    // amount). Checks first, in this order:
    // - no lines: ArgumentException "lines";
    // - a line without Numero_Linha or Numero_Linha_Documento, or with a
    //   chosen quantity not above zero: ArgumentException
    //   "Numero_Linha_Documento" carrying that line's number;
    // - a DB or NC without its reference: FormatException
    //   "CREDIT_NOTE_REFERENCE_REQUIRED".
    static QString buildSoapEnvelope(const PosPartialCloseRequest &request, QStringView comId, QStringView sessionId,
                                     QStringView formattedTable);

    // The reply counts only when it echoes the request: Status "OK" (any
    // case), ComId (or CommandId) exactly the request's, an issued and a
    // remaining ticket. Throws FormatException naming the first rule broken.
    static PosPartialCloseAck parseAck(const QString &reply, const QString &expectedComId);

    // The first entry, in the row's order, whose key matches one of the
    // aliases once both are reduced to lower-case ASCII letters and digits,
    // and whose value is not blank; trimmed. Empty when none.
    static QString _first(const Row &fields, const QStringList &aliases);
};
