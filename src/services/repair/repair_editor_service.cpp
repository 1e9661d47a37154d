#include "services/repair/repair_editor_service.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/repair/repair_record.h"
#include "services/repair/repair_service.h"

#include <algorithm>

namespace {

using Kind = RepairWrite::Kind;

bool _confirmed(const Row &row)
{
    return row.value(u"Confirmado") == u"1";
}

// Each write's action, and whether it counts only when confirmed.
struct Action {
    Kind kind;
    const char *name;
    bool confirmed;
};

constexpr Action _actions[] = {
    {Kind::create, "Repair.Create", true},
    {Kind::save, "Repair.Save", true},
    {Kind::lineCreate, "Line.Create", false},
    {Kind::lineDelete, "Line.Delete", false},
    {Kind::variableCreate, "Variable.Create", false},
    {Kind::variableUpdate, "Repair.Variable.Update", true},
    {Kind::variableDelete, "Variable.Delete", false},
    {Kind::actionSave, "Action.Save", false},
    {Kind::emailSend, "Email.Send", false},
    {Kind::documentCreate, "Document.Create", false},
    {Kind::fileUpload, "Repair.File.Upload", true},
    {Kind::move, "Move", false},
    {Kind::transfer, "Transfer", false},
};

const Action &_action(Kind kind)
{
    return *std::find_if(std::begin(_actions), std::end(_actions), [kind](const Action &a) { return a.kind == kind; });
}

QString _trueFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The key and `Data` of a tab's row, which its delete sends.
Row _rowKey(const QString &key, const Row &row)
{
    Row fields;
    fields.insert(key, row.value(key, QString()));
    fields.insert(QStringLiteral("Data"), row.value(u"Data", QString()));
    return fields;
}

} // namespace

RepairEditorService::RepairEditorService(std::shared_ptr<BrevantService> client, BrevantSession session,
                                         QString identifier)
    : _client(std::move(client)), _session(std::move(session)), _identifier(std::move(identifier))
{ }

RepairService RepairEditorService::repairs() const
{
    return RepairService(_client, _session);
}

QCoro::Task<RowList> RepairEditorService::_send(QString operation, Row fields, bool readOnly) const
{
    // Copied before the first suspension: the service may go meanwhile.
    const std::shared_ptr<BrevantService> client = _client;
    Row request{{QStringLiteral("Reparacao"), _identifier}, {QStringLiteral("FERV"), _identifier}};
    for (const auto &[name, value] : fields)
        request.insert(name, value);
    const QList<RowList> sets = co_await client->ferv(_session, std::move(operation), std::move(request), readOnly);
    co_return RepairService::joined(sets);
}

QCoro::Task<RowList> RepairEditorService::_read(QString operation, Row fields) const
{
    return _send(std::move(operation), std::move(fields), true);
}

QCoro::Task<RowList> RepairEditorService::_sendConfirmed(QString operation, Row fields) const
{
    const RowList rows = co_await _send(std::move(operation), std::move(fields));
    if (std::none_of(rows.begin(), rows.end(), _confirmed))
        throw BrevantException(unconfirmedText, BrevantException::unconfirmed);
    co_return rows;
}

QCoro::Task<Row> RepairEditorService::read() const
{
    Row fields;
    fields.insert(QStringLiteral("Entidade"), QStringLiteral("-1"));
    const RowList rows = co_await _read(QStringLiteral("Read"), std::move(fields));
    if (rows.isEmpty())
        throw BrevantException(QStringLiteral("Reparação não encontrada."), BrevantException::serviceError);
    co_return rows.first();
}

QCoro::Task<RowList> RepairEditorService::lookup(QString list, QString documentType) const
{
    return _read(QStringLiteral("Repair.Lookup"),
                 Row{{QStringLiteral("Lookup"), list}, {QStringLiteral("Tipo_Documento"), documentType}});
}

QCoro::Task<RowList> RepairEditorService::actions() const
{
    return _read(QStringLiteral("Action.Query"));
}

QCoro::Task<RowList> RepairEditorService::history() const
{
    return _read(QStringLiteral("Repair.History.Query"));
}

QCoro::Task<RowList> RepairEditorService::files() const
{
    return _read(QStringLiteral("File.Query"));
}

QCoro::Task<RowList> RepairEditorService::products() const
{
    return _read(QStringLiteral("Product.Query"));
}

QCoro::Task<RowList> RepairEditorService::services() const
{
    return _read(QStringLiteral("Service.Query"));
}

QCoro::Task<RowList> RepairEditorService::variables() const
{
    return _read(QStringLiteral("Variable.Query"));
}

QCoro::Task<RowList> RepairEditorService::documents() const
{
    return _read(QStringLiteral("Repair.Document.Query"));
}

QCoro::Task<RowList> RepairEditorService::catalog(QString filter) const
{
    Row fields;
    fields.insert(QStringLiteral("Filtro"), filter);
    return _read(QStringLiteral("Repair.Catalog.Query"), std::move(fields));
}

QCoro::Task<RowList> RepairEditorService::documentPrint(Row document) const
{
    Row fields;
    fields.insert(QStringLiteral("Documento"), document.value(u"Documento", QString()));
    fields.insert(QStringLiteral("Doc"), document.value(u"Doc", QString()));
    return _read(QStringLiteral("Repair.Document.Print.Query"), std::move(fields));
}

QCoro::Task<RowList> RepairEditorService::receipt() const
{
    Row fields;
    fields.insert(QStringLiteral("Entidade"), QStringLiteral("-1"));
    return _read(QStringLiteral("Repair.Receipt.Read"), std::move(fields));
}

RepairWrite RepairEditorService::record(const QHash<QString, QString> &values, bool create)
{
    return {create ? Kind::create : Kind::save, RepairRecord::writeFields(values, create), {}};
}

RepairWrite RepairEditorService::createLine(RepairLineEntry line)
{
    const auto time = [](const QString &text) { return text.isEmpty() ? QStringLiteral("00:00") : text; };
    Row fields;
    fields.insert(QStringLiteral("Referencia"), line.reference);
    fields.insert(QStringLiteral("Descricao"), line.description);
    fields.insert(QStringLiteral("Quantidade"), line.quantity);
    fields.insert(QStringLiteral("Valor"), line.value);
    fields.insert(QStringLiteral("Inicio"), time(line.start));
    fields.insert(QStringLiteral("Fim"), time(line.end));
    fields.insert(QStringLiteral("Desconto1"), QStringLiteral("0"));
    fields.insert(QStringLiteral("Desconto2"), QStringLiteral("0"));
    return {Kind::lineCreate, std::move(fields), {}};
}

RepairWrite RepairEditorService::deleteLine(const Row &line)
{
    return {Kind::lineDelete, _rowKey(QStringLiteral("Linha"), line), {}};
}

RepairWrite RepairEditorService::saveVariable(RepairVariableEntry variable, std::optional<QString> storedDate)
{
    Row fields;
    fields.insert(QStringLiteral("Variavel"), variable.name);
    fields.insert(QStringLiteral("Valor"), variable.value);
    fields.insert(QStringLiteral("Visivel"), RepairRecord::trueFalse(variable.visible));
    fields.insert(QStringLiteral("Substitui"), RepairRecord::trueFalse(variable.replaces));
    fields.insert(QStringLiteral("Ordem"), variable.order);
    if (!storedDate)
        return {Kind::variableCreate, std::move(fields), {}};
    fields.insert(QStringLiteral("Data"), RepairRecord::variableDate(*storedDate));
    return {Kind::variableUpdate, std::move(fields), {}};
}

RepairWrite RepairEditorService::deleteVariable(const Row &variable)
{
    return {Kind::variableDelete, _rowKey(QStringLiteral("Variavel"), variable), {}};
}

RepairWrite RepairEditorService::saveAction(QString facility, bool yes, bool no, QString note)
{
    Row fields;
    fields.insert(QStringLiteral("Facilidade"), facility);
    fields.insert(QStringLiteral("Sim"), _trueFalse(yes));
    fields.insert(QStringLiteral("Nao"), _trueFalse(no));
    fields.insert(QStringLiteral("Observacoes"), note);
    return {Kind::actionSave, std::move(fields), {}};
}

RepairWrite RepairEditorService::sendEmail(QString address, QString text)
{
    Row fields;
    fields.insert(QStringLiteral("Endereco"), address);
    fields.insert(QStringLiteral("Texto"), text);
    return {Kind::emailSend, std::move(fields), {}};
}

RepairWrite RepairEditorService::createDocument(QString type, QString series, bool close, bool settle)
{
    Row fields;
    fields.insert(QStringLiteral("Tipo_Documento"), type);
    fields.insert(QStringLiteral("Serie"), series);
    fields.insert(QStringLiteral("Fecha"), close ? QStringLiteral("1") : QStringLiteral("0"));
    fields.insert(QStringLiteral("Efectuar"), settle ? QStringLiteral("1") : QStringLiteral("0"));
    return {Kind::documentCreate, std::move(fields), {}};
}

RepairWrite RepairEditorService::uploadFile(QString name, QString description, const QByteArray &content)
{
    Row fields;
    fields.insert(QStringLiteral("Nome_Ficheiro"), name);
    fields.insert(QStringLiteral("Descricao"), description);
    fields.insert(QStringLiteral("Conteudo"), QString::fromLatin1(content.toBase64()));
    fields.insert(QStringLiteral("Tipo_Ficheiro"), RepairRecord::mediaType(name));
    return {Kind::fileUpload, std::move(fields), {}};
}

RepairWrite RepairEditorService::moveToCustomer(QString customer) const
{
    Row fields;
    fields.insert(QStringLiteral("Reparacao_"), _identifier);
    fields.insert(QStringLiteral("Entidade_"), customer);
    return {Kind::move, std::move(fields), customer};
}

RepairWrite RepairEditorService::transferToCompany(QString company) const
{
    Row fields;
    fields.insert(QStringLiteral("Reparacao_"), _identifier);
    fields.insert(QStringLiteral("Empresa_"), company);
    return {Kind::transfer, std::move(fields), company};
}

QCoro::Task<QString> RepairEditorService::send(RepairWrite write) const
{
    if (write.kind == Kind::create) {
        QString identifier = co_await _create(std::move(write.fields));
        co_return identifier;
    }
    const Action &action = _action(write.kind);
    const QString operation = QString::fromLatin1(action.name);
    if (action.confirmed)
        co_await _sendConfirmed(operation, std::move(write.fields));
    else
        co_await _send(operation, std::move(write.fields));
    co_return QString();
}

QCoro::Task<QString> RepairEditorService::_create(Row fields) const
{
    const RowList rows = co_await _sendConfirmed(QStringLiteral("Repair.Create"), std::move(fields));
    for (const Row &row : rows) {
        const QString identifier = row.value(u"Reparacao");
        if (_confirmed(row) && !identifier.trimmed().isEmpty())
            co_return identifier.trimmed();
    }
    // Confirmed without its number: made, but which one only the list shows.
    throw BrevantException(unconfirmedText, BrevantException::unconfirmed);
}
