/*
 * Reads the value lists, customers, addresses and series that the document screens offer, and
 * turns reply rows into entries. The editor's lists come from one table, which gives each its
 * action and column names; list() looks a list up there and readOnOpen() derives its order from
 * it. Requests go through the session client, mostly by way of _query and _read. searchChoices()
 * differs in running its reads side by side and holding back their failures until all have ended.
 * The object keeps nothing but the client, so no call depends on an earlier one.
 */
#include "services/documents/document_lookups.h"

#include "models/entity_map_address.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/captured_rows.h"

#include <exception>

namespace {

using List = DocumentList;

// One row of the table behind list() and readOnOpen(). `action` points at a string literal, which
// lives as long as the program, so it needs no owner.
struct LookupSource {
    List list;
    const char16_t *action;
    QStringList codeKeys;
    QStringList descriptionKeys;
};

// The value lists read one after another when the editor opens.
const QList<LookupSource> &_lookupSources()
{
    static const QStringList plain{"Descricao", "Nome"};
    // The order of these rows is the order readOnOpen() reports, so moving one changes the order
    // of reading. The address lists and freightModes have no row: list() answers them with an
    // empty list and sends nothing.
    static const QList<LookupSource> sources{
        {List::documentTypes,
         u"Lookup.DocumentType",
         {"Tipo", "Tipo_Documento", "Codigo"},
         {"Tipo_Documento_Descricao", "Descricao_Tipo_Documento", "Descricao", "Nome"}},
        {List::lineTypes, u"Lookup.DocumentLineType", {"Tipo", "Codigo"}, plain},
        {List::series, u"Lookup.DocumentSeries", {"Serie", "Codigo"}, plain},
        {List::paymentMethods, u"Lookup.PaymentMethod", {"Codigo", "Tipo_Pagamento"}, plain},
        {List::paymentAccounts, u"DebtReceipt.Lookup", {"Codigo", "Conta"}, plain},
        {List::vatCodes,
         u"Lookup.Vat",
         {"Codigo_Iva_Empresa", "Codigo_IVA_Empresa", "Codigo", "IVA"},
         {"Descricao", "Nome", "Iva", "Taxa"}},
        {List::currencies, u"Lookup.Currency", {"Moeda", "Codigo"}, plain},
        {List::sellers, u"Lookup.Seller", {"Utilizador", "Codigo"}, {"Utilizador", "Codigo", "Nome", "Descricao"}},
        {List::warehouses, u"Lookup.Warehouse", {"Armazem", "Codigo"}, plain},
        {List::deliveryConditions, u"Lookup.CODENT", {"CODENT", "Codigo"}, plain},
        {List::transactionNatures, u"Lookup.NATTRA", {"NATTRA", "Codigo"}, plain},
        {List::transportModes, u"Lookup.TransportMode", {"Via", "Codigo"}, plain},
        {List::aeatInvoiceTypes, u"Lookup.AEATInvoiceType", {"TipoFactura", "Codigo"}, plain},
        {List::operationNatures, u"Lookup.OperationNature", {"Natureza", "Codigo"}, plain},
        {List::danfeFormats, u"Lookup.DANFEFormat", {"Formato_Danfe", "Codigo"}, plain},
        {List::danfeEnvironments, u"Lookup.DANFEEnvironment", {"Ambiente", "Codigo"}, plain},
        {List::danfePurposes, u"Lookup.DANFEPurpose", {"Finalidade", "Codigo"}, plain},
        {List::destinationEntities, u"Lookup.DocumentDestination", {"Entidade", "Codigo"}, {"Nome", "Descricao"}},
    };
    return sources;
}

// Lookup rows as a value list: the first of each code (ignoring case) kept.
QList<LookupEntry> _parse(const RowList &rows, const QStringList &codeKeys, const QStringList &descriptionKeys)
{
    return LookupValues::offered(LookupValues::parse(rows, codeKeys, descriptionKeys), QString());
}

// The account rows of the payment-account lookup.
RowList _accounts(const RowList &rows)
{
    // The reply can mix kinds of row. Only a Kind of exactly "Account" is kept; a missing Kind or
    // another letter case drops the row.
    RowList accounts;
    for (const Row &row : rows) {
        if (row.value(u"Kind") == u"Account")
            accounts.append(row);
    }
    return accounts;
}

// A blank flag counts as enabled, so a row is not lost because the server left the column out. "S"
// and "Sim" pass through lower case; a text outside the list, such as "2", is not enabled.
bool _enabled(const QString &flag)
{
    static const QStringList yes{"1", "true", "sim", "yes", "s"};
    return flag.isEmpty() || yes.contains(flag.toLower());
}

// Not the negation of _enabled: a blank flag satisfies both, and "2" satisfies neither. Each
// filter thus gives a missing column the meaning that keeps the row.
bool _disabled(const QString &flag)
{
    static const QStringList no{"0", "false", "não", "nao", "no", "n"};
    return flag.isEmpty() || no.contains(flag.toLower());
}

// A lookup under the search module's name, else (when the server does not
// know it) under its plain "Lookup." name.
QCoro::Task<RowList> _searchLookup(SessionClient requests, QString action, QString fallback)
{
    try {
        // Awaited inside the try, since returning the task unawaited would let its failure bypass
        // the handler below.
        const RowList rows = co_await requests.read(action);
        co_return rows;
    } catch (const BrevantException &e) {
        // Only an unknown action leads to the second read. Any other failure, such as a refused
        // request, reaches the caller, as does a failure of the fallback itself.
        if (!e.hasCode(BrevantException::actionUnknown))
            throw;
    }
    // Not awaited inside the handler: a coroutine cannot suspend there.
    const RowList rows = co_await requests.read(fallback);
    co_return rows;
}

} // namespace

DocumentLookups::DocumentLookups(std::shared_ptr<BrevantService> client, BrevantSession session)
    : _requests(std::move(client), std::move(session))
{ }

QCoro::Task<RowList> DocumentLookups::_query(QString action, QString key) const
{
    // Copied before the first suspension: the service may go meanwhile.
    return _requests.query(std::move(action), std::move(key));
}

QCoro::Task<RowList> DocumentLookups::_read(QString action, QString key, Row fields) const
{
    // The client takes the fields before the key, the reverse of this method's order. Like _query,
    // this is no coroutine itself but hands on the client's task.
    return _requests.read(std::move(action), std::move(fields), std::move(key));
}

const QList<DocumentList> &DocumentLookups::readOnOpen()
{
    // Built once, on the first call, from the lookup table, so a list added there is also read on
    // opening.
    static const QList<DocumentList> lists = [] {
        QList<DocumentList> all;
        for (const LookupSource &source : _lookupSources())
            all.append(source.list);
        return all;
    }();
    return lists;
}

QCoro::Task<QList<LookupEntry>> DocumentLookups::list(DocumentList which, QString type) const
{
    const QList<LookupSource> &sources = _lookupSources();
    const auto source = std::find_if(sources.cbegin(), sources.cend(),
                                     [which](const LookupSource &candidate) { return candidate.list == which; });
    if (source == sources.cend())
        co_return QList<LookupEntry>();
    // The type narrows the series alone; for the other lists it is ignored and the key stays
    // empty.
    const QString key = which == List::series ? type : QString();
    const QStringList codeKeys = source->codeKeys;
    const QStringList descriptionKeys = source->descriptionKeys;
    // Nothing after this await touches the object, only locals and static tables, so the object
    // may be gone when the reply arrives.
    const RowList rows = co_await _query(QString::fromUtf16(source->action), key);
    co_return _parse(which == List::paymentAccounts ? _accounts(rows) : rows, codeKeys, descriptionKeys);
}

QCoro::Task<RowList> DocumentLookups::addresses(QString entity) const
{
    // The entity is sent both as a field and as the key. The field must be filled first, because
    // the next line moves the string away.
    Row fields{{QStringLiteral("Entidade"), entity}};
    return _read(QStringLiteral("Entity.Address.Query"), std::move(entity), std::move(fields));
}

QList<LookupEntry> DocumentLookups::addressList(const RowList &rows)
{
    return _parse(rows, {"Codigo_Morada", "Morada", "Codigo"}, {"Descricao", "Morada1", "Morada"});
}

// A row without a code or a street is skipped, having nothing to look up or show. When a code
// comes twice the later row replaces the earlier, whereas addressList keeps the first.
QHash<QString, QString> DocumentLookups::mapAddresses(const RowList &rows)
{
    QHash<QString, QString> addresses;
    for (const Row &row : rows) {
        const QString code = row.firstNonBlank({u"Codigo_Morada", u"Codigo"});
        const QString street = row.firstNonBlank({u"Morada1", u"Morada"});
        if (code.isEmpty() || street.isEmpty())
            continue;
        // The parts are matched by position: street, number, second address line, postal code,
        // postal description, locality, country. A missing column goes in as an empty string.
        addresses.insert(code, buildEntityMapAddress({street, row.value(u"Numero", ""), row.value(u"Morada2", ""),
                                                      row.value(u"Codigo_Postal", ""),
                                                      row.value(u"Descricao_Postal", ""), row.value(u"Localidade", ""),
                                                      row.value(u"Pais_Descricao", "")}));
    }
    return addresses;
}

QCoro::Task<QString> DocumentLookups::companyHeader() const
{
    const RowList rows = co_await _query(QStringLiteral("Company.Header"), QString());
    // Only the first row counts, and Descricao or Nome stand in for a blank Cabecalho.
    co_return rows.isEmpty() ? QString("") : rows.first().firstNonBlank(QStringList{"Cabecalho", "Descricao", "Nome"});
}

QCoro::Task<RowList> DocumentLookups::customersWithOpenDocuments(QString text) const
{
    // Text of nothing but blanks is trimmed to the empty key, so it lists all customers as an
    // empty search does.
    return _read(QStringLiteral("Document.OpenEntity.Query"), text.trimmed(), {});
}

QCoro::Task<QList<LookupEntry>> DocumentLookups::customerDocumentTypes() const
{
    // Taken before the await, so that the filter below does not need the object again. Lower case
    // on both sides makes the comparison ignore case.
    const QString company = _requests.session().empresa.trimmed().toLower();
    const Row fields{{QStringLiteral("Empresa"), _requests.session().empresa},
                     {QStringLiteral("Cliente"), QStringLiteral("1")},
                     {QStringLiteral("Activo"), QStringLiteral("1")},
                     {QStringLiteral("Recibo"), QStringLiteral("0")}};
    const RowList rows = co_await _read(QStringLiteral("Lookup.DocumentType"), QString(), fields);
    RowList kept;
    // The conditions sent as fields are checked again on the reply, in case it holds rows outside
    // them. A row with Cliente "1", no Activo and Recibo "0" is kept; with Recibo "1" it is
    // dropped. A row that names no company counts as belonging to this one.
    for (const Row &row : rows) {
        const QString rowCompany = row.firstNonBlank({u"Empresa", u"Codigo_Empresa", u"Company"}).toLower();
        if (_enabled(row.firstNonBlank({u"Cliente", u"Customer"}))
            && _enabled(row.firstNonBlank({u"Activo", u"Ativo", u"Active"}))
            && _disabled(row.firstNonBlank({u"Recibo", u"Receipt"})) && (rowCompany.isEmpty() || rowCompany == company))
            kept.append(row);
    }
    co_return LookupValues::parse(kept, {"Tipo", "Tipo_Documento", "Codigo", "Code"},
                                  {"Descricao_Tipo_Documento", "Tipo_Documento_Descricao", "Descricao_Documento",
                                   "Documento_Descricao", "Descricao", "Description", "Nome", "Name"});
}

QCoro::Task<RowList> DocumentLookups::newDocumentCustomers(QString text) const
{
    const QString trimmed = text.trimmed();
    // Measured after trimming, so "ab " has two characters and gives an empty result without a
    // request.
    if (trimmed.size() < 3)
        co_return RowList();
    const Row fields{{QStringLiteral("Limite"), QStringLiteral("50")}};
    const RowList rows = co_await _read(QStringLiteral("Entity.Query"), trimmed, fields);
    co_return rows;
}

QCoro::Task<Row> DocumentLookups::customer(QString code) const
{
    const RowList rows = co_await _query(QStringLiteral("Entity.Read"), std::move(code));
    co_return rows.isEmpty() ? Row() : rows.first();
}

QCoro::Task<QString> DocumentLookups::firstSeries(QString type) const
{
    const RowList rows = co_await _query(QStringLiteral("Lookup.DocumentSeries"), std::move(type));
    // Only the first row is looked at; if its three columns are blank the result is empty, even
    // when later rows hold a series.
    co_return rows.isEmpty() ? QString() : rows.first().firstNonBlank({u"Serie", u"Codigo", u"Descricao"});
}

QCoro::Task<DocumentSearchChoices> DocumentLookups::searchChoices() const
{
    // A local copy of the client serves all the reads, so the coroutine does not depend on the
    // object after it suspends.
    const SessionClient requests = _requests;
    // All four start at once.
    QCoro::Task<CapturedRows> currencyRead = captureRows(_searchLookup(
        requests, QStringLiteral("Document.Search.Lookup.Currency"), QStringLiteral("Lookup.Currency")));
    // captureRows stores a failure in the result instead of throwing it. Without that, the first
    // failing await would leave this function while the other reads were still running.
    QCoro::Task<CapturedRows> typeRead = captureRows(_searchLookup(
        requests, QStringLiteral("Document.Search.Lookup.DocumentType"), QStringLiteral("Lookup.DocumentType")));
    QCoro::Task<CapturedRows> customerRead = captureRows(requests.read(
        QStringLiteral("Document.Search.Entity.Query"), Row{{QStringLiteral("Limite"), QStringLiteral("1000")}}));
    QCoro::Task<CapturedRows> headerRead = captureRows(requests.read(QStringLiteral("Company.Header")));
    // Awaiting one by one does not put the reads in sequence, as they are already running; the
    // total wait is that of the slowest.
    const CapturedRows currencies = co_await currencyRead;
    const CapturedRows types = co_await typeRead;
    const CapturedRows customers = co_await customerRead;
    const CapturedRows header = co_await headerRead;
    // This order decides which failure is reported: if both the currencies and the header failed,
    // the caller sees that of the currencies.
    for (const CapturedRows *read : {&currencies, &types, &customers, &header}) {
        if (read->error)
            std::rethrow_exception(read->error);
    }
    DocumentSearchChoices choices;
    choices.currencyRows = currencies.rows;
    choices.currencies = LookupValues::parse(currencies.rows, {"Moeda", "Codigo", "Code"},
                                             {"Descricao", "Nome", "Description", "Name"});
    choices.types = LookupValues::parse(types.rows, {"Tipo_Documento", "Tipo", "Codigo"},
                                        {"Descricao", "Descricao_Tipo_Documento", "Description"});
    choices.customers = LookupValues::parse(customers.rows, {"Entidade", "Codigo"}, {"Nome", "Descricao"});
    choices.header = header.rows.isEmpty() ? QString() : header.rows.first().value(u"Cabecalho", "");
    co_return choices;
}
