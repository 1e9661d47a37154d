#include "screens/finance/fiscal_view_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/finance/fiscal_rows.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>

namespace {

const QString _dateFormat = QStringLiteral("yyyy-MM-dd");

bool _readsAsDate(const QString &text)
{
    return QDate::fromString(text.trimmed(), _dateFormat).isValid();
}

// A server without its fiscal set-up says so by code.
const BrevantErrorText::FailureArea &_failures()
{
    static const BrevantErrorText::FailureArea area{
        [](const std::exception &error) -> std::optional<QString> {
            const auto *brevant = dynamic_cast<const BrevantException *>(&error);
            const QString raw = brevant ? brevant->rawMessage().trimmed() : QString();
            if (raw == u"OFFICIAL_UNAVAILABLE" || raw == u"PRINT_CONFIGURATION")
                return FervText::tr(QStringLiteral("A configuração fiscal deste servidor está incompleta."));
            return std::nullopt;
        },
        {}};
    return area;
}

} // namespace

FiscalViewController::FiscalViewController(std::shared_ptr<BrevantService> service, BrevantSession session,
                                           OpenReport previewRow, OpenReport printSelection, QObject *parent)
    : QObject(parent), _service(std::move(service)), _session(std::move(session)),
      _previewRow(std::move(previewRow)), _printSelection(std::move(printSelection))
{
    const QDateTime now = QDateTime::currentDateTime();
    _start = now.addSecs(-24 * 60 * 60).date().toString(_dateFormat);
    _end = now.date().toString(_dateFormat);
    TaskStarter::start(this, _prepare());
}

void FiscalViewController::setStartText(const QString &text)
{
    if (text == _start)
        return;
    _start = text;
    _clear();
    Q_EMIT changed();
}

void FiscalViewController::setEndText(const QString &text)
{
    if (text == _end)
        return;
    _end = text;
    _clear();
    Q_EMIT changed();
}

void FiscalViewController::setEntityCode(const QString &code)
{
    _entity = code.trimmed().isEmpty() ? QStringLiteral("0") : code.trimmed();
    _clear();
    Q_EMIT changed();
}

bool FiscalViewController::isTicked(const Row &row) const
{
    const QString document = fiscalDocument(row);
    return !document.isEmpty() && _selection.contains(document);
}

void FiscalViewController::setTicked(const Row &row, bool ticked)
{
    const QString document = fiscalDocument(row);
    if (!canOpenRow(row))
        return;
    if (ticked && !_selection.contains(document))
        _selection.append(document);
    else if (!ticked)
        _selection.removeAll(document);
    Q_EMIT changed();
}

bool FiscalViewController::canOpenRow(const Row &row) const
{
    return !_busy && !fiscalDocument(row).isEmpty();
}

QString FiscalViewController::text(const QString &portuguese) const
{
    return FervText::tr(portuguese);
}

void FiscalViewController::_clear()
{
    ++_generation;
    _rows.clear();
    _selection.clear();
    _error.reset();
}

bool FiscalViewController::_validateDates()
{
    const QString invalid = BrevantErrorText::localize(QStringLiteral("Data inválida."));
    const bool startReads = _readsAsDate(_start);
    const bool endReads = _readsAsDate(_end);
    // Both read: the start text must not sort after the end text.
    const bool ordered = !(startReads && endReads) || _start.trimmed() <= _end.trimmed();
    _startError = startReads && ordered ? std::nullopt : std::optional<QString>(invalid);
    _endError = endReads && ordered ? std::nullopt : std::optional<QString>(invalid);
    return !_startError && !_endError;
}

QCoro::Task<> FiscalViewController::_prepare()
{
    QPointer<FiscalViewController> self = this;
    _busy = true;
    Q_EMIT changed();
    const std::shared_ptr<BrevantService> service = _service;
    try {
        const QString action = QStringLiteral("Fiscal.Entity.Query");
        const RowList rows = co_await service->execute(_session, action);
        if (self) {
            RowList options;
            QHash<QString, qsizetype> placeOf;
            for (const Row &row : rows) {
                const QString code = row.value(u"Entidade").trimmed();
                if (code.isEmpty() || code == u"0")
                    continue;
                // A later row of the same code replaces the data, keeps the place.
                if (const auto at = placeOf.constFind(code); at != placeOf.constEnd()) {
                    options[*at] = row;
                } else {
                    placeOf.insert(code, options.size());
                    options.append(row);
                }
            }
            _entityOptions = options;
        }
    } catch (...) {
        if (self)
            _error = BrevantErrorText::forDisplay(std::current_exception(), _failures());
    }
    if (!self)
        co_return;
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<> FiscalViewController::search()
{
    if (_busy)
        co_return;
    if (!_validateDates()) {
        Q_EMIT changed();
        co_return;
    }
    QPointer<FiscalViewController> self = this;
    _clear();
    _busy = true;
    const quint64 generation = _generation;
    Q_EMIT changed();
    const std::shared_ptr<BrevantService> service = _service;
    const Row fields{{QStringLiteral("Entidade"), _entity},
                     {QStringLiteral("Inicio"), _start.trimmed()},
                     {QStringLiteral("Fim"), _end.trimmed()}};
    try {
        BrevantService::ExecuteOptions options;
        options.fields = fields;
        const QString action = QStringLiteral("Fiscal.Query");
        const RowList rows = co_await service->execute(_session, action, options);
        if (self && generation == _generation)
            _rows = rows;
    } catch (...) {
        if (self && generation == _generation)
            _error = BrevantErrorText::forDisplay(std::current_exception(), _failures());
    }
    if (!self)
        co_return;
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<> FiscalViewController::preview(Row row)
{
    if (!canOpenRow(row))
        co_return;
    QPointer<FiscalViewController> self = this;
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    const OpenReport open = _previewRow;
    try {
        co_await open(row);
    } catch (...) {
        if (self)
            _error = BrevantErrorText::forDisplay(std::current_exception(), _failures());
    }
    if (!self)
        co_return;
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<> FiscalViewController::printSelection()
{
    return _selectionAction(true);
}

QCoro::Task<> FiscalViewController::emailSelection()
{
    return _selectionAction(false);
}

QCoro::Task<> FiscalViewController::_selectionAction(bool print)
{
    if (!canActOnSelection())
        co_return;
    QPointer<FiscalViewController> self = this;
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    const QString documents = _selection.join(u',');
    const std::shared_ptr<BrevantService> service = _service;
    const OpenReport open = _printSelection;
    try {
        const QString action = print ? QStringLiteral("Fiscal.Print.Prepare") : QStringLiteral("Fiscal.Email.Select");
        BrevantService::ExecuteOptions options;
        options.fields = Row{{QStringLiteral("Documentos"), documents}};
        const RowList rows = co_await service->execute(_session, action, options);
        if (!self)
            co_return;
        if (rows.isEmpty())
            throw BrevantException(QStringLiteral("O servidor não respondeu."), BrevantException::serviceError);
        if (print) {
            Row printRow = rows.first();
            printRow.insert(QStringLiteral("Documentos"), documents);
            co_await open(printRow);
        }
    } catch (...) {
        if (self)
            _error = BrevantErrorText::forDisplay(std::current_exception(), _failures());
    }
    if (!self)
        co_return;
    _busy = false;
    Q_EMIT changed();
    if (!print && !_error)
        co_await search();
}
