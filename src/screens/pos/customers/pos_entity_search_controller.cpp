/*
 * Turns typed text into customer searches, opens a customer on the record card and carries the
 * card's saves to the server. Typing restarts a pause whose end runs load(); a reply is applied
 * only while its ticket is current, and edit() guards record reads the same way. Opening or
 * closing a record emits recordChanged() and then changed(). A save may take several requests:
 * similar customers are read before a new one is sent, and when the outcome is unknown the server
 * is read again and compared with what was sent.
 */
#include "screens/pos/customers/pos_entity_search_controller.h"

#include "pos/services/customers/pos_bv_entity_service.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/transport/pos_reply_judge.h"
#include "pos/services/transport/pos_reply_reader.h"
#include "pos/services/transport/pos_service.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/entities/entity_tax_id_service.h"
#include "services/client/write_outcome.h"
#include "services/client/xml_request_writer.h"
#include "support/format_exception.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"

#include <QPointer>
#include <utility>

namespace {

const QStringList &_codeKeys()
{
    // The order is the rank: Entidade is tried before Codigo, and Entity last.
    static const QStringList keys{QStringLiteral("Entidade"), QStringLiteral("Codigo"), QStringLiteral("Entity")};
    return keys;
}

// A customer's identity in a list or record read.
QString _customerCode(const Row &row)
{
    // Trimmed so that the same code compares equal whether it comes from a list or from a record,
    // padded or not.
    return row.firstNonBlank(_codeKeys()).trimmed();
}

// Numbers shared by every final consumer: they find no one customer.
bool _genericTaxId(const QString &taxId)
{
    // An exact match, so callers trim first: 999999990 followed by a space would pass for a number
    // of its own.
    return taxId == u"999999990" || taxId == u"999999999";
}

QString _noAnswerText()
{
    return FervText::tr(QStringLiteral("Soap_Bv sem resposta."));
}

// Why a write the request writer refused did not leave: the first field
// holding a character no request can carry.
QString _uncarriedText(const Row &fields)
{
    // An empty result means that no field is at fault; both callers test for that before they use
    // the text.
    for (const auto &[name, value] : fields) {
        if (XmlRequestWriter::firstUncarriable(value) >= 0)
            return FervText::tr(XmlRequestWriter::uncarriableMessage(name));
    }
    return {};
}

bool _refusedByWriter(const std::exception_ptr &error)
{
    // Rethrown only to learn its type. The pointer must hold an exception, since rethrowing a null
    // one is undefined; callers pass one just caught or already tested.
    try {
        std::rethrow_exception(error);
    } catch (const FormatException &failure) {
        return failure.message() == u"INVALID_REQUEST";
    } catch (...) {
    }
    return false;
}

} // namespace

// The base class holds the text as UTF-8 for what(); the QString is kept beside it so that
// userText() needs no conversion back.
PosEntityActionError::PosEntityActionError(const QString &userText, WriteOutcome outcome)
    : std::runtime_error(userText.toStdString()), _userText(userText), _outcome(outcome)
{ }

PosEntitySearchController::PosEntitySearchController(GlobalData session, QObject *parent)
    : QObject(parent), _session(std::move(session)), _searchPause(new Pause(std::chrono::milliseconds(searchDelayMs), this))
{
    // load() reads _searchText itself, so the search uses the text as it stands when the pause
    // ends.
    connect(_searchPause, &Pause::elapsed, this, [this] { TaskStarter::start(this, load()); });
}

PosEntitySearchController::~PosEntitySearchController() = default;

void PosEntitySearchController::setClock(ManualClock *clock)
{
    _searchPause->setClock(clock);
}

void PosEntitySearchController::setSearchText(const QString &text)
{
    // The screen's field reports its text here even when it was only filled from searchText(). The
    // early return ends that circle and keeps the notice and the pause as they are.
    if (text == _searchText)
        return;
    _searchText = text;
    _notice.reset();
    // Counted from the last change: with changes at 0 and 300 ms the search runs at 700 ms. A
    // search already running is not dropped here but by the load() that follows.
    _searchPause->start();
    Q_EMIT changed();
}

bool PosEntitySearchController::searchPending() const
{
    return _searchPause->isActive();
}

void PosEntitySearchController::runSearchNow()
{
    // Left running, the pause would end later and send the same search again.
    _searchPause->stop();
    TaskStarter::start(this, load());
}

void PosEntitySearchController::clearSearch()
{
    _searchPause->stop();
    _searchText.clear();
    _notice.reset();
    _searches.invalidate(); // a search still running is no longer wanted
    // The dropped search returns without touching _busy, so it has to be reset here.
    _busy = false;
    _rows.clear();
    _searched = false;
    _error.reset();
    Q_EMIT changed();
}

QCoro::Task<> PosEntitySearchController::load()
{
    const QString query = _searchText.trimmed();
    // Taken before the length test, so that shortening the text also supersedes a running search:
    // the reply for "ana" cannot fill the list once load() has run for "a".
    const LatestRequest::Ticket request = _searches.next();
    // Stopped by the next search or a clear: its reply is never read.
    const RequestAbort::Handle abort = _searches.abortHandle();
    if (query.size() < 2) {
        _busy = false;
        _rows.clear();
        _searched = false;
        _error.reset();
        Q_EMIT changed();
        co_return;
    }
    // The old rows stay while the search runs, and also when it fails; only a reply that could be
    // read replaces them.
    _busy = true;
    _searched = true;
    _error.reset();
    Q_EMIT changed();

    // The controller may be deleted while the request runs. The pointer then turns null, and it is
    // tested before any member is read.
    QPointer<PosEntitySearchController> self(this);
    std::optional<RowList> found;
    try {
        found = co_await _searchRows(_session, query, abort);
    } catch (...) {
        // The transport's session end and replies that are not XML alike.
    }
    // Returns without resetting _busy: whatever made the ticket stale has set it for its own
    // state.
    if (!self || !_searches.isCurrent(request))
        co_return;
    if (found)
        _rows = std::move(*found);
    else
        _error = PosText::current().ui(QStringLiteral("soapBvNoResponse"));
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<RowList> PosEntitySearchController::_searchRows(GlobalData session, QString query,
                                                            RequestAbort::Handle abort)
{
    // Only PosRequestError leads to the second service; other exceptions leave at once. The second
    // request stands after the handler because co_await is not allowed inside a catch block.
    try {
        RowList rows = co_await PosBvEntityService::searchEntities(session, query, abort);
        co_return rows;
    } catch (const PosRequestError &) {
        // Servers without the back-office action answer the point-of-sale one.
    }
    co_return co_await PosCustomerService::searchEntities(session, query, PosBvEntityService::entityRows, std::move(abort));
}

QCoro::Task<RowList> PosEntitySearchController::_detailRows(GlobalData session, QString code)
{
    // The same fallback as _searchRows(), but with no abort handle: a superseded record read runs
    // to its end and edit() ignores its reply.
    try {
        RowList rows = co_await PosBvEntityService::readEntityDetail(session, code);
        co_return rows;
    } catch (const PosRequestError &) {
    }
    co_return co_await PosCustomerService::readEntityDetail(session, code, PosBvEntityService::entityRows);
}

QString PosEntitySearchController::entityEmail(const Row &row)
{
    return row.firstNonBlank({u"Email", u"E_mail", u"E-mail", u"Mail", u"Correio_Electronico", u"Correio_Eletronico"});
}

PosEntitySearchResult PosEntitySearchController::resultOf(const Row &row, const QString &sessionCountry)
{
    PosEntitySearchResult result;
    result.entityCode = row.firstPresent(_codeKeys(), QStringLiteral(""));
    result.name = row.firstPresent({u"Nome", u"Descricao", u"Name"}, QStringLiteral(""));
    result.taxId = row.firstPresent({u"Contribuinte", u"VatNumber", u"NIF"}, QStringLiteral("")).trimmed();
    // The session's country stands in when the row names none. A row without a number and with
    // country PT gets 999999990, while one from ES keeps an empty number.
    const QString country = row.firstPresent({u"Pais", u"Country"}, sessionCountry);
    // A Portuguese customer without a tax number is the final consumer.
    if (result.taxId.isEmpty() && EntityTaxIdService::countryCode(country) == u"PT")
        result.taxId = QStringLiteral("999999990");
    result.email = entityEmail(row);
    return result;
}

PosEntitySearchResult PosEntitySearchController::use(const Row &row)
{
    // What is needed from the row is copied before chosen() goes out, so a listener that changes
    // the rows does not alter the result returned.
    const PosEntitySearchResult result = resultOf(row, _session.pais());
    Q_EMIT chosen(result);
    return result;
}

QCoro::Task<> PosEntitySearchController::edit(Row row)
{
    const QString code = row.firstPresent(_codeKeys(), QStringLiteral(""));
    // A later edit, a new record or a closed card makes this ticket stale, so the user's last
    // choice wins over a slow reply.
    const LatestRequest::Ticket request = _recordReads.next();
    _notice.reset();
    _busy = true;
    Q_EMIT changed();

    QPointer<PosEntitySearchController> self(this);
    std::optional<Row> record;
    try {
        RowList details;
        // Two levels of failure: a PosRequestError leaves the details empty and the card opens
        // with the list row, while any other exception reaches the outer handler and leaves no
        // record to open.
        try {
            details = co_await _detailRows(_session, code);
        } catch (const PosRequestError &) {
            // The record opens with what the list knows.
        }
        record = row;
        // The record wins over the list, and fields only the list has are kept: {Codigo 7, Nome A}
        // with {Nome B, Email x} gives {Codigo 7, Nome B, Email x}.
        if (!details.isEmpty()) {
            for (const auto &[key, value] : details.first())
                record->insert(key, value);
        }
    } catch (...) {
        // The list stays; nothing to tell.
    }
    if (!self || !_recordReads.isCurrent(request))
        co_return;
    _busy = false;
    // _setRecord() emits changed() itself, so only the failed read has to do it here.
    if (record)
        _setRecord(std::move(record), false);
    else
        Q_EMIT changed();
}

void PosEntitySearchController::newRecord()
{
    _recordReads.invalidate(); // a read still running must not replace the new customer
    _notice.reset();
    // The invalidated read returns early and would leave _busy set.
    _busy = false;
    _setRecord(newRecordTemplate(_session), true);
}

void PosEntitySearchController::closeRecord()
{
    _recordReads.invalidate();
    _setRecord(std::nullopt, false);
}

void PosEntitySearchController::_setRecord(std::optional<Row> record, bool isNew)
{
    // Record, flag and number are all set before the signals, because a listener builds its card
    // from them. Without a record _editingNew is false whatever isNew says.
    _openRecord = std::move(record);
    _editingNew = _openRecord && isNew;
    ++_recordGeneration;
    Q_EMIT recordChanged();
    Q_EMIT changed();
}

Row PosEntitySearchController::newRecordTemplate(const GlobalData &session)
{
    // A blank session country counts as none: "  " gives PT, while ES is kept.
    const QString country = session.pais().trimmed();
    return Row{{QStringLiteral("Tipo_Entidade"), QStringLiteral("C")},
               {QStringLiteral("Activo"), QStringLiteral("1")},
               {QStringLiteral("Privado"), QStringLiteral("0")},
               {QStringLiteral("Pais"), country.isEmpty() ? QStringLiteral("PT") : country},
               {QStringLiteral("Actividade"), QStringLiteral("00")}};
}

QCoro::Task<RowList> PosEntitySearchController::lookup(QString name, QString query)
{
    std::optional<QString> state;
    // Only this list takes a second value, split off at the first bar: "a|b|c" asks for "a" with
    // state "b|c". Without a bar the state stays unset, and for other lists a bar remains part of
    // the query.
    if (name == u"Soap_Bv.Ver_Municipios" && query.contains(u'|')) {
        QStringList pieces = query.split(u'|');
        query = pieces.takeFirst();
        state = pieces.join(u'|');
    }
    co_return co_await PosBvEntityService::readLookup(name, _session, query, state);
}

QCoro::Task<RowList> PosEntitySearchController::execute(QString actionName, QString query, Row fields)
{
    // Only the PosRequestError handler falls through to the last throw, and it sets the real
    // outcome first.
    WriteOutcome outcome = WriteOutcome::refused;
    try {
        RowList rows = co_await PosBvEntityService::execute(actionName, _session, query, fields);
        co_return rows;
    } catch (const PosRequestError &error) {
        // The server's own words are shown as they are; the error's default outcome, refused, fits
        // this case.
        if (error.kind() == PosRequestError::Kind::refused && !error.detail().isEmpty())
            throw PosEntityActionError(error.detail());
        outcome = error.outcome();
    } catch (const FormatException &) {
        // A FormatException can also come from elsewhere than the request writer. Those go on
        // unchanged, since notSent would not be known to hold for them.
        if (!_refusedByWriter(std::current_exception()))
            throw;
        const QString why = _uncarriedText(fields);
        throw PosEntityActionError(why.isEmpty() ? _noAnswerText() : why, WriteOutcome::notSent);
    }
    throw PosEntityActionError(_noAnswerText(), outcome);
}

QCoro::Task<> PosEntitySearchController::save(Row fields, QStringList cleared)
{
    QPointer<PosEntitySearchController> self(this);
    // Copied before the first co_await, because the controller may change or be deleted while the
    // requests run.
    const bool isNew = _editingNew;
    const GlobalData session = _session;
    // What the save sends, from the very fields its request is written from.
    const WriteOutcomes::Sent sent = PosBvEntityService::savedValues(isNew, fields, cleared);
    // An update is told by the record as the card opened it; a new customer
    // from the customers like it that were there before it was sent.
    const Row opened = _openRecord.value_or(Row());
    // Unset means that the earlier customers are not known; an empty list means that they were
    // read and there were none. Only the second lets a new customer be recognised later.
    std::optional<RowList> before;
    if (isNew)
        before = co_await whileAlive(self, _customersBefore(session, fields));
    std::exception_ptr error;
    try {
        co_await PosBvEntityService::saveEntityValues(isNew, session, fields, cleared);
    } catch (const PosSessionExpiredException &) {
        throw;
    } catch (...) {
        // Kept for after the handler, where co_await is allowed again for the re-read.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (!error) {
        closeRecord();
        TaskStarter::start(this, load());
        co_return;
    }
    // Three ends follow: a field that could not be written is named, another known outcome is told
    // with its reason, and only an unknown one leads to a re-read.
    const WriteOutcome outcome = PosRequestError::outcomeOf(error);
    if (const QString why = _uncarriedText(fields); _refusedByWriter(error) && !why.isEmpty())
        throw PosEntityActionError(_saveFailureText(error) + u' ' + why, outcome);
    if (outcome != WriteOutcome::unknown)
        throw PosEntityActionError(_saveFailureText(error), outcome);
    co_await _settleUnknownSave(isNew, std::move(fields), sent, std::move(before), opened);
}

QString PosEntitySearchController::_saveFailureText(const std::exception_ptr &error)
{
    // Starts from the general sentence and adds a reason after a space when there is one. An
    // exception of another type, or blank words, leaves the sentence alone.
    QString text = PosText::current().ui(QStringLiteral("entitySaveFailed"));
    try {
        std::rethrow_exception(error);
    } catch (const PosRequestError &failure) {
        // Not sent: why it did not leave; refused: what the server said.
        const QString words = failure.kind() == PosRequestError::Kind::noReply ? failure.message() : failure.detail();
        if (!words.trimmed().isEmpty())
            text += u' ' + words.trimmed();
    } catch (...) {
    }
    return text;
}

QString PosEntitySearchController::_likeText(const Row &fields)
{
    // Must choose as _customersLike() does, so that the text put in the search field stands for
    // the same customers: number 999999990 with name Ana gives "Ana".
    const QString taxId = fields.value(u"Contribuinte").trimmed();
    return taxId.isEmpty() || _genericTaxId(taxId) ? fields.value(u"Nome").trimmed() : taxId;
}

QCoro::Task<RowList> PosEntitySearchController::_customersLike(GlobalData session, Row fields)
{
    const QString taxId = fields.value(u"Contribuinte").trimmed();
    if (taxId.isEmpty() || _genericTaxId(taxId)) {
        // Without a number of its own the name is all there is to look by.
        RowList rows = co_await _searchRows(session, fields.value(u"Nome").trimmed(), {});
        co_return rows;
    }
    // The number is looked up within a country; a blank one on the card means the session's.
    const QString country = fields.value(u"Pais").trimmed().isEmpty() ? session.pais() : fields.value(u"Pais");
    RowList rows = co_await PosCustomerService::customersWithTaxId(session, country, taxId);
    co_return rows;
}

QCoro::Task<std::optional<RowList>> PosEntitySearchController::_customersBefore(GlobalData session, Row fields)
{
    try {
        RowList rows = co_await _customersLike(std::move(session), std::move(fields));
        co_return rows;
    } catch (const PosSessionExpiredException &) {
        // Passed on instead of becoming "not known", so that an ended session is reported as such.
        throw;
    } catch (...) {
        // The save still goes; should its outcome be unknown, it cannot be told.
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Row>> PosEntitySearchController::_recordOf(GlobalData session, QString code)
{
    const RowList rows = co_await _detailRows(session, code);
    for (const Row &row : rows) {
        // The given code must already be trimmed, as _customerCode() trims its side. An answer
        // holding only other customers counts as no record.
        if (_customerCode(row) == code)
            co_return row;
    }
    co_return std::nullopt;
}

QCoro::Task<WriteOutcomes::Created> PosEntitySearchController::_findCreated(GlobalData session, Row fields,
                                                                          WriteOutcomes::Sent sent, RowList before)
{
    // The same question as before the save, so that a code found only in this list points to the
    // new customer.
    const RowList after = co_await _customersLike(session, fields);
    // A list row lacks most fields sent: the new customer is judged on its record.
    const WriteOutcomes::RecordReader readRecord = [session](Row listed) {
        // The lambda hands back the task of _recordOf(), which takes its arguments by value, so
        // the running read does not lean on the lambda's captures.
        return _recordOf(session, _customerCode(listed));
    };
    const WriteOutcomes::Created created =
        co_await WriteOutcomes::findCreated(std::move(before), after, _customerCode, std::move(sent), readRecord);
    co_return created;
}

QCoro::Task<WriteOutcomes::Reread> PosEntitySearchController::_findUpdated(GlobalData session, QString code, Row opened,
                                                                         WriteOutcomes::Sent sent)
{
    // Unset when the customer was not found again; the comparison receives that as it is, beside
    // the record as first opened.
    const std::optional<Row> stored = co_await _recordOf(std::move(session), code);
    co_return WriteOutcomes::changed(opened, stored, sent);
}

QCoro::Task<> PosEntitySearchController::_settleUnknownSave(bool isNew, Row fields, WriteOutcomes::Sent sent,
                                                            std::optional<RowList> before, Row opened)
{
    QPointer<PosEntitySearchController> self(this);
    // Shown while the server is read again; each way out below that reaches the user replaces or
    // clears it, except an ended session.
    _notice = WriteOutcomes::unknownText();
    Q_EMIT changed();
    const GlobalData session = _session;
    WriteOutcomes::Created found{.reread = WriteOutcomes::Reread::failed};
    try {
        if (!isNew) {
            // Entidade is used whenever the field exists, even if blank; Codigo only when it is
            // absent.
            const QString code = fields.contains(u"Entidade") ? fields.value(u"Entidade") : fields.value(u"Codigo");
            found.reread = co_await _findUpdated(session, code.trimmed(), opened, sent);
        } else if (before) {
            found = co_await _findCreated(session, fields, sent, *before);
        } else {
            // Nothing read before the save to tell a new customer from the others.
            found.reread = WriteOutcomes::Reread::unclear;
        }
    } catch (const PosSessionExpiredException &) {
        throw;
    } catch (...) {
        // Replaced as a whole, so that nothing from a half-finished comparison remains.
        found = WriteOutcomes::Created{.reread = WriteOutcomes::Reread::failed};
    }
    if (!self)
        co_return;
    const QString text = WriteOutcomes::rereadText(found.reread);
    if (found.reread != WriteOutcomes::Reread::shown) {
        // The card stays open with what was typed, for the user to decide.
        _notice.reset();
        Q_EMIT changed();
        throw PosEntityActionError(text, WriteOutcome::unknown);
    }
    // Done: the card closes as after a confirmed save. The new customer is
    // listed to be chosen, never saved a second time.
    closeRecord();
    // Set after the card has closed and kept by the load() below, which leaves the notice alone.
    _notice = text;
    if (isNew) {
        // A search still running could otherwise replace the single row, and a waiting pause would
        // start another one.
        _searches.invalidate();
        _searchPause->stop();
        // Written directly, as setSearchText() would clear the notice and start the pause. When
        // the screen copies it into its field, the equal text is ignored.
        _searchText = _likeText(fields);
        _rows = {found.row};
        _searched = true;
        _busy = false;
        _error.reset();
        Q_EMIT changed();
    } else {
        // An updated customer may no longer match as the list shows it, so the current search is
        // run again.
        TaskStarter::start(this, load());
    }
}
