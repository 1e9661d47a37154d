#include "pos/services/customers/pos_bv_entity_service.h"

#include "pos/models/global_data.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/transport/shared_functions.h"
#include "services/client/xml_request_writer.h"
#include "support/brevant_config.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <array>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(_bvEntity, "brevant.pos.entity")

const QString _legacyPrefix = QStringLiteral("Soap_Bv.");

using Mapping = std::pair<const char16_t *, const char16_t *>;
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

constexpr std::array<Mapping, 4> _lookupNames{{
    {u"ReadCountry", u"Soap_Bv.Ver_Paises"},
    {u"ReadActivity", u"Soap_Bv.Ver_Actividades"},
    {u"ReadState", u"Soap_Bv.Ver_Estados"},
    {u"ReadCity", u"Soap_Bv.Ver_Municipios"},
}};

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
    if (fields) {
        body.start(u"EntidadeFicha");
        for (const auto &[name, value] : _usableFields(*fields, cleared))
            body.element(name, value);
        body.end();
    }
    body.end().end();
    return XmlRequestWriter::soapEnvelopeText(u"BV", BrevantConfig::serviceNamespace(), body,
                                              {.declaration = true, .schemaNamespaces = true});
}

QCoro::Task<std::optional<QString>> PosBvEntityService::_request(QString name, GlobalData session, QString query,
                                                                 std::optional<Row> fields, QStringList cleared,
                                                                 std::shared_ptr<RequestAbort> abort)
{
    const QString envelope = _envelope(session.sessao(), PosService::newComId(session), _bvAction(name), query, fields,
                                       cleared);
    if (envelope.isNull()) {
        qCWarning(_bvEntity) << "refused a request with an invalid element name";
        co_return std::nullopt;
    }
    std::optional<QString> reply = co_await SharedFunctions::soapPost(
        BrevantConfig::serviceNamespace() + QStringLiteral("BV"), envelope, PosService::_apiOverride(session),
        SharedFunctions::defaultTimeout, std::move(abort));
    co_return reply;
}

QCoro::Task<std::optional<QString>> PosBvEntityService::searchEntities(GlobalData session, QString text,
                                                                       std::shared_ptr<RequestAbort> abort)
{
    return _request(QStringLiteral("Soap_Bv.Ver_Entidades"), std::move(session), std::move(text), std::nullopt, {},
                    std::move(abort));
}

QCoro::Task<std::optional<QString>> PosBvEntityService::readEntityDetail(GlobalData session, QString entityCode)
{
    return _request(QStringLiteral("Soap_Bv.Ver_Entidade_Completa_a_0"), std::move(session), std::move(entityCode));
}

QCoro::Task<std::optional<QString>> PosBvEntityService::readLookup(QString lookupName, GlobalData session,
                                                                   QString query, std::optional<QString> state)
{
    const QString name = _mapped(lookupName.trimmed(), _lookupNames);
    QString text = query;
    if (state && name == u"Soap_Bv.Ver_Municipios")
        text = query.trimmed() + u'|' + state->trimmed();
    return _request(name, std::move(session), text);
}

QCoro::Task<std::optional<QString>> PosBvEntityService::saveEntityValues(bool isNew, GlobalData session, Row fields,
                                                                         QStringList cleared)
{
    const QString code = fields.contains(u"Entidade") ? fields.value(u"Entidade") : fields.value(u"Codigo");
    const QString name = isNew ? QStringLiteral("Soap_Bv.Criar_Entidade") : QStringLiteral("Soap_Bv.Alterar_Entidade");
    // A new record has nothing to clear.
    return _request(name, std::move(session), isNew ? QString() : code.trimmed(), std::move(fields),
                    isNew ? QStringList() : std::move(cleared));
}

QCoro::Task<std::optional<QString>> PosBvEntityService::execute(QString actionName, GlobalData session, QString query,
                                                                Row fields)
{
    std::optional<Row> extra;
    if (!_usableFields(fields).isEmpty())
        extra = std::move(fields);
    return _request(std::move(actionName), std::move(session), std::move(query), std::move(extra));
}
