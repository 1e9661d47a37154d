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
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"

#include <QPointer>
#include <utility>

namespace {

const QStringList &_codeKeys()
{
    static const QStringList keys{QStringLiteral("Entidade"), QStringLiteral("Codigo"), QStringLiteral("Entity")};
    return keys;
}

// Numbers shared by every final consumer: they find no one customer.
bool _genericTaxId(const QString &taxId)
{
    return taxId == u"999999990" || taxId == u"999999999";
}

QString _noAnswerText()
{
    return FervText::tr(QStringLiteral("Soap_Bv sem resposta."));
}

} // namespace

PosEntityActionError::PosEntityActionError(const QString &userText)
    : std::runtime_error(userText.toStdString()), _userText(userText)
{ }

PosEntitySearchController::PosEntitySearchController(GlobalData session, QObject *parent)
    : QObject(parent), _session(std::move(session)), _searchPause(new Pause(std::chrono::milliseconds(searchDelayMs), this))
{
    connect(_searchPause, &Pause::elapsed, this, [this] { TaskStarter::start(this, load()); });
}

PosEntitySearchController::~PosEntitySearchController() = default;

void PosEntitySearchController::setClock(ManualClock *clock)
{
    _searchPause->setClock(clock);
}

void PosEntitySearchController::setSearchText(const QString &text)
{
    if (text == _searchText)
        return;
    _searchText = text;
    _notice.reset();
    _searchPause->start();
    Q_EMIT changed();
}

bool PosEntitySearchController::searchPending() const
{
    return _searchPause->isActive();
}

void PosEntitySearchController::runSearchNow()
{
    _searchPause->stop();
    TaskStarter::start(this, load());
}

void PosEntitySearchController::clearSearch()
{
    _searchPause->stop();
    _searchText.clear();
    _notice.reset();
    _searches.invalidate(); // a search still running is no longer wanted
    _busy = false;
    _rows.clear();
    _searched = false;
    _error.reset();
    Q_EMIT changed();
}

QCoro::Task<> PosEntitySearchController::load()
{
    const QString query = _searchText.trimmed();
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
    _busy = true;
    _searched = true;
    _error.reset();
    Q_EMIT changed();

    QPointer<PosEntitySearchController> self(this);
    std::optional<RowList> found;
    try {
        found = co_await _searchRows(_session, query, abort);
    } catch (...) {
        // The transport's session end and replies that are not XML alike.
    }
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
    const QString country = row.firstPresent({u"Pais", u"Country"}, sessionCountry);
    // A Portuguese customer without a tax number is the final consumer.
    if (result.taxId.isEmpty() && EntityTaxIdService::countryCode(country) == u"PT")
        result.taxId = QStringLiteral("999999990");
    result.email = entityEmail(row);
    return result;
}

PosEntitySearchResult PosEntitySearchController::use(const Row &row)
{
    const PosEntitySearchResult result = resultOf(row, _session.pais());
    Q_EMIT chosen(result);
    return result;
}

QCoro::Task<> PosEntitySearchController::edit(Row row)
{
    const QString code = row.firstPresent(_codeKeys(), QStringLiteral(""));
    const LatestRequest::Ticket request = _recordReads.next();
    _notice.reset();
    _busy = true;
    Q_EMIT changed();

    QPointer<PosEntitySearchController> self(this);
    std::optional<Row> record;
    try {
        RowList details;
        try {
            details = co_await _detailRows(_session, code);
        } catch (const PosRequestError &) {
            // The record opens with what the list knows.
        }
        record = row;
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
    if (record)
        _setRecord(std::move(record), false);
    else
        Q_EMIT changed();
}

void PosEntitySearchController::newRecord()
{
    _recordReads.invalidate(); // a read still running must not replace the new customer
    _notice.reset();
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
    _openRecord = std::move(record);
    _editingNew = _openRecord && isNew;
    ++_recordGeneration;
    Q_EMIT recordChanged();
    Q_EMIT changed();
}

Row PosEntitySearchController::newRecordTemplate(const GlobalData &session)
{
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
    if (name == u"Soap_Bv.Ver_Municipios" && query.contains(u'|')) {
        QStringList pieces = query.split(u'|');
        query = pieces.takeFirst();
        state = pieces.join(u'|');
    }
    co_return co_await PosBvEntityService::readLookup(name, _session, query, state);
}

QCoro::Task<RowList> PosEntitySearchController::execute(QString actionName, QString query, Row fields)
{
    try {
        RowList rows = co_await PosBvEntityService::execute(actionName, _session, query, fields);
        co_return rows;
    } catch (const PosRequestError &error) {
        if (error.kind() == PosRequestError::Kind::refused && !error.detail().isEmpty())
            throw PosEntityActionError(error.detail());
    }
    throw PosEntityActionError(_noAnswerText());
}

QCoro::Task<> PosEntitySearchController::save(Row fields, QStringList cleared)
{
    QPointer<PosEntitySearchController> self(this);
    const bool isNew = _editingNew;
    std::exception_ptr error;
    try {
        co_await PosBvEntityService::saveEntityValues(isNew, _session, fields, cleared);
    } catch (const PosSessionExpiredException &) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (!error) {
        closeRecord();
        TaskStarter::start(this, load());
        co_return;
    }
    const WriteOutcome outcome = PosRequestError::outcomeOf(error);
    if (outcome != WriteOutcome::unknown)
        throw PosEntityActionError(_saveFailureText(error));
    co_await _settleUnknownSave(isNew, std::move(fields));
}

QString PosEntitySearchController::_saveFailureText(const std::exception_ptr &error)
{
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

QCoro::Task<> PosEntitySearchController::_settleUnknownSave(bool isNew, Row fields)
{
    QPointer<PosEntitySearchController> self(this);
    _notice = WriteOutcomes::unknownText();
    Q_EMIT changed();
    const GlobalData session = _session;
    const QString name = fields.value(u"Nome").trimmed();
    const QString taxId = fields.value(u"Contribuinte").trimmed();
    const QString country = fields.value(u"Pais").trimmed().isEmpty() ? session.pais() : fields.value(u"Pais");
    const bool byTaxId = !taxId.isEmpty() && !_genericTaxId(taxId);
    WriteOutcomes::Reread found = WriteOutcomes::Reread::failed;
    RowList rows;
    try {
        if (!isNew) {
            // An update repeated changes nothing more: the record read again
            // shows whether it holds what was sent.
            rows = co_await _detailRows(session, fields.value(u"Entidade").trimmed());
            found = _holdsFields(rows, fields) ? WriteOutcomes::Reread::shown : WriteOutcomes::Reread::notShown;
        } else if (byTaxId) {
            rows = co_await PosCustomerService::customersWithTaxId(session, country, taxId);
            found = rows.isEmpty() ? WriteOutcomes::Reread::notShown : WriteOutcomes::Reread::shown;
        } else {
            // Without a number the name is all there is to find it by.
            for (const Row &row : co_await _searchRows(session, name, {})) {
                if (row.firstNonBlank({u"Nome", u"Descricao", u"Name"}).compare(name, Qt::CaseInsensitive) == 0)
                    rows.append(row);
            }
            found = rows.isEmpty() ? WriteOutcomes::Reread::notShown : WriteOutcomes::Reread::shown;
        }
    } catch (const PosSessionExpiredException &) {
        throw;
    } catch (...) {
        found = WriteOutcomes::Reread::failed;
    }
    if (!self)
        co_return;
    const QString text = WriteOutcomes::rereadText(found);
    if (found != WriteOutcomes::Reread::shown) {
        // The card stays open with what was typed, for the user to decide.
        _notice.reset();
        Q_EMIT changed();
        throw PosEntityActionError(text);
    }
    // Done: the card closes as after a confirmed save. A new customer found
    // is listed to be chosen, never saved a second time.
    closeRecord();
    _notice = text;
    if (isNew) {
        _searches.invalidate();
        _searchPause->stop();
        _searchText = byTaxId ? taxId : name;
        _rows = rows;
        _searched = true;
        _busy = false;
        _error.reset();
        Q_EMIT changed();
    } else {
        TaskStarter::start(this, load());
    }
}

bool PosEntitySearchController::_holdsFields(const RowList &rows, const Row &fields)
{
    if (rows.isEmpty())
        return false;
    const Row &record = rows.first();
    int compared = 0;
    for (const auto &[key, value] : PosBvEntityService::_usableFields(fields)) {
        // The code says which record, not whether it changed.
        if (!record.contains(key) || _codeKeys().contains(key))
            continue;
        if (record.value(key).trimmed() != value)
            return false;
        ++compared;
    }
    return compared > 0;
}
