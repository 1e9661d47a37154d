#include "screens/documents/document_editor_lookups.h"

#include "models/entity_map_address.h"
#include "screens/documents/document_editor_controller.h"
#include "services/client/captured_rows.h"
#include "support/guarded_operation.h"

#include <algorithm>

namespace {

using List = DocumentList;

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

const QStringList &_addressCodeKeys()
{
    static const QStringList keys{"Codigo_Morada", "Morada", "Codigo"};
    return keys;
}

const QStringList &_addressDescriptionKeys()
{
    static const QStringList keys{"Descricao", "Morada1", "Morada"};
    return keys;
}

// Lookup rows as a value list: the first of each code (ignoring case) kept.
QList<LookupEntry> _parse(const RowList &rows, const QStringList &codeKeys, const QStringList &descriptionKeys)
{
    return LookupValues::offered(LookupValues::parse(rows, codeKeys, descriptionKeys), QString());
}

// The account rows of the payment-account lookup.
RowList _accounts(const RowList &rows)
{
    RowList accounts;
    for (const Row &row : rows) {
        if (row.value(u"Kind") == u"Account")
            accounts.append(row);
    }
    return accounts;
}

Row _entityFields(const QString &entity)
{
    return Row{{QStringLiteral("Entidade"), entity}};
}

} // namespace

DocumentEditorLookups::DocumentEditorLookups(DocumentEditorController &editor) : _editor(editor)
{
    _lists.insert(List::freightModes, {{"9", "Sem frete"},
                                       {"0", "Por conta do emitente"},
                                       {"1", "Por conta do destinatario/remetente"},
                                       {"2", "Por conta de terceiros"}});
}

const QList<LookupEntry> &DocumentEditorLookups::list(List which) const
{
    static const QList<LookupEntry> none;
    const auto found = _lists.constFind(which);
    return found == _lists.constEnd() ? none : *found;
}

QCoro::Task<> DocumentEditorLookups::load()
{
    const QPointer<const QObject> owner = &_editor;
    _loading = true;
    const DocumentEditorController::Query query = _editor._callbacks.query;
    const DocumentEditorController::Execute execute = _editor._callbacks.execute;
    QMap<List, QList<LookupEntry>> lists;
    const QString seriesType = _editor._record.value(u"Tipo").trimmed();
    for (const LookupSource &source : _lookupSources()) {
        const QString action = QString::fromUtf16(source.action);
        const QString key = source.list == List::series ? seriesType : QString();
        const CapturedRows read = co_await whileAlive(owner, captureRows(query(action, key)));
        const RowList rows = source.list == List::paymentAccounts ? _accounts(read.rows) : read.rows;
        lists.insert(source.list, _parse(rows, source.codeKeys, source.descriptionKeys));
    }
    const QString company = QStringLiteral("0");
    const Row companyFields = _entityFields(company);
    const CapturedRows addresses =
        co_await captureRows(execute(QStringLiteral("Entity.Address.Query"), company, companyFields));
    lists.insert(List::companyAddresses, _parse(addresses.rows, _addressCodeKeys(), _addressDescriptionKeys()));
    const CapturedRows header = co_await whileAlive(owner, captureRows(query(QStringLiteral("Company.Header"), QString())));
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        if (it.key() != List::series)
            _lists.insert(it.key(), it.value());
    }
    // The type may have changed meanwhile: its series are read again then.
    Row &record = _editor._record;
    if (record.value(u"Tipo").trimmed().toLower() == seriesType.toLower()) {
        const QList<LookupEntry> series = lists.value(List::series);
        _lists.insert(List::series, series);
        if (record.value(u"Serie").trimmed().isEmpty() && !series.isEmpty())
            record.insert(QStringLiteral("Serie"), series.first().code);
    }
    _companyHeader = header.rows.isEmpty()
                         ? QString("")
                         : header.rows.first().firstNonBlank(QStringList{"Cabecalho", "Descricao", "Nome"});
    _loading = false;
    Q_EMIT _editor.changed();
    Q_EMIT _editor.lookupsLoaded();
}

QCoro::Task<> DocumentEditorLookups::loadAddresses(QString entity)
{
    const Row fields = _entityFields(entity);
    const CapturedRows read = co_await whileAlive(
        &_editor, captureRows(_editor._callbacks.execute(QStringLiteral("Entity.Address.Query"), entity, fields)));
    _lists.insert(List::entityAddresses, _parse(read.rows, _addressCodeKeys(), _addressDescriptionKeys()));
    _mapAddresses.clear();
    for (const Row &row : read.rows) {
        const QString code = row.firstNonBlank({u"Codigo_Morada", u"Codigo"});
        const QString street = row.firstNonBlank({u"Morada1", u"Morada"});
        if (code.isEmpty() || street.isEmpty())
            continue;
        _mapAddresses.insert(code, buildEntityMapAddress({street, row.value(u"Numero", ""), row.value(u"Morada2", ""),
                                                          row.value(u"Codigo_Postal", ""),
                                                          row.value(u"Descricao_Postal", ""),
                                                          row.value(u"Localidade", ""),
                                                          row.value(u"Pais_Descricao", "")}));
    }
    Q_EMIT _editor.changed();
}

QCoro::Task<> DocumentEditorLookups::reloadSeriesForType()
{
    const LatestRequest::Ticket ticket = _seriesReads.next();
    Row &record = _editor._record;
    const QString remembered = record.value(u"Serie").trimmed();
    const QString type = record.value(u"Tipo").trimmed();
    const RowList rows =
        co_await whileAlive(&_editor, _editor._callbacks.query(QStringLiteral("Lookup.DocumentSeries"), type));
    if (!_seriesReads.isCurrent(ticket))
        co_return;
    const QList<LookupEntry> series = _parse(rows, {"Serie", "Codigo"}, {"Descricao", "Nome"});
    _lists.insert(List::series, series);
    const bool held = !remembered.isEmpty() && std::any_of(series.cbegin(), series.cend(), [&](const LookupEntry &e) {
        return e.code.toLower() == remembered.toLower();
    });
    if (held)
        record.insert(QStringLiteral("Serie"), remembered);
    else if (!series.isEmpty())
        record.insert(QStringLiteral("Serie"), series.first().code);
    Q_EMIT _editor.changed();
}

QCoro::Task<> DocumentEditorLookups::chooseType(QString code)
{
    _editor.setField(QStringLiteral("Tipo"), code);
    try {
        co_await reloadSeriesForType();
    } catch (...) {
        // A type change keeps the series it had; an editor gone has nothing to keep.
    }
}
