#include "services/entities/entity_service.h"

#include "models/entity_record_schema.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/entity_session_search.h"
#include "services/entities/entity_display_values.h"

#include <QHash>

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

// The most entities a search gives.
constexpr qsizetype _searchLimit = 100;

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

// How a kind's rows are known and give back what a write sends: the names
// its key is read under, and the names a row may give a field that a write
// sends under another (the first one a row has is read).
struct RowShape {
    QStringList key;
    QHash<QString, QStringList> readNames;
    // Known by its stamp ("Data"), which the server writes anew with each
    // write: an update leaves no row under the stamp it sent.
    bool stamped = false;
};

const RowShape &_shape(EntitySubRecord kind)
{
    static const RowShape contact{{"Contacto", "Numero_Contacto", "Codigo_Contacto", "Codigo"},
                                  {{"Contacto", {"Contacto", "Numero_Contacto", "Codigo_Contacto", "Codigo"}},
                                   {"Nome", {"Nome", "Nome_Contacto"}},
                                   {"Observacoes", {"Observacoes", "Nota"}}}};
    static const RowShape address{
        {"Codigo_Morada"},
        {{"Morada", {"Morada", "Morada1"}}, {"Numero", {"Numero", "N"}}, {"Codigo_Postal", {"Codigo_Postal", "CP"}}}};
    static const RowShape brandModel{{"Codigo_MM", "Codigo"}, {{"Codigo_MM", {"Codigo_MM", "Codigo"}}}};
    static const RowShape related{{"Entidade_Relacionado", "Relacionado", "Entidade_Relacionada"},
                                  {{"Relacionado", {"Entidade_Relacionado", "Relacionado", "Entidade_Relacionada"}},
                                   {"Descricao", {"Descricao", "Nome"}}}};
    static const RowShape variable{{"Variavel", "Variável"}, {{"Variavel", {"Variavel", "Variável"}}}};
    static const RowShape file{
        {"Ficheiro"},
        {{"Nome_Ficheiro", {"Nome_Ficheiro", "Ficheiro_Nome"}}, {"Descricao", {"NOME", "Nome", "Descricao"}}}};
    static const RowShape access{{"User", "Utilizador"}, {{"User", {"User", "Utilizador"}}}};
    static const RowShape price{
        {"Data"}, {{"Referencia", {"Referencia", "Referência"}}, {"Valor", {"Valor", "Preco", "Preço"}}}, true};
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

// A contact method is known by its stamp too.
const RowShape &_contactMethodShape()
{
    static const RowShape methods{{"Data"}, {}, true};
    return methods;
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

// A brand and model row gives its brand with the model's description after
// it ("BOSCH : Série 6").
bool _sameBrand(const QString &held, const QString &sent)
{
    const qsizetype cut = held.indexOf(QStringLiteral(" : "));
    return WriteOutcomes::sameValue(cut < 0 ? held : held.left(cut), sent);
}

WriteOutcomes::Sent::Same _sameOf(const QString &name)
{
    if (name == u"Activo" || name == u"Privado")
        return _sameFlagOrValue;
    if (name == u"Marca")
        return _sameBrand;
    return {};
}

WriteOutcomes::RowKey _keyOf(const RowShape &shape)
{
    return [names = shape.key](const Row &row) { return row.firstNonBlank(names).trimmed(); };
}

// What a write sends: each field trimmed, blank ones left out, as the client
// sends them.
Row _fieldsSent(const Row &values)
{
    Row fields;
    for (const auto &[name, value] : values) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            fields.append(name, trimmed);
    }
    return fields;
}

// Every field a write sends, as its rows give it back. The stamp it sends
// names the row as it was read and "Original_…" the key an update moves it
// from: neither is a value the row holds after the write.
Sent _sentOf(const RowShape &shape, const Row &fields)
{
    Sent sent;
    for (const auto &[name, value] : fields) {
        if (name == u"Data" || name.startsWith(u"Original_"))
            continue;
        sent.add(shape.readNames.value(name, {name}), value, _sameOf(name));
    }
    return sent;
}

// How a write shows in its rows read again. An update judged against the
// rows as they were when it went; one that moves its row to another key
// (a new brand and model, a new stamp) is done only with the old row gone.
Expected _expected(const RowShape &shape, EntityWrite write, const Row &fields, const Row &opened)
{
    const WriteOutcomes::RowKey key = _keyOf(shape);
    switch (write) {
    case EntityWrite::create:
        return Expected::added(key, _sentOf(shape, fields));
    case EntityWrite::remove:
        return Expected::removed(key, key(fields));
    case EntityWrite::update:
        break;
    }
    const QString id = key(opened);
    if (shape.stamped || id != key(fields))
        return Expected::rekeyed(key, id, _sentOf(shape, fields));
    return Expected::changed(key, id, _sentOf(shape, fields));
}

// The rows of a list read for one owner: a row that does not name its
// owner is that owner's.
RowList _scoped(RowList rows, const Row &owner)
{
    for (Row &row : rows) {
        for (const auto &[name, value] : owner) {
            if (!row.contains(name))
                row.insert(name, value);
        }
    }
    return rows;
}

QCoro::Task<RowList> _subRecordRows(EntityService service, EntitySubRecord kind, QString entityCode)
{
    const RowList rows = co_await service.subRecords(kind, entityCode);
    co_return _scoped(rows, Row{{QStringLiteral("Entidade"), entityCode}});
}

QCoro::Task<RowList> _contactMethodRows(EntityService service, QString entityCode, QString contact)
{
    const RowList rows = co_await service.contactMethods(entityCode, contact);
    co_return _scoped(rows, Row{{QStringLiteral("Entidade"), entityCode}, {QStringLiteral("Contacto"), contact}});
}

QString _queryAction(EntitySubRecord kind)
{
    return QStringLiteral("Entity.%1.Query").arg(_kind(kind));
}

bool _confirmed(const RowList &rows)
{
    return std::any_of(rows.cbegin(), rows.cend(), [](const Row &row) { return row.value(u"Confirmado") == u"1"; });
}

// Without the rows as they were when the write went, nothing read after it
// can tell.
QCoro::Task<Reread> _rereadRows(std::function<QCoro::Task<RowList>()> reread, std::optional<RowList> before,
                                Expected expected)
{
    if (!before)
        co_return Reread::unclear;
    const RowList after = co_await reread();
    co_return expected.in(*before, after);
}

// A write from a dialog, settled: see EntityService::writeSubRecord.
// `readFirst`: the rows are read just before it goes (a removal needs no
// earlier rows: its row is gone or not).
QCoro::Task<QString> _settledWrite(std::function<QCoro::Task<>()> write, std::function<QCoro::Task<RowList>()> reread,
                                   bool readFirst, Expected expected)
{
    std::optional<RowList> before = RowList();
    if (readFirst) {
        try {
            before = co_await reread();
        } catch (...) {
            before.reset();
        }
    }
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
                              Row fields)
{
    const RowList rows = co_await Calls::execute(service, action, entityCode, fields);
    if (EntityService::needsConfirmation(kind) && !_confirmed(rows))
        throw BrevantException(
            QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir."),
            BrevantException::unconfirmed);
}

QCoro::Task<> _writeContactMethod(EntityService service, QString action, QString entityCode, Row fields)
{
    const RowList rows = co_await Calls::execute(service, action, entityCode, fields);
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

// The code of an entity row, of a search or a read.
QString _recordCode(const Row &row)
{
    return row.firstNonBlank({u"Codigo", u"Entidade"}).trimmed();
}

// What a save of the record sends, as BrevantService::saveEntity writes it:
// each field trimmed; a create leaves the blank ones out, an update sends
// them empty, so that a field the user emptied is emptied.
Row _recordFields(const Row &values, bool isNew)
{
    Row fields;
    for (const auto &[name, value] : values) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty() || !isNew)
            fields.append(name, trimmed);
    }
    return fields;
}

// Every field a save sends, each read back under the names a record may
// give it (a twin under its key too).
Sent _recordSent(const Row &fields)
{
    Sent sent;
    for (const auto &[name, value] : fields)
        sent.add(EntityRecordSchema::readNames(name), value, _sameOf(name));
    return sent;
}

// A create is looked for among the entities of its tax number, else of its
// name.
QString _createSearch(const Row &fields)
{
    const QString taxNumber = fields.value(u"Contribuinte");
    return taxNumber.isEmpty() ? fields.value(u"Nome") : taxNumber;
}

// The entities a create is looked for among, read as it goes; none when
// they cannot be read (too short a search is answered empty without asking).
QCoro::Task<std::optional<RowList>> _searchBefore(EntityService service, QString search)
{
    if (!hasMinimumEntitySearch(search))
        co_return std::nullopt;
    std::optional<RowList> rows;
    try {
        rows = co_await service.search(search);
    } catch (...) {
        rows.reset();
    }
    co_return rows;
}

// The whole record of an entity a search lists.
QCoro::Task<std::optional<Row>> _recordOf(EntityService service, Row listed)
{
    const QString code = _recordCode(listed);
    if (code.isEmpty())
        co_return std::nullopt;
    std::optional<Row> record;
    try {
        record = co_await _read(service, code);
    } catch (...) {
        record.reset();
    }
    co_return record;
}

QCoro::Task<WriteOutcomes::Created> _findCreated(EntityService service, QString search, std::optional<RowList> before,
                                                 Sent sent)
{
    if (!before)
        co_return WriteOutcomes::Created{};
    const RowList after = co_await service.search(search);
    // A list cut at its limit may leave the new one out.
    if (before->size() >= _searchLimit || after.size() >= _searchLimit)
        co_return WriteOutcomes::Created{};
    const WriteOutcomes::RecordReader read = [service](Row listed) { return _recordOf(service, std::move(listed)); };
    const WriteOutcomes::Created found = co_await WriteOutcomes::findCreated(*before, after, _recordCode, sent, read);
    co_return found;
}

QCoro::Task<Reread> _rereadUpdated(EntityService service, QString code, Row opened, Sent sent)
{
    const RowList rows = co_await Calls::query(service, QStringLiteral("Entity.Read"), code);
    std::optional<Row> record;
    for (const Row &row : rows) {
        if (_recordCode(row) == code)
            record = row;
    }
    co_return WriteOutcomes::changed(opened, record, sent);
}

QCoro::Task<WriteOutcomes::CreateSettlement> _save(EntityService service, Row values, bool isNew, Row opened,
                                                   std::function<void(const QString &)> announce)
{
    // The fields and what a re-read looks for, from one row.
    const Row fields = _recordFields(values, isNew);
    const Sent sent = _recordSent(fields);
    const QString search = isNew ? _createSearch(fields) : QString();
    std::optional<RowList> before;
    if (isNew)
        before = co_await _searchBefore(service, search);
    std::exception_ptr failure;
    try {
        co_await Calls::save(service, fields, isNew);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        WriteOutcomes::CreateSettlement confirmed;
        confirmed.outcome = WriteOutcome::confirmed;
        co_return confirmed;
    }
    const QString failureText = BrevantErrorText::forDisplay(failure);
    if (isNew) {
        const auto find = [service, search, before, sent] { return _findCreated(service, search, before, sent); };
        const WriteOutcomes::CreateSettlement settled =
            co_await WriteOutcomes::settleCreate(failure, failureText, announce, find);
        co_return settled;
    }
    const QString code = fields.value(u"Entidade", fields.value(u"Codigo"));
    const auto reread = [service, code, opened, sent] { return _rereadUpdated(service, code, opened, sent); };
    const WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(failure, failureText, announce, reread);
    co_return WriteOutcomes::CreateSettlement{settled, Row()};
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

QCoro::Task<WriteOutcomes::CreateSettlement> EntityService::save(Row values, bool isNew, Row opened,
                                                                 std::function<void(const QString &)> announce) const
{
    return _save(*this, std::move(values), isNew, std::move(opened), std::move(announce));
}

QCoro::Task<RowList> EntityService::search(QString text) const
{
    // A picker asks for at most 100 rows.
    return Calls::execute(*this, QStringLiteral("Entity.Query"), std::move(text),
                          Row{{QStringLiteral("Limite"), QString::number(_searchLimit)}}, true);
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
                                                   Row values, Row opened) const
{
    const EntityService service = *this;
    const QString action = QStringLiteral("Entity.%1.%2").arg(_kind(kind), _writeWord(write));
    // The request's fields and what a re-read looks for, from one row.
    const Row fields = _fieldsSent(values);
    const auto send = [service, kind, action, entityCode, fields] {
        return _writeSubRecord(service, kind, action, entityCode, fields);
    };
    const auto reread = [service, kind, entityCode] { return _subRecordRows(service, kind, entityCode); };
    return _settledWrite(send, reread, write != EntityWrite::remove, _expected(_shape(kind), write, fields, opened));
}

QCoro::Task<RowList> EntityService::contactMethods(QString entityCode, QString contact) const
{
    return Calls::query(*this, QStringLiteral("Entity.ContactMethod.Query"), entityCode + u'|' + contact);
}

QCoro::Task<QString> EntityService::writeContactMethod(EntityWrite write, QString entityCode, QString contact,
                                                       Row values, Row opened) const
{
    const EntityService service = *this;
    const QString action = QStringLiteral("Entity.ContactMethod.") + _writeWord(write);
    const Row fields = _fieldsSent(values);
    const auto send = [service, action, entityCode, fields] {
        return _writeContactMethod(service, action, entityCode, fields);
    };
    const auto reread = [service, entityCode, contact] { return _contactMethodRows(service, entityCode, contact); };
    return _settledWrite(send, reread, write != EntityWrite::remove,
                         _expected(_contactMethodShape(), write, fields, opened));
}

QCoro::Task<QString> EntityService::uploadFile(QString entityCode, Row fields) const
{
    const EntityService service = *this;
    const Row sent = _fieldsSent(fields);
    const auto send = [service, entityCode, sent] { return _uploadFile(service, entityCode, sent); };
    const auto reread = [service, entityCode] { return _subRecordRows(service, EntitySubRecord::file, entityCode); };
    return _settledWrite(send, reread, true, _expected(_shape(EntitySubRecord::file), EntityWrite::create, sent, {}));
}
