#include "services/entities/entity_service.h"

#include "models/entity_record_schema.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/entity_session_search.h"
#include "services/entities/entity_display_values.h"

#include <algorithm>
#include <functional>

// The requests: a query (value lists, reads) or an execute (writes,
// searches) of the service's client and session, taken by value so that the
// service may go while they wait.
class EntityServiceCalls {
public:
    static QCoro::Task<RowList> query(EntityService service, QString action, QString search)
    {
        const std::shared_ptr<BrevantService> client = _client(service);
        RowList rows = co_await client->query(service._session, std::move(action), 0, std::move(search));
        co_return rows;
    }

    // `readOnly`: the action changes nothing (a search).
    static QCoro::Task<RowList> execute(EntityService service, QString action, QString query, Row fields,
                                        bool readOnly = false)
    {
        const std::shared_ptr<BrevantService> client = _client(service);
        BrevantExecuteOptions options;
        options.fields = std::move(fields);
        options.query = std::move(query);
        options.readOnly = readOnly;
        RowList rows = co_await client->execute(service._session, std::move(action), std::move(options));
        co_return rows;
    }

    static QCoro::Task<> save(EntityService service, Row values, bool isNew)
    {
        const std::shared_ptr<BrevantService> client = _client(service);
        co_await client->saveEntity(service._session, std::move(values), isNew);
    }

private:
    static std::shared_ptr<BrevantService> _client(const EntityService &service)
    {
        if (!service._client)
            throw BrevantException(QStringLiteral("O servidor não respondeu."), BrevantException::serviceError);
        return service._client;
    }
};

namespace {

using Calls = EntityServiceCalls;
using Reread = WriteOutcomes::Reread;
using Expected = WriteOutcomes::Expected;
using Sent = WriteOutcomes::Sent;

struct ListSource {
    EntityList list;
    const char16_t *action;
    QStringList codeKeys;
    QStringList descriptionKeys;
};

// The lists an editor opens with, read one after another.
const QList<ListSource> &_listSources()
{
    static const QList<ListSource> sources{
        {EntityList::countries,
         u"Lookup.Country",
         {"Pais", "PAIS", "Country", "Codigo", "Code"},
         LookupValues::plainDescriptionKeys()},
        {EntityList::activities,
         u"Lookup.Activity",
         {"Actividade", "Atividade", "Activity", "Codigo", "Code"},
         LookupValues::plainDescriptionKeys()},
        {EntityList::entityTypes,
         u"Lookup.EntityType",
         {"Tipo_Entidade", "Tipo", "Codigo", "Code"},
         LookupValues::plainDescriptionKeys()},
        {EntityList::priceTypes,
         u"Lookup.PriceType",
         {"Tipo_Preco", "Codigo", "Code"},
         LookupValues::plainDescriptionKeys()},
        {EntityList::paymentTerms,
         u"Lookup.PaymentTerm",
         {"Prazo_Pagamento", "Codigo", "Code"},
         LookupValues::plainDescriptionKeys()},
        {EntityList::vatCodes,
         u"Lookup.Vat",
         {"Codigo_Iva_Empresa", "Codigo", "Code"},
         {"Descricao", "Descricao_IVA", "Description", "Iva", "Taxa", "Taxa_IVA"}},
        {EntityList::zones, u"Lookup.EntityZone", {"Zona", "Codigo"}, {"Descricao", "Nome"}},
    };
    return sources;
}

const QStringList _sellerCodes{"Utilizador", "User", "Codigo", "Code"};
const QStringList _brandCodes{"Marca", "Codigo", "Code"};
const QStringList _brandDescriptions{"Descricao", "Marca", "Nome"};
const QStringList _modelCodes{"Codigo_MM", "Codigo", "Code"};
const QStringList _modelDescriptions{"Modelo", "Descricao", "Description"};
const QStringList _variableCodes{"Variavel", "Variável", "Codigo", "Code"};

// The word each kind's actions carry: "Entity.<kind>.Query" ...
QString _kind(EntitySubRecord kind)
{
    switch (kind) {
    case EntitySubRecord::contact:
        return QStringLiteral("Contact");
    case EntitySubRecord::address:
        return QStringLiteral("Address");
    case EntitySubRecord::brandModel:
        return QStringLiteral("BrandModel");
    case EntitySubRecord::related:
        return QStringLiteral("Related");
    case EntitySubRecord::variable:
        return QStringLiteral("Variable");
    case EntitySubRecord::file:
        return QStringLiteral("File");
    case EntitySubRecord::access:
        return QStringLiteral("Access");
    case EntitySubRecord::price:
        return QStringLiteral("Price");
    }
    return QString();
}

QString _writeWord(EntityWrite write)
{
    switch (write) {
    case EntityWrite::create:
        return QStringLiteral("Create");
    case EntityWrite::update:
        return QStringLiteral("Update");
    case EntityWrite::remove:
        return QStringLiteral("Delete");
    }
    return QString();
}

// How a sub-record's rows give back what a dialog sends: its key, then
// each field a write sends under the names the rows may give it. Fields the
// server keeps (the entity, stamps, passwords) are not looked for.
struct _SubRecordShape {
    QStringList key;
    QList<std::pair<QString, QStringList>> fields;
};

const _SubRecordShape &_shape(EntitySubRecord kind)
{
    static const _SubRecordShape contact{
        {"Contacto", "Numero_Contacto", "Codigo_Contacto", "Codigo"},
        {{"Nome", {"Nome", "Nome_Contacto"}}, {"Observacoes", {"Observacoes", "Nota"}}}};
    static const _SubRecordShape address{{"Codigo_Morada"},
                                         {{"Morada", {"Morada", "Morada1"}},
                                          {"Numero", {"Numero", "N"}},
                                          {"Morada2", {"Morada2"}},
                                          {"Localidade", {"Localidade"}},
                                          {"Pais", {"Pais"}},
                                          {"Estado", {"Estado"}},
                                          {"Municipio", {"Municipio"}},
                                          {"Codigo_Postal", {"Codigo_Postal", "CP"}},
                                          {"Descricao_Postal", {"Descricao_Postal"}},
                                          {"Vendedor", {"Vendedor"}}}};
    static const _SubRecordShape brandModel{{"Codigo_MM", "Codigo"},
                                            {{"Codigo_MM", {"Codigo_MM", "Codigo"}}, {"Observacoes", {"Observacoes"}}}};
    static const _SubRecordShape related{
        {"Entidade_Relacionado", "Relacionado", "Entidade_Relacionada"},
        {{"Relacionado", {"Entidade_Relacionado", "Relacionado", "Entidade_Relacionada"}},
         {"Observacoes", {"Observacoes"}}}};
    static const _SubRecordShape variable{{"Variavel", "Variável"},
                                          {{"Variavel", {"Variavel", "Variável"}}, {"Valor", {"Valor"}}}};
    static const _SubRecordShape file{{"Ficheiro"}, {{"Nome_Ficheiro", {"Nome_Ficheiro"}}}};
    static const _SubRecordShape access{{"User", "Utilizador"},
                                        {{"User", {"User", "Utilizador"}}, {"Nivel", {"Nivel"}}, {"Activo", {"Activo"}}}};
    // A price is the article's in a range of quantities.
    static const _SubRecordShape price{{"Referencia", "Referência", "Inicio", "Fim"},
                                       {{"Referencia", {"Referencia", "Referência"}},
                                        {"Inicio", {"Inicio"}},
                                        {"Fim", {"Fim"}},
                                        {"Valor", {"Valor", "Preco", "Preço"}},
                                        {"Desconto", {"Desconto"}}}};
    switch (kind) {
    case EntitySubRecord::contact:
        return contact;
    case EntitySubRecord::address:
        return address;
    case EntitySubRecord::brandModel:
        return brandModel;
    case EntitySubRecord::related:
        return related;
    case EntitySubRecord::variable:
        return variable;
    case EntitySubRecord::file:
        return file;
    case EntitySubRecord::access:
        return access;
    case EntitySubRecord::price:
        break;
    }
    return price;
}

bool _sameFlagOrValue(const QString &held, const QString &sent)
{
    const auto flag = [](const QString &text) -> std::optional<bool> {
        const QString lower = text.trimmed().toLower();
        if (lower == u"1" || lower == u"true" || lower == u"sim")
            return true;
        if (lower == u"0" || lower == u"false" || lower == u"não" || lower == u"nao")
            return false;
        return std::nullopt;
    };
    const std::optional<bool> a = flag(held), b = flag(sent);
    return a && b ? *a == *b : WriteOutcomes::sameValue(held, sent);
}

// A price's key is its reference and range; every other kind's, the first
// of its key names the row gives.
WriteOutcomes::RowKey _keyOf(EntitySubRecord kind)
{
    const QStringList names = _shape(kind).key;
    if (kind == EntitySubRecord::price) {
        return [](const Row &row) {
            const QString reference = row.firstNonBlank({u"Referencia", u"Referência"}).trimmed();
            if (reference.isEmpty())
                return QString();
            return reference + u'|' + row.value(u"Inicio").trimmed() + u'|' + row.value(u"Fim").trimmed();
        };
    }
    return [names](const Row &row) { return row.firstNonBlank(names).trimmed(); };
}

Sent _sentOf(EntitySubRecord kind, const Row &values)
{
    Sent sent;
    for (const auto &[name, readNames] : _shape(kind).fields) {
        if (values.contains(name))
            sent.add(readNames, values.value(name).trimmed(), _sameFlagOrValue);
    }
    return sent;
}

// How a dialog's write shows in its rows read again. An update that changes
// a key (a brand and model, a related entity) sends the one it opened as
// "Original_…".
Expected _expected(EntitySubRecord kind, EntityWrite write, const Row &values)
{
    const WriteOutcomes::RowKey key = _keyOf(kind);
    switch (write) {
    case EntityWrite::create:
        return Expected::added(key, _sentOf(kind, values));
    case EntityWrite::remove:
        return Expected::removed(key, key(values));
    case EntityWrite::update:
        break;
    }
    Row opened = values;
    for (const auto &[name, value] : values) {
        if (name.startsWith(u"Original_"))
            opened.insert(name.mid(9), value);
    }
    const QString id = key(opened);
    if (id != key(values)) // a new key: the row stands under it now
        return Expected::added(key, _sentOf(kind, values));
    return Expected::changed(key, id, _sentOf(kind, values));
}

// A contact method has no key of its own: it is known by its values.
Expected _contactMethodExpected(EntityWrite write, const Row &values)
{
    Sent sent;
    for (const char16_t *name : {u"Tipo_Contacto", u"Numero", u"Extensao"}) {
        const QString key = QString::fromUtf16(name);
        sent.add(key, values.value(key).trimmed());
    }
    return write == EntityWrite::remove ? Expected::removedHolding(sent) : Expected::addedUnkeyed(sent);
}

QString _queryAction(EntitySubRecord kind)
{
    return QStringLiteral("Entity.%1.Query").arg(_kind(kind));
}

bool _confirmed(const RowList &rows)
{
    return std::any_of(rows.cbegin(), rows.cend(), [](const Row &row) { return row.value(u"Confirmado") == u"1"; });
}

QCoro::Task<Reread> _rereadRows(std::function<QCoro::Task<RowList>()> reread, RowList before, Expected expected)
{
    const RowList after = co_await reread();
    co_return expected.in(before, after);
}

// A write from a dialog, settled: see EntityService::writeSubRecord.
QCoro::Task<QString> _settledWrite(std::function<QCoro::Task<>()> write, std::function<QCoro::Task<RowList>()> reread,
                                   RowList before, Expected expected)
{
    std::exception_ptr failure;
    try {
        co_await write();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return QString();
    const auto readBack = [reread, before, expected] { return _rereadRows(reread, before, expected); };
    const WriteOutcomes::Settlement settlement =
        co_await WriteOutcomes::settle(failure, BrevantErrorText::forDisplay(failure), {}, readBack);
    if (settlement.done())
        co_return settlement.text;
    if (settlement.outcome != WriteOutcome::unknown)
        std::rethrow_exception(failure);
    // Already in the interface language: shown as it is.
    throw BrevantException(settlement.text, BrevantException::serviceError, true);
}

QCoro::Task<> _writeSubRecord(EntityService service, EntitySubRecord kind, QString action, QString entityCode,
                              Row values)
{
    const RowList rows = co_await Calls::execute(service, action, entityCode, values);
    if (EntityService::needsConfirmation(kind) && !_confirmed(rows))
        throw BrevantException(
            QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir."),
            BrevantException::unconfirmed);
}

QCoro::Task<> _writeContactMethod(EntityService service, QString action, QString entityCode, Row values)
{
    const RowList rows = co_await Calls::execute(service, action, entityCode, values);
    if (!_confirmed(rows))
        throw BrevantException(QStringLiteral("O servidor não confirmou a forma de contacto."),
                               BrevantException::unconfirmed);
}

QCoro::Task<QList<LookupEntry>> _listOf(EntityService service, QString action, QString query, QStringList codeKeys,
                                        QStringList descriptionKeys)
{
    const RowList rows = co_await Calls::query(service, action, query);
    // The editor's lists say it as the back end writes it, in every language.
    co_return LookupValues::parse(rows, codeKeys, descriptionKeys, LookupValues::untranslatedNoDescription());
}

QCoro::Task<QList<LookupEntry>> _noList()
{
    co_return QList<LookupEntry>();
}

QCoro::Task<Row> _read(EntityService service, QString code)
{
    if (code.isEmpty())
        throw BrevantException(QStringLiteral("A lista não devolveu uma entidade válida."),
                               BrevantException::serviceError);
    const RowList rows = co_await Calls::query(service, QStringLiteral("Entity.Read"), code);
    const auto record = std::find_if(rows.cbegin(), rows.cend(), [&code](const Row &candidate) {
        return EntityDisplayValues::code(candidate) == code;
    });
    if (record == rows.cend())
        throw BrevantException(QStringLiteral("O servidor não confirmou a leitura da entidade."),
                               BrevantException::serviceError);
    co_return Row(*record);
}

QCoro::Task<Reread> _rereadCreated(EntityService service, Row sent, std::shared_ptr<Row> found)
{
    const QString taxNumber = sent.value(u"Contribuinte").trimmed();
    const QString name = sent.value(u"Nome").trimmed();
    const QString search = taxNumber.isEmpty() ? name : taxNumber;
    // Too short a search is answered empty without asking the server.
    if (!hasMinimumEntitySearch(search))
        co_return Reread::unclear;
    const RowList rows = co_await service.search(search);
    RowList matches;
    for (const Row &row : rows) {
        const QString held = EntityRecordSchema::heldValue(
                                 row, taxNumber.isEmpty() ? QStringLiteral("Nome") : QStringLiteral("Contribuinte"))
                                 .trimmed();
        const bool same = taxNumber.isEmpty() ? held.compare(name, Qt::CaseInsensitive) == 0 : held == taxNumber;
        if (same && !row.firstNonBlank({u"Codigo", u"Entidade"}).trimmed().isEmpty())
            matches.append(row);
    }
    // Two of the same name, or one that holds another name than the one
    // sent: which one is new cannot be told.
    Sent wanted;
    wanted.add(QStringLiteral("Nome"), name, [](const QString &held, const QString &typed) {
        return held.trimmed().compare(typed.trimmed(), Qt::CaseInsensitive) == 0;
    });
    if (!taxNumber.isEmpty())
        wanted.add(QStringLiteral("Contribuinte"), taxNumber);
    // The search's rows name their fields as the record schema reads them.
    RowList held;
    for (const Row &row : std::as_const(matches)) {
        Row named = row;
        for (const QString &key : {QStringLiteral("Nome"), QStringLiteral("Contribuinte")})
            named.insert(key, EntityRecordSchema::heldValue(row, key));
        held.append(named);
    }
    const auto byCode = [](const Row &row) { return row.firstNonBlank({u"Codigo", u"Entidade"}).trimmed(); };
    Row made;
    const Reread result = WriteOutcomes::added({}, held, byCode, wanted, &made);
    if (result == Reread::shown)
        *found = matches.at(held.indexOf(made));
    co_return result;
}

QCoro::Task<Reread> _rereadUpdated(EntityService service, QString code, Row sent, Row initial)
{
    const RowList rows = co_await Calls::query(service, QStringLiteral("Entity.Read"), code);
    const auto record = std::find_if(rows.begin(), rows.end(), [&code](const Row &row) {
        return row.firstNonBlank({u"Codigo", u"Entidade"}).trimmed() == code;
    });
    if (record == rows.end())
        co_return Reread::unclear;
    // The fields the save sent, as the record read gives them; a field
    // someone else changed meanwhile counts neither way.
    Row opened, stored;
    Sent wanted;
    for (const QString &key : EntityRecordSchema::officeKeys()) {
        if (!sent.contains(key))
            continue;
        const QString read = EntityRecordSchema::heldValue(*record, key);
        if (read.isEmpty() && !record->contains(key))
            continue; // not among what the read gives
        opened.insert(key, initial.value(key).trimmed());
        stored.insert(key, read.trimmed());
        wanted.add(key, sent.value(key).trimmed());
    }
    co_return WriteOutcomes::changed(opened, stored, wanted);
}

QCoro::Task<QStringList> _variableValues(EntityService service, QString variable)
{
    const RowList rows = co_await Calls::query(service, QStringLiteral("Lookup.EntityVariableValue"), variable);
    QStringList texts;
    for (const Row &row : rows) {
        const QString text = row.value(u"Descricao");
        if (!text.trimmed().isEmpty())
            texts << text;
    }
    co_return texts;
}

QCoro::Task<> _uploadFile(EntityService service, QString entityCode, Row fields)
{
    const RowList rows = co_await Calls::execute(service, QStringLiteral("Entity.File.Upload"), entityCode, fields);
    if (!_confirmed(rows))
        throw BrevantException(QStringLiteral("O servidor não confirmou o ficheiro. Atualize antes de repetir."),
                               BrevantException::unconfirmed);
}

} // namespace

EntityService::EntityService(std::shared_ptr<BrevantService> client, BrevantSession session)
    : _client(std::move(client)), _session(std::move(session))
{ }

QCoro::Task<Row> EntityService::read(QString code) const
{
    return _read(*this, std::move(code));
}

QCoro::Task<> EntityService::save(Row values, bool isNew) const
{
    return Calls::save(*this, std::move(values), isNew);
}

QCoro::Task<WriteOutcomes::Reread> EntityService::rereadCreated(Row sent, std::shared_ptr<Row> found) const
{
    return _rereadCreated(*this, std::move(sent), std::move(found));
}

QCoro::Task<WriteOutcomes::Reread> EntityService::rereadUpdated(QString code, Row sent, Row initial) const
{
    return _rereadUpdated(*this, std::move(code), std::move(sent), std::move(initial));
}

QCoro::Task<RowList> EntityService::search(QString text) const
{
    // A picker asks for at most 100 rows.
    return Calls::execute(*this, QStringLiteral("Entity.Query"), std::move(text),
                          Row{{QStringLiteral("Limite"), QStringLiteral("100")}}, true);
}

QCoro::Task<RowList> EntityService::articles(QString text) const
{
    return Calls::query(*this, QStringLiteral("Catalog.Query"), std::move(text));
}

const QList<EntityList> &EntityService::openingLists()
{
    static const QList<EntityList> lists = [] {
        QList<EntityList> order;
        for (const ListSource &source : _listSources())
            order << source.list;
        return order;
    }();
    return lists;
}

QCoro::Task<QList<LookupEntry>> EntityService::list(EntityList which) const
{
    for (const ListSource &source : _listSources()) {
        if (source.list == which)
            return _listOf(*this, QString::fromUtf16(source.action), QString(), source.codeKeys,
                           source.descriptionKeys);
    }
    return _noList();
}

QCoro::Task<QList<LookupEntry>> EntityService::states(QString country) const
{
    return _listOf(*this, QStringLiteral("Lookup.State"), std::move(country), LookupValues::stateCodeKeys(),
                   LookupValues::stateDescriptionKeys());
}

QCoro::Task<QList<LookupEntry>> EntityService::cities(QString country, QString state) const
{
    return _listOf(*this, QStringLiteral("Lookup.City"), country + u'|' + state, LookupValues::cityCodeKeys(),
                   LookupValues::cityDescriptionKeys());
}

QCoro::Task<QList<LookupEntry>> EntityService::sellers() const
{
    return _listOf(*this, QStringLiteral("Lookup.Seller"), QString(), _sellerCodes,
                   LookupValues::plainDescriptionKeys());
}

QCoro::Task<QList<LookupEntry>> EntityService::brands() const
{
    return _listOf(*this, QStringLiteral("Lookup.Brand"), QString(), _brandCodes, _brandDescriptions);
}

QCoro::Task<QList<LookupEntry>> EntityService::models(QString brand) const
{
    return _listOf(*this, QStringLiteral("Lookup.Model"), std::move(brand), _modelCodes, _modelDescriptions);
}

QCoro::Task<QList<LookupEntry>> EntityService::variables(QString entityCode) const
{
    return _listOf(*this, QStringLiteral("Lookup.Variable"), std::move(entityCode), _variableCodes,
                   LookupValues::plainDescriptionKeys());
}

QCoro::Task<QStringList> EntityService::variableValues(QString variable) const
{
    return _variableValues(*this, std::move(variable));
}

QCoro::Task<QList<LookupEntry>> EntityService::contactTypes() const
{
    return _listOf(*this, QStringLiteral("Lookup.EntityContactType"), QString(), {"Tipo_Contacto"}, {"Descricao"});
}

QCoro::Task<RowList> EntityService::subRecords(EntitySubRecord kind, QString entityCode) const
{
    return Calls::query(*this, _queryAction(kind), std::move(entityCode));
}

bool EntityService::needsConfirmation(EntitySubRecord kind)
{
    return kind != EntitySubRecord::contact && kind != EntitySubRecord::address;
}

QCoro::Task<QString> EntityService::writeSubRecord(EntitySubRecord kind, EntityWrite write, QString entityCode,
                                                   Row values, RowList before) const
{
    const EntityService service = *this;
    const QString action = QStringLiteral("Entity.%1.%2").arg(_kind(kind), _writeWord(write));
    const auto send = [service, kind, action, entityCode, values] {
        return _writeSubRecord(service, kind, action, entityCode, values);
    };
    const auto reread = [service, kind, entityCode] { return service.subRecords(kind, entityCode); };
    return _settledWrite(send, reread, std::move(before), _expected(kind, write, values));
}

QCoro::Task<RowList> EntityService::contactMethods(QString entityCode, QString contact) const
{
    return Calls::query(*this, QStringLiteral("Entity.ContactMethod.Query"), entityCode + u'|' + contact);
}

QCoro::Task<QString> EntityService::writeContactMethod(EntityWrite write, QString entityCode, QString contact,
                                                       Row values, RowList before) const
{
    const EntityService service = *this;
    const QString action = QStringLiteral("Entity.ContactMethod.") + _writeWord(write);
    const auto send = [service, action, entityCode, values] {
        return _writeContactMethod(service, action, entityCode, values);
    };
    const auto reread = [service, entityCode, contact] { return service.contactMethods(entityCode, contact); };
    return _settledWrite(send, reread, std::move(before), _contactMethodExpected(write, values));
}

QCoro::Task<> EntityService::uploadFile(QString entityCode, Row fields) const
{
    return _uploadFile(*this, std::move(entityCode), std::move(fields));
}

QCoro::Task<WriteOutcomes::Reread> EntityService::rereadFiles(QString entityCode, RowList before, Row fields) const
{
    const EntityService service = *this;
    const auto reread = [service, entityCode] { return service.subRecords(EntitySubRecord::file, entityCode); };
    const Sent sent = Sent()
                          .add({QStringLiteral("Nome_Ficheiro"), QStringLiteral("Ficheiro_Nome")},
                               fields.value(u"Nome_Ficheiro"))
                          .add({QStringLiteral("NOME"), QStringLiteral("Nome"), QStringLiteral("Descricao")},
                               fields.value(u"Descricao"));
    return _rereadRows(reread, std::move(before), Expected::added(_keyOf(EntitySubRecord::file), sent));
}
