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

WriteOutcomes::Expected RepairEditorService::expected(const RepairWrite &write)
{
    using Expected = WriteOutcomes::Expected;
    using Sent = WriteOutcomes::Sent;
    const Row &f = write.fields;
    const auto keyed = [](QStringList names) {
        return [names](const Row &row) { return row.firstNonBlank(names).trimmed(); };
    };
    // A variable's value is known by the variable and its stamp, as its
    // update and deletion send them.
    const auto variableKey = [](const Row &row) {
        const QString name = row.value(u"Variavel").trimmed();
        return name.isEmpty() ? QString() : name + u'|' + RepairRecord::variableDate(row.value(u"Data").trimmed());
    };
    const auto flag = [](const QString &held, const QString &sent) {
        const auto on = [](const QString &text) {
            const QString lower = text.trimmed().toLower();
            return lower == u"1" || lower == u"true" || lower == u"sim";
        };
        return on(held) == on(sent);
    };
    switch (write.kind) {
    case Kind::lineCreate: {
        // Start and end come back in the server's own form: not compared.
        Sent sent;
        for (const QString &name : {QStringLiteral("Referencia"), QStringLiteral("Descricao"),
                                   QStringLiteral("Quantidade"), QStringLiteral("Valor")})
            sent.add(name, f.value(name));
        return Expected::added(keyed({QStringLiteral("Linha")}), sent);
    }
    case Kind::lineDelete:
        return Expected::removed(keyed({QStringLiteral("Linha")}), f.value(u"Linha").trimmed());
    case Kind::variableCreate:
    case Kind::variableUpdate: {
        const Sent sent = Sent()
                              .add(QStringLiteral("Variavel"), f.value(u"Variavel"))
                              .add(QStringLiteral("Valor"), f.value(u"Valor"))
                              .add(QStringLiteral("Visivel"), f.value(u"Visivel"), flag)
                              .add(QStringLiteral("Substitui"), f.value(u"Substitui"), flag)
                              .add(QStringLiteral("Ordem"), f.value(u"Ordem"));
        if (write.kind == Kind::variableCreate)
            return Expected::added(variableKey, sent);
        return Expected::changed(variableKey, variableKey(f), sent);
    }
    case Kind::variableDelete:
        return Expected::removed(variableKey, variableKey(f));
    case Kind::actionSave: {
        const Sent sent = Sent()
                              .add(QStringLiteral("Sim"), f.value(u"Sim"), flag)
                              .add(QStringLiteral("Nao"), f.value(u"Nao"), flag)
                              .add(QStringLiteral("Observacoes"), f.value(u"Observacoes"));
        return Expected::changed(keyed({QStringLiteral("Facilidade")}), f.value(u"Facilidade").trimmed(), sent);
    }
    case Kind::emailSend: {
        // The history names the address a message went to; no line proves
        // nothing, since the server may leave none.
        const Sent sent = Sent().add(QStringLiteral("Evento"), f.value(u"Endereco"),
                                     [](const QString &held, const QString &address) {
                                         return !address.trimmed().isEmpty()
                                             && held.contains(address.trimmed(), Qt::CaseInsensitive);
                                     });
        const auto line = [](const Row &row) {
            return row.value(u"Data").trimmed() + u'|' + row.firstNonBlank({u"Estado_Descricao", u"Estado"})
                + u'|' + row.value(u"Evento");
        };
        return Expected::logged(line, sent);
    }
    case Kind::documentCreate: {
        Sent sent = Sent().add({QStringLiteral("Doc"), QStringLiteral("Tipo_Documento")}, f.value(u"Tipo_Documento"));
        if (!f.value(u"Serie").trimmed().isEmpty())
            sent.add(QStringLiteral("Serie"), f.value(u"Serie"));
        const auto document = [](const Row &row) {
            const QString number = row.firstNonBlank({u"Numero_Documento", u"Documento"}).trimmed();
            return number.isEmpty() ? QString() : row.value(u"Doc").trimmed() + u'|' + number;
        };
        return Expected::added(document, sent);
    }
    case Kind::fileUpload: {
        const Sent sent = Sent()
                              .add({QStringLiteral("Nome_Ficheiro"), QStringLiteral("Ficheiro")},
                                   f.value(u"Nome_Ficheiro"))
                              .add({QStringLiteral("NOME"), QStringLiteral("Nome"), QStringLiteral("Descricao")},
                                   f.value(u"Descricao"));
        const auto file = [](const Row &row) {
            const QString link = row.firstNonBlank({u"HL", u"Url"}).trimmed();
            if (!link.isEmpty())
                return link;
            const QString name = row.firstNonBlank({u"Nome_Ficheiro", u"Ficheiro"}).trimmed();
            return name.isEmpty() ? QString() : name + u'|' + row.value(u"Data").trimmed();
        };
        return Expected::added(file, sent);
    }
    case Kind::create:
    case Kind::save:
    case Kind::move:
    case Kind::transfer:
        break;
    }
    return Expected::unknowable();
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
