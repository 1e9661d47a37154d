/*
 * Holds the filters, results, ticks and messages of the submissions search and runs its requests
 * through one operation, which reports busy and failure. A filter change goes through _clear(),
 * which drops results and ticks and raises the generation, so that an answer still under way can
 * be told from a current one. Ticked documents are sent as one comma-separated list for print or
 * e-mail; after an e-mail request that succeeds, the search runs again. When the outcome of an
 * e-mail request is unknown, the submissions are read again and compared with the earlier ones.
 */
#include "screens/finance/fiscal_view_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/finance/fiscal_rows.h"
#include "services/finance/fiscal_text.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>

namespace {

const QString _dateFormat = QStringLiteral("yyyy-MM-dd");

bool _readsAsDate(const QString &text)
{
    // Surrounding blanks are allowed, and the day must exist: "2024-02-30" does not read as a
    // date.
    return QDate::fromString(text.trimmed(), _dateFormat).isValid();
}

// A server without its fiscal set-up says so by code.
const BrevantErrorText::FailureArea &_failures()
{
    static const BrevantErrorText::FailureArea area{
        [](const std::exception &error) -> std::optional<QString> {
            const auto *brevant = dynamic_cast<const BrevantException *>(&error);
            // An exception of another type leaves this empty, which matches neither code, so the
            // function gives no text of its own.
            const QString raw = brevant ? brevant->rawMessage().trimmed() : QString();
            if (raw == u"OFFICIAL_UNAVAILABLE" || raw == u"PRINT_CONFIGURATION")
                return FervText::tr(QStringLiteral("A configuração fiscal deste servidor está incompleta."));
            return std::nullopt;
        },
        {}};
    return area;
}

} // namespace

FiscalViewController::FiscalViewController(FiscalService service, OpenReport openReport, QObject *parent)
    : QObject(parent), _service(std::move(service)), _openReport(std::move(openReport)),
      _operation(this, {.setBusy = [this](bool) { Q_EMIT changed(); },
                        .failed = [this](std::exception_ptr failure) {
                            _error = BrevantErrorText::forDisplay(failure, _failures());
                        }})
{
    const QDateTime now = QDateTime::currentDateTime();
    // The default range runs from the date 24 hours ago to today: opened at noon on 10 March, it
    // is 9 to 10 March.
    _start = now.addSecs(-24 * 60 * 60).date().toString(_dateFormat);
    _end = now.date().toString(_dateFormat);
    TaskStarter::start(this, _prepare());
}

void FiscalViewController::setStartText(const QString &text)
{
    if (text == _start)
        return;
    _start = text;
    // The results belong to the old filter, so they go together with their ticks as soon as the
    // text changes.
    _clear();
    _recheckDates();
    Q_EMIT changed();
}

void FiscalViewController::setEndText(const QString &text)
{
    if (text == _end)
        return;
    _end = text;
    _clear();
    _recheckDates();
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
    // Ticks are kept by document and not by row, so two rows with the same document are ticked
    // together.
    const QString document = fiscalDocument(row);
    return !document.isEmpty() && _selection.contains(document);
}

void FiscalViewController::setTicked(const Row &row, bool ticked)
{
    const QString document = fiscalDocument(row);
    // Refused while a request runs or when the row has no document.
    if (!canOpenRow(row))
        return;
    // Adding a document once only keeps repeats out of the list that is sent.
    if (ticked && !_selection.contains(document))
        _selection.append(document);
    else if (!ticked)
        _selection.removeAll(document);
    Q_EMIT changed();
}

bool FiscalViewController::canOpenRow(const Row &row) const
{
    return !busy() && !fiscalDocument(row).isEmpty();
}

QString FiscalViewController::text(const QString &portuguese) const
{
    // The view's own words come first: the shared catalogue words some of
    // them otherwise (French "Entidade" is "Tiers" there, "Entité" here).
    if (fiscalTextHolds(portuguese))
        return fiscalText(portuguese, BvTranslations::code());
    return FervText::tr(portuguese);
}

void FiscalViewController::_clear()
{
    // A request remembers the number it began with; raising it here makes that request's answer
    // out of date. Nothing is emitted from this method, so callers see to the signal.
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
    // Dates in the wrong order mark both fields: "2024-03-10" to "2024-03-09" gives two messages.
    // A text that does not read marks only its own field, as the order is then not judged. Equal
    // dates pass.
    _startError = startReads && ordered ? std::nullopt : std::optional<QString>(invalid);
    _endError = endReads && ordered ? std::nullopt : std::optional<QString>(invalid);
    return !_startError && !_endError;
}

// A date put right loses its message at once (with the other, when the two
// were out of order); one still wrong keeps it until the next search.
void FiscalViewController::_recheckDates()
{
    // Noted first, because _validateDates() overwrites both messages.
    const bool start = _startError.has_value();
    const bool end = _endError.has_value();
    if (!start && !end)
        return;
    _validateDates();
    // Typing never brings a message of its own.
    if (!start)
        _startError.reset();
    if (!end)
        _endError.reset();
}

QCoro::Task<> FiscalViewController::_prepare()
{
    co_await _operation.run([this]() -> QCoro::Task<> {
        _entityOptions = co_await whileAlive(this, _service.customers());
    });
}

FiscalFilters FiscalViewController::_filters() const
{
    return FiscalFilters{.customer = _entity, .start = _start.trimmed(), .end = _end.trimmed()};
}

QCoro::Task<> FiscalViewController::search()
{
    if (busy())
        co_return;
    if (!_validateDates()) {
        // Shows the date messages; the earlier results stay, as nothing has been cleared yet.
        Q_EMIT changed();
        co_return;
    }
    _clear();
    // Read after _clear(), which raises it. If the search holds 7 and a later clearing makes it 8,
    // the rows that arrive for 7 are dropped.
    const quint64 generation = _generation;
    // A coroutine lambda reads its captures from the lambda object, so it is kept in a local that
    // lives until the await below ends.
    const auto query = [this, generation]() -> QCoro::Task<> {
        try {
            const RowList rows = co_await whileAlive(this, _service.submissions(_filters()));
            if (generation == _generation)
                _rows = rows;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // A failure overtaken by a clearing is not shown.
            if (isOwnerGone(failure) || generation == _generation)
                throw;
        }
    };
    co_await _operation.run(query);
}

QCoro::Task<> FiscalViewController::preview(Row row)
{
    if (!canOpenRow(row))
        co_return;
    _error.reset();
    // Copied, so that the function called does not depend on the controller staying alive.
    const OpenReport open = _openReport;
    const auto show = [this, open, row]() -> QCoro::Task<> {
        const Row printRow = co_await whileAlive(this, _service.printRow(row));
        co_await whileAlive(this, open(printRow));
    };
    co_await _operation.run(show);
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
    // Covers both buttons; the view enables them by the same test.
    if (!canActOnSelection())
        co_return;
    _error.reset();
    // The list is fixed here: ticks on A1 and A2 are sent as "A1,A2", whatever happens to the
    // selection during the request.
    const QString documents = _selection.join(u',');
    const auto send = [this, print, documents] { return _sendSelection(print, documents); };
    const bool ran = co_await _operation.run(send);
    // The grid shows the server's new mail marks.
    if (ran && !print && !_error)
        co_await search();
}

QCoro::Task<> FiscalViewController::_sendSelection(bool print, QString documents)
{
    const OpenReport open = _openReport;
    Row printRow;
    // Kept for after the handler, because C++ does not allow co_await inside a catch block and the
    // settling below needs it.
    std::exception_ptr failure;
    try {
        if (print)
            printRow = co_await whileAlive(this, _service.preparePrint(documents));
        else
            co_await whileAlive(this, _service.selectForEmail(documents));
    } catch (...) {
        failure = std::current_exception();
    }
    // Only an unknown outcome is settled here, where the server may or may not have acted. Other
    // failures are thrown on to the operation.
    if (failure && !isOwnerGone(failure) && WriteOutcomes::ofFailure(failure) == WriteOutcome::unknown) {
        if (print) {
            // Nothing reads a preparation back; the print did not open.
            _error = FervText::tr(
                QStringLiteral("O servidor não deu uma resposta clara e a impressão não abriu: pode ter sido "
                               "preparada. Confirme os documentos escolhidos antes de repetir."));
            // Returns normally, so the failed callback does not replace this message; the ticks
            // stay.
            co_return;
        }
        // The mail marks read again say whether the documents were chosen
        // for e-mail; the re-read replaces the results.
        const auto readBack = [this, documents] { return _rereadMarks(documents.split(u',')); };
        const WriteOutcomes::Settlement settled = co_await whileAlive(this, WriteOutcomes::settle(
                                                                                failure, QString(),
                                                                                [this](const QString &text) {
                                                                                    _error = text;
                                                                                    Q_EMIT changed();
                                                                                },
                                                                                readBack));
        _error = settled.text;
        // Anything but done keeps the ticks on the documents still listed,
        // so that a repeat is of what was chosen.
        if (!settled.done()) {
            // A re-read that worked has emptied the selection through _clear(). If A1 and A2 were
            // sent and only A1 is still listed, only A1 is ticked again. If the re-read failed
            // before clearing, the ticks are still there and the contains() test prevents repeats.
            for (const QString &document : documents.split(u',')) {
                const bool listed = std::any_of(_rows.cbegin(), _rows.cend(), [&document](const Row &row) {
                    return fiscalDocument(row) == document;
                });
                if (listed && !_selection.contains(document))
                    _selection.append(document);
            }
        }
        co_return;
    }
    if (failure)
        std::rethrow_exception(failure);
    // Reached only when the preparation succeeded. It runs inside the operation, so a failure to
    // open is reported in the same way.
    if (print)
        co_await whileAlive(this, open(printRow));
}

// The submissions read again replace the results; their mail marks decide.
QCoro::Task<WriteOutcomes::Reread> FiscalViewController::_rereadMarks(QStringList documents)
{
    // Copied before _clear() empties the rows, as the comparison needs both states.
    const RowList before = _rows;
    const RowList after = co_await whileAlive(this, _service.submissions(_filters()));
    // Cleared only once the new rows are in hand: if the request throws, the old results and ticks
    // remain.
    _clear();
    _rows = after;
    co_return FiscalService::mailMarksReread(documents, before, after);
}
