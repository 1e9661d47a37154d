#include "screens/pos/customers/pos_entity_search_controller.h"

#include "pos/services/customers/pos_bv_entity_service.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_reply_judge.h"
#include "pos/services/transport/pos_reply_reader.h"
#include "pos/services/customers/pos_customer_service.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/entities/entity_tax_id_service.h"
#include "support/task_starter.h"
#include "support/xml_tree.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"

#include <QPointer>
#include <QTimer>
#include <utility>

namespace {

constexpr int _deepestCarried = 3;

const QStringList &_codeKeys()
{
    static const QStringList keys{QStringLiteral("Entidade"), QStringLiteral("Codigo"), QStringLiteral("Entity")};
    return keys;
}

// Each Empresa or Table element with children gives a row of their whole
// texts, trimmed; for entities only rows with a code count.
PosReplyReader::Reading _mapsReading(bool entity)
{
    PosReplyReader::Reading reading;
    reading.row = [entity](const PosReplyReader::Element &element) -> std::optional<Row> {
        if ((element.name != u"Empresa" && element.name != u"Table") || element.fields.empty())
            return std::nullopt;
        Row row = PosReplyReader::trimmedRow(element);
        if (entity && row.firstPresent(_codeKeys()).isEmpty())
            return std::nullopt;
        return row;
    };
    reading.carries = [](QStringView, const QString &trimmed) { return trimmed.startsWith(u'<'); };
    reading.carried = PosReplyReader::Carried::whenNoRows;
    reading.escaped = false;
    reading.xmlParts = false;
    reading.deepest = _deepestCarried;
    reading.deepestNesting = XmlTree::maxDepth;
    reading.failure = PosReplyReader::Failure::replyThrows;
    return reading;
}

// A reply that is there, not blank and not a fault.
bool _usable(const std::optional<QString> &reply)
{
    return reply && !reply->trimmed().isEmpty() && !PosEntitySearchController::isSoapFault(reply);
}

RowList _entityMaps(const QString &reply)
{
    return PosEntitySearchController::maps(reply);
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
    : QObject(parent), _session(std::move(session)), _searchTimer(new QTimer(this))
{
    _searchTimer->setSingleShot(true);
    _searchTimer->setInterval(searchDelayMs);
    connect(_searchTimer, &QTimer::timeout, this, [this] { TaskStarter::start(this, load()); });
}

PosEntitySearchController::~PosEntitySearchController() = default;

void PosEntitySearchController::setSearchText(const QString &text)
{
    if (text == _searchText)
        return;
    _searchText = text;
    _searchTimer->start();
    Q_EMIT changed();
}

bool PosEntitySearchController::searchPending() const
{
    return _searchTimer->isActive();
}

void PosEntitySearchController::runSearchNow()
{
    _searchTimer->stop();
    TaskStarter::start(this, load());
}

void PosEntitySearchController::clearSearch()
{
    _searchTimer->stop();
    _searchText.clear();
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
    const std::optional<QString> reply = co_await PosBvEntityService::searchEntities(session, query, abort);
    if (_usable(reply))
        co_return maps(*reply);
    co_return co_await PosCustomerService::searchEntities(session, query, _entityMaps, std::move(abort));
}

QCoro::Task<RowList> PosEntitySearchController::_detailRows(GlobalData session, QString code)
{
    const std::optional<QString> reply = co_await PosBvEntityService::readEntityDetail(session, code);
    if (_usable(reply))
        co_return maps(*reply);
    co_return co_await PosCustomerService::readEntityDetail(session, code, _entityMaps);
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
    const std::optional<QString> reply = co_await PosBvEntityService::readLookup(name, _session, query, state);
    if (!reply)
        co_return RowList();
    co_return maps(*reply, false);
}

QCoro::Task<RowList> PosEntitySearchController::execute(QString actionName, QString query, Row fields)
{
    const std::optional<QString> reply = co_await PosBvEntityService::execute(actionName, _session, query, fields);
    if (!_usable(reply))
        throw PosEntityActionError(_noAnswerText());
    RowList rows = maps(*reply, false);
    try {
        BrevantService::_checkErrors(rows);
    } catch (const BrevantException &error) {
        throw PosEntityActionError(BrevantErrorText::forDisplay(error));
    }
    co_return rows;
}

QCoro::Task<> PosEntitySearchController::save(Row fields, QStringList cleared)
{
    const QString failed = PosText::current().ui(QStringLiteral("entitySaveFailed"));
    QPointer<PosEntitySearchController> self(this);
    const std::optional<QString> reply = co_await PosBvEntityService::saveEntityValues(_editingNew, _session, fields,
                                                                                       cleared);
    if (!_usable(reply))
        throw PosEntityActionError(failed);
    // Saved only when the reply reads and none of its rows carries an error.
    RowList rows;
    try {
        rows = maps(*reply, false);
    } catch (const std::exception &) {
        throw PosEntityActionError(failed);
    }
    try {
        BrevantService::_checkErrors(rows);
    } catch (const BrevantException &error) {
        throw PosEntityActionError(failed + u' ' + BrevantErrorText::forDisplay(error));
    }
    if (!self)
        co_return;
    closeRecord();
    TaskStarter::start(this, load());
}

bool PosEntitySearchController::isSoapFault(const std::optional<QString> &reply)
{
    if (!reply)
        return true;
    return PosReplyJudge::judge(*reply).faulted();
}

RowList PosEntitySearchController::maps(const QString &reply, bool entity)
{
    return PosReplyReader::read(reply, _mapsReading(entity)).rows;
}
