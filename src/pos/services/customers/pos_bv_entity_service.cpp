/*
 * Sends back-office actions in a SOAP envelope and turns each reply into rows or an exception. The
 * public operations fill in a Call; _rows maps the action name, builds the envelope, posts it and
 * hands the reply text to _judged, which checks it before any rows are returned. The same field
 * filter serves the envelope and savedValues, so the values listed as sent follow the same rules
 * as those written. The class keeps no state between calls: session and Call travel by value into
 * the coroutine.
 */
#include "pos/services/customers/pos_bv_entity_service.h"

#include "models/entity_record_schema.h"
#include "pos/models/global_data.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_reply_judge.h"
#include "pos/services/transport/pos_reply_reader.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/transport/shared_functions.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/xml_request_writer.h"
#include "support/brevant_config.h"
#include "support/format_exception.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <array>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(_bvEntity, "brevant.pos.entity")

const QString _legacyPrefix = QStringLiteral("Soap_Bv.");

using Mapping = std::pair<const char16_t *, const char16_t *>;
// The keys carry no "Soap_Bv." prefix because _bvAction removes it before looking here.
// Ver_Moradas and Ver_Maps lead to the same action, so the table cannot be read backwards.
constexpr std::array<Mapping, 22> _legacyActions{{
    {u"Ver_Entidades", u"Entity.Query"},
    {u"Ver_Entidade_Completa_a_0", u"Entity.Read"},
    {u"Criar_Entidade", u"Entity.Create"},
    {u"Alterar_Entidade", u"Entity.Update"},
    {u"Ver_Ivas_Empresa", u"Lookup.Vat"},
    {u"Ver_Prazos_Pagamento", u"Lookup.PaymentTerm"},
    {u"Ver_Paises", u"Lookup.Country"},
    {u"Ver_Actividades", u"Lookup.Activity"},
    {u"Ver_Estados", u"Lookup.State"},
    {u"Ver_Municipios", u"Lookup.City"},
    {u"Ver_Tipos_Contacto", u"Lookup.ContactType"},
    {u"Ver_Tipos_Entidade", u"Lookup.EntityType"},
    {u"Ver_Tipos_Preco", u"Lookup.PriceType"},
    {u"Ver_Marcas", u"Lookup.Brand"},
    {u"Ver_Modelos", u"Lookup.Model"},
    {u"Ver_Variaveis_Disponiveis", u"Lookup.Variable"},
    {u"Ver_Vendedores", u"Lookup.Seller"},
    {u"Ver_Armazens", u"Lookup.Warehouse"},
    {u"Ver_Contactos", u"Entity.Contact.Query"},
    {u"Ver_Moradas", u"Entity.Address.Query"},
    {u"Ver_Ficheiros", u"Entity.File.Query"},
    {u"Ver_Maps", u"Entity.Address.Query"},
}};

// These values keep the prefix, since _rows still passes them through _bvAction: ReadCountry
// becomes Soap_Bv.Ver_Paises here and Lookup.Country there.
constexpr std::array<Mapping, 4> _lookupNames{{
    {u"ReadCountry", u"Soap_Bv.Ver_Paises"},
    {u"ReadActivity", u"Soap_Bv.Ver_Actividades"},
    {u"ReadState", u"Soap_Bv.Ver_Estados"},
    {u"ReadCity", u"Soap_Bv.Ver_Municipios"},
}};

constexpr int _deepestCarried = 3;

// Each Empresa or Table element with children gives a row of their whole
// texts, trimmed; for entities only rows with a code count.
PosReplyReader::Reading _mapsReading(bool entity)
{
    PosReplyReader::Reading reading = PosReplyReader::asWritten();
    reading.row = [entity](const PosReplyReader::Element &element) -> std::optional<Row> {
        if ((element.name != u"Empresa" && element.name != u"Table") || element.fields.empty())
            return std::nullopt;
        Row row = PosReplyReader::trimmedRow(element);
        // A Table holding only a name, for example, is dropped by entityRows but kept by
        // valueRows.
        if (entity && row.firstPresent({u"Entidade", u"Codigo", u"Entity"}).isEmpty())
            return std::nullopt;
        return row;
    };
    reading.carries = [](QStringView, QStringView trimmed) { return trimmed.startsWith(u'<'); };
    reading.carried = PosReplyReader::Carried::whenNoRows;
    reading.deepest = _deepestCarried;
    reading.failure = PosReplyReader::Failure::replyThrows;
    return reading;
}

// The comparison is exact, case included. A name not in the table comes back unchanged, which lets
// callers pass an action that is already in its final form, such as Entity.Query.
template<std::size_t N> QString _mapped(const QString &name, const std::array<Mapping, N> &table)
{
    for (const auto &[from, to] : table) {
        if (name == QStringView(from))
            return QString::fromUtf16(to);
    }
    return name;
}

} // namespace

QString PosBvEntityService::_bvAction(const QString &name)
{
    // Trimming comes first so that a leading space cannot hide the prefix: " Soap_Bv.Ver_Paises"
    // becomes Ver_Paises and then Lookup.Country.
    QString action = name.trimmed();
    if (action.startsWith(_legacyPrefix))
        action.remove(0, _legacyPrefix.size());
    return _mapped(action, _legacyActions);
}

Row PosBvEntityService::_usableFields(const Row &fields, const QStringList &cleared)
{
    static const QRegularExpression key(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    Row usable;
    for (const auto &[name, value] : fields) {
        const QString trimmed = value.trimmed();
        // With `cleared` holding only Telefone, a Telefone of two spaces is kept as an empty text,
        // while an equally blank Fax is dropped. Names in `cleared` must match exactly, case
        // included.
        if ((!trimmed.isEmpty() || cleared.contains(name)) && key.match(name).hasMatch())
            usable.append(name, trimmed);
    }
    return usable;
}

QString PosBvEntityService::_envelope(const QString &sessionId, const QString &comId, const QString &action,
                                      const QString &query, const std::optional<Row> &fields,
                                      const QStringList &cleared)
{
    XmlRequestWriter body;
    body.element(u"Session", sessionId)
        .start(u"job")
        .start(u"xml", {{u"xmlns", u""}, {u"ComId", comId}})
        .element(u"Action", action)
        .element(u"Version", u"1.0")
        .element(u"Query", query.trimmed())
        .element(u"Page", u"0");
    // An absent Row leaves the element out, whereas a present but empty Row still writes an empty
    // EntidadeFicha. saveEntityValues depends on the second case and execute on the first.
    if (fields) {
        body.start(u"EntidadeFicha");
        for (const auto &[name, value] : _usableFields(*fields, cleared))
            body.element(name, value);
        body.end();
    }
    // The two calls close xml and then job; Session was written whole before job, so it stays
    // beside it rather than inside.
    body.end().end();
    return XmlRequestWriter::soapEnvelopeText(u"BV", BrevantConfig::serviceNamespace(), body,
                                              {.declaration = true, .schemaNamespaces = true});
}

RowList PosBvEntityService::entityRows(const QString &reply)
{
    return PosReplyReader::read(reply, _mapsReading(true)).rows;
}

RowList PosBvEntityService::valueRows(const QString &reply)
{
    return PosReplyReader::read(reply, _mapsReading(false)).rows;
}

RowList PosBvEntityService::_judged(const QString &reply, RowRule rows, bool write)
{
    using Kind = PosRequestError::Kind;
    const PosReplyVerdict verdict = PosReplyJudge::judge(reply);
    // This check comes first because the verdict's fault and failure answers are only consulted
    // for a reply that could be read and is not a web page.
    if (!verdict.readable() || PosReplyReader::isPage(reply))
        throw PosRequestError::unreadable();
    if (verdict.faulted())
        throw PosRequestError(Kind::fault, QStringLiteral("O servidor devolveu um erro SOAP."), verdict.detail());
    RowList read;
    try {
        // The rule belongs to the caller and may throw its own exception types; turning each
        // std::exception into the unreadable error leaves callers with one type to handle.
        read = rows(reply);
    } catch (const std::exception &) {
        throw PosRequestError::unreadable();
    }
    // This runs before the general failure check below, so when a row carries Erro its words
    // become the detail even if the verdict reports a failure as well.
    if (write) {
        // A write answers with a row; one that carries Erro was refused.
        try {
            BrevantService::_checkErrors(read);
        } catch (const BrevantException &error) {
            throw PosRequestError(Kind::refused, QStringLiteral("O servidor recusou a operação."),
                                  BrevantErrorText::forDisplay(error));
        }
    }
    // Reads and writes both pass this check, so rows that parsed well are still withheld when the
    // verdict reports a failure.
    if (verdict.failed())
        throw PosRequestError(Kind::refused, QStringLiteral("O servidor recusou a operação."), verdict.detail());
    return read;
}

QCoro::Task<RowList> PosBvEntityService::_rows(GlobalData session, Call call)
{
    const QString envelope = _envelope(session.sessao(), PosService::newComId(session), _bvAction(call.name),
                                       call.query, call.fields, call.cleared);
    // A null text, unlike an empty one, is the writer's sign that it refused a name. Stopping here
    // means nothing has been posted yet.
    if (envelope.isNull()) {
        qCWarning(_bvEntity) << "refused a request with an invalid element name";
        throw FormatException(QStringLiteral("INVALID_REQUEST"));
    }
    // The two flags act at different points: `readOnly` chooses how the request is posted, and
    // `write` chooses how strictly the reply is judged. The operations here set one or the other,
    // so a new one has to decide on both.
    const SharedFunctions::Exchange done = co_await SharedFunctions::exchange(
        BrevantConfig::serviceNamespace() + QStringLiteral("BV"), envelope, PosService::_apiOverride(session),
        SharedFunctions::defaultTimeout, std::move(call.abort),
        call.readOnly ? HttpClient::PostKind::read : HttpClient::PostKind::write);
    // A reply of nothing but white space is treated like no reply at all and never reaches the
    // judge.
    if (!done.reply || done.reply->trimmed().isEmpty())
        throw PosRequestError::noReplyFor(done);
    co_return _judged(*done.reply, call.rows, call.write);
}

QCoro::Task<RowList> PosBvEntityService::searchEntities(GlobalData session, QString text,
                                                        std::shared_ptr<RequestAbort> abort)
{
    // This is a plain function that returns the task of _rows. The arguments are moved into that
    // coroutine's own parameters, so they outlive this call while the request is under way.
    return _rows(std::move(session),
                 {.name = QStringLiteral("Soap_Bv.Ver_Entidades"),
                  .query = std::move(text),
                  .rows = entityRows,
                  .readOnly = true,
                  .abort = std::move(abort)});
}

QCoro::Task<RowList> PosBvEntityService::readEntityDetail(GlobalData session, QString entityCode)
{
    return _rows(std::move(session),
                 {.name = QStringLiteral("Soap_Bv.Ver_Entidade_Completa_a_0"),
                  .query = std::move(entityCode),
                  .rows = entityRows,
                  .readOnly = true});
}

QCoro::Task<RowList> PosBvEntityService::readLookup(QString lookupName, GlobalData session, QString query,
                                                    std::optional<QString> state, RowRule rows)
{
    const QString name = _mapped(lookupName.trimmed(), _lookupNames);
    QString text = query;
    // The test uses the mapped name, so ReadCity and Soap_Bv.Ver_Municipios both match. Query " 12
    // " with state "SP" gives "12|SP"; for other lists the state is ignored and the query goes on
    // as given.
    if (state && name == u"Soap_Bv.Ver_Municipios")
        text = query.trimmed() + u'|' + state->trimmed();
    return _rows(std::move(session), {.name = name, .query = text, .rows = rows, .readOnly = true});
}

Row PosBvEntityService::_savedFields(bool isNew, const Row &fields, const QStringList &cleared)
{
    return _usableFields(fields, isNew ? QStringList() : cleared);
}

QCoro::Task<RowList> PosBvEntityService::saveEntityValues(bool isNew, GlobalData session, Row fields,
                                                          QStringList cleared)
{
    // The choice goes by presence: Codigo is read only when the fields hold no Entidade. It looks
    // at the unfiltered fields, so the query does not depend on what _savedFields keeps.
    const QString code = fields.contains(u"Entidade") ? fields.value(u"Entidade") : fields.value(u"Codigo");
    const QString name = isNew ? QStringLiteral("Soap_Bv.Criar_Entidade") : QStringLiteral("Soap_Bv.Alterar_Entidade");
    // The EntidadeFicha as savedValues describes it; its emptied fields
    // travel blank.
    Row saved = _savedFields(isNew, fields, cleared);
    // `cleared` goes along with the filtered fields because _envelope filters them again and would
    // otherwise drop the emptied ones. It may be moved here only because _savedFields has already
    // read it.
    return _rows(std::move(session), {.name = name,
                                      .query = isNew ? QString() : code.trimmed(),
                                      .fields = std::move(saved),
                                      .cleared = isNew ? QStringList() : std::move(cleared),
                                      .write = true});
}

WriteOutcomes::Sent PosBvEntityService::savedValues(bool isNew, const Row &fields, const QStringList &cleared)
{
    const Row saved = _savedFields(isNew, fields, cleared);
    WriteOutcomes::Sent sent;
    for (const auto &[name, value] : saved) {
        const QString key = EntityRecordSchema::keyOf(name);
        // A twin that travels beside its key holds the same text: one value.
        if (key != name && saved.contains(key) && saved.value(key) == value)
            continue;
        // A twin sent alone, or with a text that differs from its key's, is not skipped above; its
        // value is added under the read names of the key.
        sent.add(EntityRecordSchema::readNames(key), value);
    }
    return sent;
}

QCoro::Task<RowList> PosBvEntityService::execute(QString actionName, GlobalData session, QString query, Row fields)
{
    std::optional<Row> extra;
    // The filter serves only as a test here: the original fields are passed on and _envelope
    // filters them itself. If none is usable, `extra` stays empty and no EntidadeFicha is written.
    if (!_usableFields(fields).isEmpty())
        extra = std::move(fields);
    return _rows(std::move(session),
                 {.name = std::move(actionName), .query = std::move(query), .fields = std::move(extra), .write = true});
}
