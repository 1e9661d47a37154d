#include "services/client/write_outcome.h"

#include "services/client/brevant_exception.h"
#include "texts/ferv_text.h"

#include <QSet>
#include <memory>

namespace WriteOutcomes {

namespace {

QCoro::Task<Reread> _keepFound(std::function<QCoro::Task<Created>()> find, std::shared_ptr<Created> found)
{
    *found = co_await find();
    co_return found->reread;
}

} // namespace

WriteOutcome ofNoReply(SoapTransport::NoReply why)
{
    using NoReply = SoapTransport::NoReply;
    switch (why) {
    case NoReply::noAddress:
    case NoReply::notHttps:
    case NoReply::untrustedCertificate: // refused in the handshake, before the request went
        return WriteOutcome::notSent;
    case NoReply::none:
        return WriteOutcome::confirmed;
    case NoReply::timeout:
    case NoReply::connection:
    case NoReply::tooLarge:
    case NoReply::unreadable:
    case NoReply::redirected:
        break;
    }
    return WriteOutcome::unknown;
}

WriteOutcome ofFailure(std::exception_ptr error)
{
    if (!error)
        return WriteOutcome::confirmed;
    try {
        std::rethrow_exception(error);
    } catch (const BrevantException &failure) {
        if (failure.hasCode(BrevantException::notSent))
            return WriteOutcome::notSent;
        // The client's own refusal (an address that is not https, a field it
        // cannot carry) happens before anything leaves.
        if (failure.hasCode(BrevantException::invalidRequest) && !failure.fromServer())
            return WriteOutcome::notSent;
        if (failure.hasCode(BrevantException::timeout) || failure.hasCode(BrevantException::connection)
            || failure.hasCode(BrevantException::unreadableReply) || failure.hasCode(BrevantException::unconfirmed))
            return WriteOutcome::unknown;
        return WriteOutcome::refused;
    } catch (...) {
    }
    // Anything else was raised by this program before or around the request.
    return WriteOutcome::notSent;
}

Reread compare(Change change, const RowList &before, const RowList &after)
{
    switch (change) {
    case Change::added:
        return after.size() > before.size() ? Reread::shown : Reread::notShown;
    case Change::removed:
        return after.size() < before.size() ? Reread::shown : Reread::notShown;
    case Change::changed:
        return after != before ? Reread::shown : Reread::notShown;
    case Change::logged:
        return after.size() > before.size() ? Reread::shown : Reread::unclear;
    case Change::none:
        break;
    }
    return Reread::unclear;
}

Created findCreated(const RowList &before, const RowList &after, const std::function<QString(const Row &)> &key,
                    const std::function<bool(const Row &)> &matches)
{
    QSet<QString> known;
    for (const Row &row : before)
        known.insert(key(row));
    QSet<QString> fresh;
    Created found{.reread = Reread::notShown};
    for (const Row &row : after) {
        const QString identity = key(row);
        if (identity.isEmpty() || known.contains(identity) || fresh.contains(identity) || !matches(row))
            continue;
        fresh.insert(identity);
        found.row = row;
    }
    if (fresh.size() == 1)
        found.reread = Reread::shown;
    else if (fresh.size() > 1)
        found = Created{.reread = Reread::unclear};
    return found;
}

QCoro::Task<Settlement> settle(std::exception_ptr failure, QString failureText,
                               std::function<void(const QString &)> announce,
                               std::function<QCoro::Task<Reread>()> reread)
{
    Settlement settled{.outcome = ofFailure(failure)};
    if (settled.outcome != WriteOutcome::unknown) {
        settled.text = std::move(failureText);
        co_return settled;
    }
    if (announce)
        announce(unknownText());
    settled.reread = Reread::failed;
    if (reread) {
        try {
            settled.reread = co_await reread();
        } catch (...) {
            settled.reread = Reread::failed;
        }
    }
    settled.text = rereadText(settled.reread);
    co_return settled;
}

QCoro::Task<CreateSettlement> settleCreate(std::exception_ptr failure, QString failureText,
                                           std::function<void(const QString &)> announce,
                                           std::function<QCoro::Task<Created>()> find)
{
    const auto found = std::make_shared<Created>();
    std::function<QCoro::Task<Reread>()> reread;
    if (find)
        reread = [find, found] { return _keepFound(find, found); };
    const Settlement settled = co_await settle(std::move(failure), std::move(failureText), std::move(announce), reread);
    co_return CreateSettlement{settled, settled.done() ? found->row : Row()};
}

QString unknownText()
{
    return FervText::tr(QStringLiteral(
        "O servidor não deu uma resposta clara: a operação pode ter sido feita. A ler os dados de novo…"));
}

QString rereadText(Reread found)
{
    switch (found) {
    case Reread::shown:
        return FervText::tr(QStringLiteral(
            "O servidor não deu uma resposta clara, mas os dados lidos de novo mostram a operação feita."));
    case Reread::notShown:
        return FervText::tr(QStringLiteral(
            "O servidor não deu uma resposta clara e os dados lidos de novo não mostram a operação. Pode repeti-la."));
    case Reread::unclear:
        return FervText::tr(
            QStringLiteral("O servidor não deu uma resposta clara: a operação pode ter sido feita. Os dados foram "
                           "lidos de novo; confirme neles antes de repetir."));
    case Reread::failed:
        break;
    }
    return FervText::tr(
        QStringLiteral("O servidor não deu uma resposta clara: a operação pode ter sido feita e não foi possível ler "
                       "os dados de novo. Atualize antes de repetir."));
}

} // namespace WriteOutcomes
