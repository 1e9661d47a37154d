#pragma once

#include "fake_backend.h"

#include "pos/models/global_data.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/close/pos_close_request.h"

#include <QString>

// Sessions, a partial close and the server's answers to it, shared by the
// close tests and the crash test's child.
namespace CloseFixtures {

inline const QString firstSession = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f");
inline const QString laterSession = QStringLiteral("0b9d7e21-55aa-4f10-8c3e-9f8e7d6c5b4a");

inline GlobalData session(const QUrl &server, const QString &sessao = firstSession,
                          const QString &empresa = QStringLiteral("1"))
{
    return GlobalData(
        {.empresa = empresa, .sessao = sessao, .utilizador = QStringLiteral("ana"), .apiUrl = server.toString()});
}

// Ticket 77 of table 12: two bicas of three and one tosta, paid in cash and
// by card; an invoice-receipt to a customer with a tax number.
inline PosPartialCloseRequest partialClose()
{
    PosPartialCloseLine bica;
    bica.Numero_Linha = QStringLiteral("1");
    bica.Numero_Linha_Documento = QStringLiteral("1");
    bica.Referencia = QStringLiteral("BICA");
    bica.Descricao = QStringLiteral("Bica");
    bica.selectedQuantity = 2;
    bica.ticketQuantity = 3;
    bica.Valor = QStringLiteral("0,80");
    bica.Valor_Linha_Total = QStringLiteral("2,40");
    PosPartialCloseLine tosta = bica;
    tosta.Numero_Linha = QStringLiteral("2");
    tosta.Numero_Linha_Documento = QStringLiteral("2");
    tosta.Referencia = QStringLiteral("TOSTA");
    tosta.Descricao = QStringLiteral("Tosta mista");
    tosta.selectedQuantity = 1;
    tosta.ticketQuantity = 1;
    tosta.Valor = QStringLiteral("3,50");
    tosta.Valor_Linha_Total = QStringLiteral("3,50");

    PosPartialCloseRequest request;
    request.close = PosCloseRequest{.amount = QStringLiteral("5.10"),
                                    .taxId = QStringLiteral("501964843"),
                                    .documentType = QStringLiteral("FR"),
                                    .email = QStringLiteral("ana@example.pt"),
                                    .customerName = QStringLiteral("Ana & Filhos"),
                                    .paymentType = QStringLiteral("N"),
                                    .series = QStringLiteral("A"),
                                    .ticket = QStringLiteral("77")};
    request.fingerprint = QStringLiteral("classic-partial|[\"12\",\"77\",8.9,[]]");
    request.lines = {bica, tosta};
    request.table = QStringLiteral("012");
    request.paymentParts = {{QStringLiteral("N"), QStringLiteral("Dinheiro"), QStringLiteral("3,10")},
                            {QStringLiteral("V"), QStringLiteral("Visa"), QStringLiteral("2.00")}};
    return request;
}

// The same close as the close service takes it: the values of the payment
// step and what the screen gives.
inline PosCloseValues partialCloseValues()
{
    const PosPartialCloseRequest request = partialClose();
    PosCloseValues values;
    values.documentType = request.close.documentType;
    values.series = request.close.series;
    values.paymentMethod = request.close.paymentType;
    values.amount = request.close.amount;
    values.taxId = request.close.taxId;
    values.email = request.close.email;
    values.customerName = request.close.customerName;
    values.paymentParts = request.paymentParts;
    values.partialLines = request.lines;
    return values;
}

inline PosCloseSetup partialCloseSetup(const GlobalData &session)
{
    const QString prefix = QStringLiteral("classic-partial|");
    return PosCloseSetup{.session = session,
                         .text = PosText::fromCode(QStringLiteral("pt")),
                         .companyDocumentType = QStringLiteral("FR"),
                         .table = partialClose().table,
                         .position = QStringLiteral("00"),
                         .country = QStringLiteral("PT"),
                         .paymentSnapshot = partialClose().fingerprint.mid(prefix.size()),
                         .readTicket = {}};
}

// The whole of ticket 77 closed with the same document: what the payment
// step leaves for POS.Close (the payments already on the ticket).
inline PosCloseValues wholeCloseValues()
{
    PosCloseValues values = partialCloseValues();
    values.partialLines.clear();
    values.paymentParts.clear();
    values.totalCents = 510;
    return values;
}

// The set-up of the whole close: the ticket has left the table when read
// after the close.
inline PosCloseSetup wholeCloseSetup(const GlobalData &session)
{
    PosCloseSetup setup = partialCloseSetup(session);
    setup.readTicket = []() -> QCoro::Task<PosCloseTicket> { co_return PosCloseTicket{}; };
    return setup;
}

// The server's acceptance of a whole close.
inline FakeBackend::Reply wholeAck(const FakeBackend::Request &)
{
    return FakeBackend::ok(FakeBackend::mobResult(QStringLiteral("<Status>OK</Status>")));
}

// The server's acceptance of a partial close: it echoes the request's ComId.
inline QString ackXml(const QString &comId, const QString &status = QStringLiteral("OK"),
                      const QString &issued = QStringLiteral("501"))
{
    return QStringLiteral("<PartialClose><Status>%1</Status><ComId>%2</ComId><Talao_Emitido>%3</Talao_Emitido>"
                          "<Talao_Restante>77</Talao_Restante></PartialClose>")
        .arg(status, comId, issued);
}

inline FakeBackend::Reply ack(const FakeBackend::Request &request)
{
    return FakeBackend::ok(FakeBackend::mobResult(ackXml(request.comId)));
}

} // namespace CloseFixtures
