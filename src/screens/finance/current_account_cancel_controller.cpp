#include "screens/finance/current_account_cancel_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/finance/finance_document.h"
#include "texts/ferv_text.h"

namespace {

// A row of the document that says it is cancelled.
bool _showsCancelled(const RowList &rows, const QString &document)
{
    for (const Row &row : rows) {
        const QString number = row.value(u"Documento").trimmed();
        if ((number.isEmpty() || number == document)
            && (financeFlag(row.value(u"Anulado"))
                || row.value(u"Estado").trimmed().compare(u"Anulado", Qt::CaseInsensitive) == 0))
            return true;
    }
    return false;
}

} // namespace

CurrentAccountCancelController::CurrentAccountCancelController(std::shared_ptr<BrevantService> service,
                                                               BrevantSession session, const Row &row,
                                                               QObject *parent)
    : QObject(parent), _service(std::move(service)), _session(std::move(session)),
      _document(row.value(u"Documento", QString()).trimmed()), _reason(row.value(u"Motivo_Estado", QString())),
      _cancelled(financeFlag(row.value(u"Anulado"))), _system(financeFlag(row.value(u"Sistema"))),
      _settled(financeFlag(row.value(u"Abatido"))),
      _operation(this, {.setBusy = [this](bool) { Q_EMIT updated(); },
                        .failed = [this](std::exception_ptr failure) {
                            _error = BrevantErrorText::forDisplay(failure);
                        }})
{
    _situation = _cancelled || canCancelHere() ? QStringLiteral("1") : QStringLiteral("0");
}

void CurrentAccountCancelController::setSituation(const QString &value)
{
    _situation = value.isEmpty() ? QStringLiteral("1") : value;
}

void CurrentAccountCancelController::setReason(const QString &text)
{
    _reason = text.trimmed();
}

QCoro::Task<> CurrentAccountCancelController::cancelDocument()
{
    if (busy() || !canCancelHere())
        co_return;
    if (_situation != u"1") {
        _error = BrevantErrorText::localize(QStringLiteral("Selecione a situação Anulado."),
                                            BrevantException::invalidRequest);
        Q_EMIT updated();
        co_return;
    }
    if (_reason.size() <= 5) {
        _error = FervText::tr(QStringLiteral("Indique um motivo com mais de 5 caracteres."));
        Q_EMIT updated();
        co_return;
    }
    _error.reset();
    co_await _operation.run([this]() { return _cancel(); });
}

QCoro::Task<> CurrentAccountCancelController::_cancel()
{
    std::exception_ptr failure;
    try {
        BrevantExecuteOptions options;
        options.query = _document;
        options.fields = Row{{QStringLiteral("Documento"), _document}, {QStringLiteral("Motivo"), _reason}};
        const RowList reply = co_await whileAlive(
            this, _service->execute(_session, QStringLiteral("Document.Cancel"), std::move(options)));
        bool confirmed = false;
        for (const Row &row : reply)
            confirmed = confirmed || (row.value(u"Documento").trimmed() == _document && financeFlag(row.value(u"Anulado")));
        // A reply without the confirmation leaves the outcome unknown.
        if (!confirmed)
            throw BrevantException(QStringLiteral("O servidor não confirmou a anulação."),
                                   BrevantException::unconfirmed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isOwnerGone(failure))
        std::rethrow_exception(failure);
    if (!failure) {
        _cancelled = true;
        _documentChanged = true;
        Q_EMIT confirmed();
        co_return;
    }
    // Unknown: the document read again tells whether it is cancelled; found
    // cancelled it counts as done and cannot be cancelled twice.
    const WriteOutcomes::Settlement settled = co_await whileAlive(
        this, WriteOutcomes::settle(
                  failure, BrevantErrorText::forDisplay(failure),
                  [this](const QString &text) {
                      _error = text;
                      Q_EMIT updated();
                  },
                  [this] { return _rereadState(); }));
    _error = settled.text;
    if (settled.done()) {
        _cancelled = true;
        _documentChanged = true;
    }
}

QCoro::Task<WriteOutcomes::Reread> CurrentAccountCancelController::_rereadState()
{
    const QString document = _document;
    const RowList rows = co_await _service->query(_session, QStringLiteral("Document.Read"), 0, document);
    co_return _showsCancelled(rows, document) ? WriteOutcomes::Reread::shown : WriteOutcomes::Reread::notShown;
}
