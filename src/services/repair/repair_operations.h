#pragma once

#include "models/brevant_session.h"
#include "models/row.h"

#include <QCoroTask>
#include <QString>
#include <memory>

class BrevantService;

// Who a repair request speaks for: the client, the session and the repair
// (an empty identifier for a repair not stored yet). Passed by value, so a
// request in flight keeps what it needs.
struct RepairContext {
    std::shared_ptr<BrevantService> service;
    BrevantSession session;
    QString identifier;
};

// The repair editor's requests over the repair call. Every request starts
// with `Reparacao` and `FERV` (the identifier, empty for a new repair); the
// rows of all result sets come back as one list, in order.
namespace RepairOperations {

QCoro::Task<RowList> send(RepairContext context, QString operation, Row fields = {});
// A write that counts only when a reply row has `Confirmado` "1"; else
// "O servidor não confirmou a operação. Atualize antes de repetir.".
QCoro::Task<RowList> sendConfirmed(RepairContext context, QString operation, Row fields);
// The record: the first row of `Read`; "Reparação não encontrada." without one.
QCoro::Task<Row> read(RepairContext context);
QCoro::Task<RowList> lookup(RepairContext context, QString list, QString documentType);
// Repair.Create: the new identifier, the first non-empty `Reparacao` of the
// confirmed rows. A request whose outcome is unknown (no usable reply, no
// confirmation, no number) fails with a text saying so and to look in the
// repair list first: a new repair has no tab to read again.
QCoro::Task<QString> create(RepairContext context, Row fields);
// Document.Create; its unknown outcome points at the billing tab.
QCoro::Task<> createDocument(RepairContext context, Row fields);

// Whether a failure left the server's side unknown (WriteOutcomes::ofFailure).
bool outcomeUnknown(std::exception_ptr error);

inline const QString unconfirmedText = QStringLiteral("O servidor não confirmou a operação. Atualize antes de repetir.");
inline const QString repairOutcomeUnknownText = QStringLiteral(
    "Sem resposta do servidor: a reparação pode ter sido criada. Veja a lista de reparações antes de repetir.");
inline const QString documentOutcomeUnknownText = QStringLiteral(
    "Sem resposta do servidor: o documento pode ter sido emitido. Veja os documentos da reparação antes de repetir.");

} // namespace RepairOperations
