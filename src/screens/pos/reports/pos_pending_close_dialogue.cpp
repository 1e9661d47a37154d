/*
 * Takes the user through closes whose outcome is unknown, one at a time, then names discarded
 * closes whose document turned up later. reviewAll lists the pending closes and hands each to
 * _reviewOne, which checks it and picks a way out: repeat, discard, settle without a document, or
 * confirm. True means the close is settled, and reviewAll combines these answers. The questions
 * that lead to a step are awaited through whileAlive, so when the owner goes the wait ends in an
 * exception and the step does not run.
 */
#include "screens/pos/reports/pos_pending_close_dialogue.h"

#include "pos/services/close/pos_close_flow.h"
#include "pos/services/close/pos_close_journal.h"
#include "pos/services/close/pos_pending_close_review.h"
#include "pos/services/transport/pos_error.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"

#include <QLoggingCategory>

namespace PosPendingCloseDialogue {

namespace {

Q_LOGGING_CATEGORY(_reviewLog, "brevant.pos.closes")

QString _tr(const char *portuguese)
{
    return FervText::tr(QString::fromUtf8(portuguese));
}

// A refused settlement (the entry changed since the check) says why.
QCoro::Task<bool> _settleOrSay(PosPendingCloseAsks asks, QCoro::Task<> settle)
{
    // Kept outside the try because C++ allows no co_await in a catch handler, and telling the user
    // is a wait. Exceptions other than a refusal pass to the caller.
    std::optional<QString> refusal;
    try {
        co_await std::move(settle);
    } catch (const PosPendingCloseRefused &refused) {
        refusal = refused.message();
    }
    if (refusal)
        co_await asks.inform(PosPendingCloseReview::title(), FervText::tr(*refusal), _tr("Fechar"));
    co_return !refusal;
}

// A close that goes without a document of its own: on the user's word,
// given on the finding and again on the warning.
QCoro::Task<bool> _twiceAsked(PosPendingCloseAsks asks, QPointer<QObject> owner, QString said, QString label,
                              QString warning, std::function<QCoro::Task<>()> settle)
{
    const QString title = PosPendingCloseReview::title();
    const bool chosen = co_await whileAlive(owner, asks.confirm(title, said, label, _tr("Mais tarde")));
    if (!chosen)
        co_return false;
    const bool sure = co_await whileAlive(owner, asks.confirm(title, warning, label, _tr("Cancelar")));
    if (!sure)
        co_return false;
    // settle is a function, not a task, because a QCoro task starts running as soon as it is
    // created; it is called only after both answers were yes.
    co_return co_await _settleOrSay(asks, settle());
}

// The close counts as done; the document exists: its invoice, from what
// the server holds.
QCoro::Task<bool> _confirmWithInvoice(GlobalData session, PosPendingCloseAsks asks, QPointer<QObject> owner,
                                      PosPendingCloseCheck check)
{
    const bool confirmed = co_await whileAlive(owner, _settleOrSay(asks, PosPendingCloseReview::confirm(check)));
    if (!confirmed)
        co_return false;
    const QString ticket = PosPendingCloseReview::documentTicket(check);
    std::optional<PosInvoice> invoice;
    // An empty ticket skips the fetch and leaves the invoice unset, which leads to the
    // missing-invoice text below.
    if (!ticket.isEmpty())
        invoice = co_await whileAlive(owner, PosCloseFlow::issuedInvoice(session, ticket, check.close.summary.table));
    if (invoice)
        co_await asks.preview(*invoice, session);
    else
        co_await asks.inform(PosPendingCloseReview::title(), PosPendingCloseReview::invoiceMissingText(),
                             _tr("Fechar"));
    // True even when no invoice could be shown, since the close itself was confirmed above.
    co_return true;
}

// The history cannot tell: the same request goes again under its ComId on
// the user's word. Once the server took it the close is done (the server
// itself said so) and its invoice follows. None when the repeat failed and
// the close may still be confirmed by hand.
QCoro::Task<std::optional<bool>> _repeatOne(GlobalData session, PosPendingCloseAsks asks, QPointer<QObject> owner,
                                            PosPendingCloseCheck check, QString said)
{
    const QString title = PosPendingCloseReview::title();
    // Several documents may be this close: the repeat is the safe way to
    // learn which, and the user may still choose one.
    const bool choice = check.finding == PosPendingCloseFinding::found && check.documents.size() > 1;
    // With two candidates the second button reads "Escolher", and declining returns nullopt so
    // that _reviewOne goes on to the choice. Otherwise it reads "Mais tarde" and declining returns
    // false, with nothing settled.
    const bool again = co_await whileAlive(
        owner, asks.confirm(title, said + QStringLiteral("\n\n") + PosPendingCloseReview::repeatOffer(),
                            _tr("Repetir o pedido"), choice ? _tr("Escolher") : _tr("Mais tarde")));
    if (!again && choice)
        co_return std::nullopt;
    if (!again)
        co_return false;
    std::optional<PosPendingCloseCheck> repeated;
    QString refusal;
    try {
        repeated = co_await whileAlive(owner, PosPendingCloseReview::repeat(session, check));
    } catch (const PosPendingCloseRefused &refused) {
        refusal = refused.message();
    }
    // Unset only after a refusal: an owner that went away leaves through the exception of
    // whileAlive.
    if (!repeated) {
        co_await whileAlive(owner, asks.inform(title, FervText::tr(refusal), _tr("Fechar")));
        if (!PosPendingCloseReview::canConfirm(check))
            co_return false;
        co_return std::nullopt;
    }
    // The repeated check is passed on, not the old one, so the invoice's ticket is taken from the
    // new answer.
    const bool confirmed = co_await _confirmWithInvoice(session, asks, owner, *repeated);
    co_return confirmed;
}

// The user names the one document, among several, that is this close; none
// when they name none.
QCoro::Task<std::optional<PosHistoryDocument>> _chooseDocument(PosPendingCloseAsks asks, QPointer<QObject> owner,
                                                               QList<PosHistoryDocument> documents)
{
    const QString title = PosPendingCloseReview::title();
    // With three documents, "Seguinte" twice and then "Escolher" returns the third. "Seguinte" on
    // the last one ends the loop without a choice; it does not start again.
    for (const PosHistoryDocument &document : std::as_const(documents)) {
        const bool chosen = co_await whileAlive(
            owner, asks.confirm(title, PosPendingCloseReview::candidateQuestion(document), _tr("Escolher"),
                                _tr("Seguinte")));
        if (chosen)
            co_return document;
    }
    co_return std::nullopt;
}

// The order of the cases matters. A repeat is offered first, and only its nullopt, or a check that
// cannot be repeated, reaches the rest; discard then comes before settle, and confirming by hand
// is last. False means nothing was settled in this round.
QCoro::Task<bool> _reviewOne(GlobalData session, PosPendingCloseAsks asks, QPointer<QObject> owner,
                             PosPendingCloseRecord close)
{
    const QString title = PosPendingCloseReview::title();
    const QString described = PosPendingCloseReview::describe(close);
    std::optional<PosPendingCloseCheck> checked;
    QString refusal;
    try {
        checked = co_await whileAlive(owner, PosPendingCloseReview::check(session, close));
    } catch (const PosPendingCloseRefused &refused) {
        refusal = refused.message();
    }
    if (!checked) {
        co_await asks.inform(title, described + QStringLiteral("\n\n") + FervText::tr(refusal), _tr("Fechar"));
        co_return false;
    }
    PosPendingCloseCheck check = *checked;
    QString said = described + QStringLiteral("\n\n") + PosPendingCloseReview::findingText(check);
    if (PosPendingCloseReview::canRepeat(check)) {
        const std::optional<bool> repeated = co_await _repeatOne(session, asks, owner, check, said);
        if (repeated)
            co_return *repeated;
    }

    if (PosPendingCloseReview::canDiscard(check)) {
        // The lambda holds its own copy of the check, and nothing is discarded until _twiceAsked
        // calls it.
        const auto discard = [check]() { return PosPendingCloseReview::discard(check); };
        co_return co_await _twiceAsked(asks, owner, said, _tr("Descartar"), PosPendingCloseReview::discardWarning(),
                                       discard);
    }
    if (PosPendingCloseReview::canSettle(check)) {
        const auto settle = [check]() { return PosPendingCloseReview::settle(check); };
        co_return co_await _twiceAsked(asks, owner, said, _tr("Resolver sem documento"),
                                       PosPendingCloseReview::settleWarning(check), settle);
    }
    if (!PosPendingCloseReview::canConfirm(check)) {
        co_await asks.inform(title, said, _tr("Fechar"));
        co_return false;
    }
    if (check.finding == PosPendingCloseFinding::found && check.documents.size() > 1) {
        const std::optional<PosHistoryDocument> chosen =
            co_await whileAlive(owner, _chooseDocument(asks, owner, check.documents));
        if (!chosen)
            co_return false;
        // Of three candidates only the chosen one stays in the list, so the confirmation below
        // works on a single document. The text is built again because the old one came from the
        // check with all three.
        check.documents = {*chosen};
        said = described + QStringLiteral("\n\n") + PosPendingCloseReview::findingText(check);
    }
    // The first yes answers the finding, the second the warning; a no to either returns before
    // anything is confirmed.
    const bool confirm = co_await whileAlive(owner, asks.confirm(title, said, _tr("Confirmar"), _tr("Mais tarde")));
    if (!confirm)
        co_return false;
    const bool sure = co_await whileAlive(owner, asks.confirm(title, PosPendingCloseReview::confirmWarning(check),
                                                              _tr("Confirmar"), _tr("Cancelar")));
    if (!sure)
        co_return false;
    co_return co_await _confirmWithInvoice(session, asks, owner, check);
}

} // namespace

QCoro::Task<bool> reviewAll(GlobalData session, PosPendingCloseAsks asks, QPointer<QObject> owner)
{
    QList<PosPendingCloseRecord> pending;
    std::optional<QString> journalFailure;
    try {
        pending = co_await PosPendingCloseReview::pending(session);
    } catch (const PosSessionExpiredException &) {
        // Thrown on from its own handler, ahead of the general one, so an expired session does not
        // end as a plain false.
        throw;
    } catch (const PosCloseJournalException &error) {
        // It may hold a close: said every time, never passed over.
        qCWarning(_reviewLog) << "the close journal does not read:" << error.detail();
        journalFailure = FervText::format(PosCloseJournalException::text(), {error.path(), error.cause()});
    } catch (const std::exception &error) {
        // The device's store cannot be read now: a close it refuses says so.
        qCWarning(_reviewLog) << "pending closes not listed:" << error.what();
        co_return false;
    }
    // Said here because the handler cannot wait. It returns before any close or late document is
    // looked at.
    if (journalFailure) {
        co_await asks.inform(PosPendingCloseReview::title(), *journalFailure, _tr("Fechar"));
        co_return false;
    }
    bool settled = false;
    for (const PosPendingCloseRecord &close : std::as_const(pending)) {
        // The QPointer turns null once the owner is destroyed; what was settled up to then is
        // still reported.
        if (!owner)
            co_return settled;
        const bool done = co_await _reviewOne(session, asks, owner, close);
        // One settled close is enough: false, true, false gives true. The review has already run
        // before the two are combined, so no close is skipped by it.
        settled = settled || done;
    }
    // A discarded close whose document shows after all is said once.
    QList<PosLateDocument> late;
    // Other failures are only logged and leave the list empty, so the result of the reviews above
    // is still returned.
    try {
        late = co_await PosPendingCloseReview::lateDocuments(session);
    } catch (const PosSessionExpiredException &) {
        throw;
    } catch (const std::exception &error) {
        qCWarning(_reviewLog) << "discarded closes not checked:" << error.what();
    }
    for (const PosLateDocument &shown : std::as_const(late)) {
        if (!owner)
            co_return settled;
        co_await whileAlive(owner, asks.inform(PosPendingCloseReview::title(),
                                               PosPendingCloseReview::lateDocumentText(shown), _tr("Fechar")));
        // Acknowledged only after the message completed: if the owner goes during that wait, the
        // exception leaves before this step. A failure here is logged and the next document
        // follows.
        try {
            co_await PosPendingCloseReview::acknowledge(shown);
        } catch (const std::exception &error) {
            qCWarning(_reviewLog) << "a discarded close stays watched:" << error.what();
        }
    }
    co_return settled;
}

} // namespace PosPendingCloseDialogue
