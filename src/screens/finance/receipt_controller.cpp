#include "screens/finance/receipt_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/finance/debt_selection.h"
#include "services/finance/finance_amount.h"
#include "support/format_exception.h"
#include "support/money_text.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"

#include <QDate>
#include <QPointer>

namespace {

const QString _unverifiedText
    = QStringLiteral("Não foi possível confirmar os pagamentos. Feche e consulte antes de repetir.");

} // namespace

ReceiptController::ReceiptController(DebtReceiptService service, QString entity, QString currency, QString listKind,
                                     qint64 amount, PrintRow print, QObject *parent)
    : QObject(parent), _service(std::move(service)), _entity(std::move(entity)),
      _currency(std::move(currency)), _listKind(std::move(listKind)), _amount(amount), _print(std::move(print)),
      _operation(this, {.setBusy =
                            [this](bool busy) {
                                _busy = busy;
                                Q_EMIT changed();
                            }})
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    _inputs.insert(QStringLiteral("Data_Documento"), today);
    _inputs.insert(QStringLiteral("Data_Pagamento"), today);
    _inputs.insert(QStringLiteral("Valor"), MoneyText::formatCentsGrouped(_amount));
    TaskStarter::start(this, _open());
}

void ReceiptController::setInput(const QString &name, const QString &text)
{
    _inputs.insert(name, text);
}

RowList ReceiptController::choices(const QString &kind) const
{
    RowList rows;
    for (const Row &row : _lookupRows) {
        if (row.value(u"Kind") != kind)
            continue;
        if (kind == u"Series" && row.value(u"Tipo_Documento") != _documentType)
            continue;
        rows.append(row);
    }
    return rows;
}

void ReceiptController::setDocumentType(const QString &code)
{
    _documentType = code;
    _series.clear();
    Q_EMIT changed();
}

void ReceiptController::setSeries(const QString &code)
{
    _series = code;
    Q_EMIT changed();
}

std::optional<qint64> ReceiptController::remaining() const
{
    if (!_paymentsReadable)
        return std::nullopt;
    // Past the range the remaining amount is as unknown as an unreadable one.
    qint64 paid = 0;
    for (const Row &row : _paymentRows) {
        const auto next = addAmounts(paid, debtCents(row.value(u"Valor", QStringLiteral("0"))));
        if (!next)
            return std::nullopt;
        paid = *next;
    }
    return subtractAmounts(_amount, paid);
}

bool ReceiptController::canAdd() const
{
    const auto left = remaining();
    return _loaded && !_busy && !_finishing && left && *left > 0;
}

bool ReceiptController::showsIssue() const
{
    return _loaded && !_paymentRows.isEmpty() && remaining() == std::optional<qint64>(0);
}

// A payment amount that does not read leaves the remaining amount unknown:
// the payments then count as unverified rather than as 0. What "Valor"
// holds stays: only a payment recorded moves it on (`_offerRemaining`).
void ReceiptController::_takePayments(RowList rows)
{
    _paymentRows = std::move(rows);
    _paymentsReadable = true;
    for (const Row &row : _paymentRows) {
        try {
            debtCents(row.value(u"Valor", QStringLiteral("0")));
        } catch (const FormatException &) {
            _paymentsReadable = false;
        }
    }
    if (_paymentsReadable && !remaining())
        _paymentsReadable = false;
    if (!_paymentsReadable) {
        _loaded = false;
        _state = State::paymentsUnverified;
        _error = FervText::tr(_unverifiedText);
    }
}

// A payment recorded: "Valor" offers what is left.
void ReceiptController::_offerRemaining()
{
    if (const auto left = remaining(); _state != State::paymentsUnverified && left)
        _inputs.insert(QStringLiteral("Valor"), MoneyText::formatCentsGrouped(*left));
}

QCoro::Task<> ReceiptController::_open()
{
    const QPointer<ReceiptController> self(this);
    QCoro::Task<RowList> lookupTask = _service.receiptLookups();
    QCoro::Task<RowList> paymentTask = _service.payments();
    std::exception_ptr failure;
    RowList lookup, payments;
    try {
        lookup = co_await std::move(lookupTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        payments = co_await std::move(paymentTask);
    } catch (...) {
        failure = failure ? failure : std::current_exception();
    }
    if (!self)
        co_return;
    _busy = false;
    if (failure) {
        _error = BrevantErrorText::forDisplay(failure);
        _state = State::loadFailed;
        Q_EMIT changed();
        co_return;
    }
    _lookupRows = lookup;
    for (const Row &row : _lookupRows) {
        if (row.value(u"Kind") == u"Type") {
            _documentType = row.value(u"Codigo", QString());
            break;
        }
    }
    for (const Row &row : _lookupRows) {
        if (row.value(u"Kind") == u"Series" && row.value(u"Tipo_Documento") == _documentType) {
            _series = row.value(u"Codigo", QString());
            break;
        }
    }
    _loaded = true;
    _state = State::ready;
    // Payments already on the server count, but "Valor" starts with the
    // whole amount.
    _takePayments(payments);
    Q_EMIT changed();
}

QCoro::Task<> ReceiptController::addPayment()
{
    if (!_loaded || _finishing || _busy)
        co_return;
    _state = State::adding;
    co_await _operation.run([this] { return _addPayment(); });
}

QCoro::Task<> ReceiptController::_addPayment()
{
    const RowList before = _paymentRows;
    std::optional<WriteOutcomes::Expected> expected;
    std::exception_ptr failure;
    try {
        const qint64 value = debtCents(_inputs.value(QStringLiteral("Valor")));
        const qint64 left = remaining().value_or(0);
        if (_paymentType.isEmpty() || value <= 0 || value > left)
            throw FormatException(
                QStringLiteral("Indique a forma de pagamento e um valor positivo não superior ao restante."));
        const DebtPayment payment{.type = _paymentType,
                                  .account = _account,
                                  .bank = _inputs.value(QStringLiteral("Banco")),
                                  .number = _inputs.value(QStringLiteral("Numero")),
                                  .depositNumber = _inputs.value(QStringLiteral("Numero_Deposito")),
                                  .date = _inputs.value(QStringLiteral("Data_Pagamento")),
                                  .amount = value,
                                  .paidBefore = _amount - left};
        expected = DebtReceiptService::paymentAdded(payment);
        co_await whileAlive(this, _service.addPayment(payment));
    } catch (...) {
        failure = std::current_exception();
    }
    if (isOwnerGone(failure))
        std::rethrow_exception(failure);
    if (!failure) {
        _error.reset();
        std::exception_ptr readFailure;
        try {
            co_await whileAlive(this, _readPayments());
        } catch (...) {
            readFailure = std::current_exception();
        }
        if (isOwnerGone(readFailure))
            std::rethrow_exception(readFailure);
        if (readFailure) {
            // Added, but the list did not come: it is read once more, under
            // this failure's text, before the payments count as unverified.
            _error = BrevantErrorText::forDisplay(readFailure);
            _loaded = false;
            Q_EMIT changed();
            co_await whileAlive(this, _rereadPayments());
        }
        _offerRemaining();
        co_return;
    }
    // Unknown: the payments read again say whether it was added; the
    // amount left follows them, so adding again never pays twice.
    const auto readBack = [this, before, expected] {
        return _rereadAdded(before, expected.value_or(WriteOutcomes::Expected::unknowable()));
    };
    const WriteOutcomes::Settlement settled = co_await whileAlive(
        this, WriteOutcomes::settle(
                  failure, BrevantErrorText::forDisplay(failure),
                  [this](const QString &text) {
                      _error = text;
                      Q_EMIT changed();
                  },
                  readBack));
    if (settled.outcome != WriteOutcome::unknown) {
        // Refused or never sent: the payments are read once more all the
        // same, so the grid shows what the server holds now, under the
        // failure's text; "Valor" keeps what was typed.
        _error = settled.text;
        _loaded = false;
        Q_EMIT changed();
        co_await whileAlive(this, _rereadPayments());
        co_return;
    }
    // Payments that could not be read keep their own advice. Anything but
    // done keeps what was typed: pressing again pays that, never the rest.
    if (_state != State::paymentsUnverified)
        _error = settled.text;
    if (settled.done())
        _offerRemaining();
}

QCoro::Task<WriteOutcomes::Reread> ReceiptController::_rereadAdded(RowList before, WriteOutcomes::Expected expected)
{
    co_await whileAlive(this, _rereadPayments());
    if (_state == State::paymentsUnverified)
        co_return WriteOutcomes::Reread::failed;
    co_return expected.in(before, _paymentRows);
}

// Inside an operation of the guard: the server's payments replace the
// grid, the error text stays; a failure is thrown.
QCoro::Task<> ReceiptController::_readPayments()
{
    const RowList payments = co_await whileAlive(this, _service.payments());
    const std::optional<QString> kept = _error;
    _loaded = true;
    _state = State::ready;
    _takePayments(payments);
    if (_paymentsReadable)
        _error = kept;
}

// Inside an operation of the guard: throws OwnerGone when the dialog went.
QCoro::Task<> ReceiptController::_rereadPayments()
{
    try {
        co_await whileAlive(this, _readPayments());
    } catch (...) {
        if (isOwnerGone(std::current_exception()))
            throw;
        _loaded = false;
        _state = State::paymentsUnverified;
        _error = FervText::tr(_unverifiedText);
    }
}

ReceiptHeader ReceiptController::_header() const
{
    return ReceiptHeader{.customer = _entity,
                         .currency = _currency,
                         .kind = _listKind,
                         .documentType = _documentType,
                         .series = _series,
                         .externalReference = _inputs.value(QStringLiteral("Referencia_Externa")),
                         .notes = _inputs.value(QStringLiteral("Observacoes")),
                         .date = _inputs.value(QStringLiteral("Data_Documento"))};
}

QCoro::Task<> ReceiptController::issue()
{
    if (!_loaded || _finishing || _busy)
        co_return;
    if (_documentType.isEmpty() || _series.isEmpty() || _paymentRows.isEmpty()
        || remaining() != std::optional<qint64>(0)) {
        _error = FervText::tr(QStringLiteral("Preencha o tipo, a série e confirme os pagamentos completos na grelha."));
        Q_EMIT changed();
        co_return;
    }
    _state = State::checking;
    const bool ran = co_await _operation.run([this] { return _issue(); });
    // After the busy flag went, as the dialog closes on it.
    if (ran && _state == State::created)
        Q_EMIT receiptCreated();
}

QCoro::Task<> ReceiptController::_issue()
{
    const ReceiptHeader header = _header();
    const auto notIssued = [](std::exception_ptr failure) {
        return FervText::format(
            QStringLiteral(
                "{p0}\nNão repita o recebimento sem consultar os documentos e confirmar se o recibo foi criado."),
            {BrevantErrorText::forDisplay(failure)});
    };
    RowList before;
    std::exception_ptr failure;
    try {
        before = co_await whileAlive(this, _service.receipts(header));
    } catch (...) {
        failure = std::current_exception();
    }
    if (isOwnerGone(failure))
        std::rethrow_exception(failure);
    if (failure) {
        _error = notIssued(failure);
        _state = State::ready;
        co_return;
    }
    _finishing = true;
    _state = State::creating;
    Q_EMIT changed();
    try {
        co_await whileAlive(this, _service.createReceipt(header));
    } catch (...) {
        failure = std::current_exception();
    }
    if (isOwnerGone(failure))
        std::rethrow_exception(failure);
    // The receipt made is told from the receipts listed before by what the
    // creation sent: another user's receipt meanwhile never passes for it.
    const auto find = [service = _service, before, header, amount = _amount] {
        return service.findReceipt(before, header, amount);
    };
    if (!failure) {
        // Made, but only the receipts read again say which it is.
        WriteOutcomes::Created found;
        std::exception_ptr readFailure;
        try {
            found = co_await whileAlive(this, find());
        } catch (...) {
            readFailure = std::current_exception();
        }
        if (isOwnerGone(readFailure))
            std::rethrow_exception(readFailure);
        if (found.reread == WriteOutcomes::Reread::shown) {
            _created = {found.row};
            _state = State::created;
            co_return;
        }
        _error = notIssued(readFailure ? readFailure
                                       : std::make_exception_ptr(BrevantException(
                                           QStringLiteral("Não foi possível confirmar a criação. Não repita sem "
                                                          "consultar os documentos."),
                                           BrevantException::serviceError)));
        _state = State::unconfirmed;
        co_return;
    }
    const WriteOutcomes::CreateSettlement settled = co_await whileAlive(
        this, WriteOutcomes::settleCreate(
                  failure, BrevantErrorText::forDisplay(failure),
                  [this](const QString &text) {
                      _error = text;
                      Q_EMIT changed();
                  },
                  find));
    _error = settled.text;
    if (settled.done()) {
        _created = {settled.created};
        _state = State::created;
        co_return;
    }
    // Refused, never sent, or no new receipt at all: nothing was made, and
    // what was typed may go again.
    if (settled.outcome != WriteOutcome::unknown || settled.reread == WriteOutcomes::Reread::notShown) {
        _finishing = false;
        _state = State::ready;
        co_return;
    }
    // It may have been made and the documents cannot say it was not: as for
    // a creation the server confirmed but the documents do not show, no
    // second receipt goes from here. What was typed stays on screen.
    _state = State::unconfirmed;
}

QCoro::Task<> ReceiptController::printCreated()
{
    const QPointer<ReceiptController> self(this);
    const RowList documents = _created;
    const PrintRow print = _print;
    if (!print)
        co_return;
    for (const Row &row : documents)
        co_await print(row);
}
