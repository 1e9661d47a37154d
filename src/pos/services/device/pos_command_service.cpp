/*
 * Turns a read or a registration of a command card into one compact POS.Command request and
 * accepts only a reply that confirms that same request. Both public calls pass through _request,
 * which checks and normalizes the input before anything is sent, lets PosTemporaryService post the
 * envelope, and gives parseResponse the reply with the identifier, card and query it sent. A
 * broken rule on either side of the exchange surfaces as a FormatException.
 */
#include "pos/services/device/pos_command_service.h"

#include "pos/models/global_data.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/device/pos_temporary_service.h"
#include "support/format_exception.h"

namespace {

const PosTemporaryService::ReplyContract &_commandContract()
{
    static const PosTemporaryService::ReplyContract contract{QStringLiteral("PosCommand"),
                                                             QStringLiteral("O servidor recusou o registo da comanda."),
                                                             QStringLiteral("Resposta POS.Command inválida.")};
    return contract;
}

// Parameters are taken by value because read and registerCommand return this task without awaiting
// it; references to their arguments would dangle once they return.
QCoro::Task<PosCommandRegistration> _request(GlobalData session, QString query, QString card, QString name,
                                             QString phone)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedPhone = phone.trimmed();
    // Length is counted after trimming, in UTF-16 units: 50 letters with blanks around them pass,
    // 51 fail.
    if (trimmedName.size() > PosCommandService::maxTextLength || trimmedPhone.size() > PosCommandService::maxTextLength)
        throw FormatException(QStringLiteral("Nome e telefone permitem até 50 caracteres."));
    // A card given as 007 is sent as 7, and the reply's Table must then read 7.
    const QString normalized = PosTemporaryService::normalizeTable(card);
    const QString comId = PosService::newComId(session);
    PosServiceEnvelope envelope(session, comId, u"POS.Command", PosServiceEnvelope::Form::compact);
    envelope.version(u"1.0")
        .query(query)
        .element(u"Table", normalized)
        .element(u"Name", trimmedName)
        .element(u"Phone", trimmedPhone)
        .element(u"RequestId", comId);
    // A reply that never came arrives here as empty text, which parseResponse rejects first.
    const QString reply = co_await PosTemporaryService::sendWithSingleRetry(session, envelope.text());
    co_return PosCommandService::parseResponse(reply, comId, normalized, query);
}

} // namespace

QCoro::Task<PosCommandRegistration> PosCommandService::read(GlobalData session, QString card)
{
    return _request(std::move(session), QStringLiteral("Read"), std::move(card), {}, {});
}

QCoro::Task<PosCommandRegistration> PosCommandService::registerCommand(GlobalData session, QString card, QString name,
                                                                       QString phone)
{
    return _request(std::move(session), QStringLiteral("Register"), std::move(card), std::move(name), std::move(phone));
}

PosCommandRegistration PosCommandService::parseResponse(const QString &reply, const QString &comId, const QString &card,
                                                        const QString &query)
{
    if (reply.trimmed().isEmpty())
        throw FormatException(QStringLiteral("Sem resposta ao registo da comanda."));
    const QList<PosTemporaryService::Answer> commands = PosTemporaryService::collect(reply, _commandContract());
    if (commands.size() != 1)
        throw FormatException(QStringLiteral("O servidor não suporta o registo da comanda."));
    const PosTemporaryService::Answer &command = commands.first();
    using Service = PosTemporaryService;
    // A missing child reads as empty text, so leaving out the contract, the status or the
    // operation fails like a wrong value.
    if (Service::childText(command, u"Command_Contract") != u"1" || Service::childText(command, u"Status") != u"OK"
        || Service::childText(command, u"ComId") != comId || Service::childText(command, u"Operation") != query
        || Service::childText(command, u"Table") != card)
        throw FormatException(QStringLiteral("A confirmação da comanda não corresponde ao pedido."));
    // Read is let through without a Talao; only a registration depends on it.
    if (query == u"Register" && Service::childText(command, u"Talao").isEmpty())
        throw FormatException(QStringLiteral("O servidor não confirmou o talão da comanda."));
    return PosCommandRegistration{.name = Service::childText(command, u"Name"),
                                  .phone = Service::childText(command, u"Phone")};
}
