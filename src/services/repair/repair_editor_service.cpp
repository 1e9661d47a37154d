/*
 * Reads one repair and its lists from the server and carries out the changes made to it. A change
 * goes through two stages: a builder turns the entered values into a write (its kind, the fields
 * to send and the values to look for afterwards), and send() then looks up the action of that kind
 * and sends it. From the same write, expected() tells how a list's rows would show that it took
 * effect, so builders and expected() must agree on field names and keys. Requests share one path,
 * which adds the repair's number to the fields.
 */
#include "services/repair/repair_editor_service.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/repair/repair_record.h"
#include "services/repair/repair_service.h"

#include <QDateTime>
#include <algorithm>

namespace {

using Kind = RepairWrite::Kind;

// Compared as exact text: "true" or a blank does not count as confirmed.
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

// The kind must have its entry in the table, because the search result is used without a check for
// the end. A new kind that goes through send() needs its row there first.
const Action &_action(Kind kind)
{
    return *std::find_if(std::begin(_actions), std::end(_actions), [kind](const Action &a) { return a.kind == kind; });
}

QString _trueFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Both sides are reduced to on or off before they are compared, since flags are sent as
// "true"/"false" or "1"/"0" and may come back in another form. "Sim" equals "true", and a blank or
// unknown text counts as off, so it equals "0".
bool _sameFlag(const QString &held, const QString &sent)
{
    const auto on = [](const QString &text) {
        const QString lower = text.trimmed().toLower();
        return lower == u"1" || lower == u"true" || lower == u"sim";
    };
    return on(held) == on(sent);
}

// A line's start or end comes back as a time, or as a date and time whose
// time is the one sent.
bool _sameTime(const QString &held, const QString &sent)
{
    if (WriteOutcomes::sameValue(held, sent))
        return true;
    // A blank between date and time is turned into the "T" of the ISO form before parsing:
    // "2024-05-02 10:20:00" becomes "2024-05-02T10:20:00", and its "10:20:00" is then compared
    // with the time sent. A text that cannot be parsed counts as different.
    QString text = held.trimmed();
    if (text.size() > 10 && text.at(10) == u' ')
        text[10] = u'T';
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    return moment.isValid() && WriteOutcomes::sameValue(moment.time().toString(QStringLiteral("HH:mm:ss")), sent);
}

// A variable's stamp, as its update sends it.
bool _sameStamp(const QString &held, const QString &sent)
{
    return RepairRecord::variableDate(held.trimmed()) == sent.trimmed();
}

// The text names the address as a whole ("Mensagem enviada para
// ana@loja.pt" does, "xana@loja.pt" does not).
bool _namesAddress(const QString &held, const QString &address)
{
    // A blank address must be refused first, since an empty text is found at every position and
    // would match any line.
    const QString wanted = address.trimmed();
    if (wanted.isEmpty())
        return false;
    const auto partOfAddress = [](QChar c) {
        return c.isLetterOrNumber() || QStringView(u"._%+-@").contains(c);
    };
    for (qsizetype at = held.indexOf(wanted, 0, Qt::CaseInsensitive); at >= 0;
         at = held.indexOf(wanted, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + wanted.size();
        // A point after it ends a sentence when no letter follows.
        const bool endsThere = end == held.size() || !partOfAddress(held.at(end))
            || (held.at(end) == u'.' && (end + 1 == held.size() || !held.at(end + 1).isLetterOrNumber()));
        if ((at == 0 || !partOfAddress(held.at(at - 1))) && endsThere)
            return true;
    }
    return false;
}

// The key and `Data` of a tab's row, which its delete sends.
Row _rowKey(const QString &key, const Row &row)
{
    // The values go out as the list row gave them, untrimmed; expected() trims them when it builds
    // the key to look for.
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
    // The session and the number are read from the object before the first suspension. After the
    // reply only locals of this coroutine are used, which is what lets the service be destroyed in
    // the meantime.
    Row request{{QStringLiteral("Reparacao"), _identifier}, {QStringLiteral("FERV"), _identifier}};
    for (const auto &[name, value] : fields)
        request.insert(name, value);
    const QList<RowList> sets = co_await client->ferv(_session, std::move(operation), std::move(request), readOnly);
    co_return RepairService::joined(sets);
}

// Hands back the task of _send without being a coroutine itself; the arguments are moved into that
// task, so nothing here has to stay alive.
QCoro::Task<RowList> RepairEditorService::_read(QString operation, Row fields) const
{
    return _send(std::move(operation), std::move(fields), true);
}

// One confirmed row among several is enough. An empty reply has none and therefore throws as
// unconfirmed too, which is a different outcome from a failed request: that exception comes out of
// _send unchanged.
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
    // An empty reply is the sign that the repair does not exist; when several rows come, the first
    // is taken and the others are ignored.
    if (rows.isEmpty())
        throw BrevantException(QStringLiteral("Reparação não encontrada."), BrevantException::serviceError);
    co_return rows.first();
}

QCoro::Task<RowList> RepairEditorService::lookup(QString list, QString documentType) const
{
    return _read(QStringLiteral("Repair.Lookup"),
                 Row{{QStringLiteral("Lookup"), list}, {QStringLiteral("Tipo_Documento"), documentType}});
}

// The reads from here to documents() pass no fields of their own: the repair number that _send
// adds is what selects their rows.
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

// Of the listed row only `Documento` and `Doc` are sent on; its other columns stay here.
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

// The values to look for are worked out from the finished fields, and in a statement of their own,
// because the fields are moved away in the return.
RepairWrite RepairEditorService::record(const QHash<QString, QString> &values, bool create)
{
    Row fields = RepairRecord::writeFields(values, create);
    WriteOutcomes::Sent sent = RepairRecord::sent(fields, create);
    return {create ? Kind::create : Kind::save, std::move(fields), std::move(sent)};
}

RepairWrite RepairEditorService::createLine(RepairLineEntry line)
{
    // A start or end left empty is sent as "00:00". The expected values are taken from the fields
    // after this, so a line entered without times is looked for with "00:00" and not with a blank.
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
    WriteOutcomes::Sent sent;
    // Start and end need _sameTime because they can come back with a date in front; an empty Same
    // leaves the other fields to the default comparison.
    for (const auto &[name, value] : fields)
        sent.add(name, value, name == u"Inicio" || name == u"Fim" ? _sameTime : WriteOutcomes::Sent::Same());
    return {Kind::lineCreate, std::move(fields), std::move(sent)};
}

// A deletion carries no values to look for: expected() needs only the key of the row that should
// be gone.
RepairWrite RepairEditorService::deleteLine(const Row &line)
{
    return {Kind::lineDelete, _rowKey(QStringLiteral("Linha"), line), {}};
}

// Whether a stored date is given decides between update and creation, not what it contains: an
// empty text still makes an update. The date goes out as `Data`, which together with the name
// tells which value of the variable is meant; a creation sends no `Data`.
RepairWrite RepairEditorService::saveVariable(RepairVariableEntry variable, std::optional<QString> storedDate)
{
    Row fields;
    fields.insert(QStringLiteral("Variavel"), variable.name);
    fields.insert(QStringLiteral("Valor"), variable.value);
    fields.insert(QStringLiteral("Visivel"), RepairRecord::trueFalse(variable.visible));
    fields.insert(QStringLiteral("Substitui"), RepairRecord::trueFalse(variable.replaces));
    fields.insert(QStringLiteral("Ordem"), variable.order);
    if (storedDate)
        fields.insert(QStringLiteral("Data"), RepairRecord::variableDate(*storedDate));
    WriteOutcomes::Sent sent;
    for (const auto &[name, value] : fields) {
        // Left empty for name, value and order, which then get the default comparison. The flags
        // and the stamp need their own, since the server may write them in another form than the
        // one sent.
        WriteOutcomes::Sent::Same same;
        if (name == u"Visivel" || name == u"Substitui")
            same = _sameFlag;
        else if (name == u"Data")
            same = _sameStamp;
        sent.add(name, value, same);
    }
    return {storedDate ? Kind::variableUpdate : Kind::variableCreate, std::move(fields), std::move(sent)};
}

RepairWrite RepairEditorService::deleteVariable(const Row &variable)
{
    return {Kind::variableDelete, _rowKey(QStringLiteral("Variavel"), variable), {}};
}

// Yes and no are two independent flags, so an action with neither answer goes out with both as
// "false".
RepairWrite RepairEditorService::saveAction(QString facility, bool yes, bool no, QString note)
{
    Row fields;
    fields.insert(QStringLiteral("Facilidade"), facility);
    fields.insert(QStringLiteral("Sim"), _trueFalse(yes));
    fields.insert(QStringLiteral("Nao"), _trueFalse(no));
    fields.insert(QStringLiteral("Observacoes"), note);
    WriteOutcomes::Sent sent;
    for (const auto &[name, value] : fields)
        sent.add(name, value, name == u"Sim" || name == u"Nao" ? _sameFlag : WriteOutcomes::Sent::Same());
    return {Kind::actionSave, std::move(fields), std::move(sent)};
}

RepairWrite RepairEditorService::sendEmail(QString address, QString text)
{
    Row fields;
    fields.insert(QStringLiteral("Endereco"), address);
    fields.insert(QStringLiteral("Texto"), text);
    // A history line names the address a message went to in its event; the
    // text shows only where a line carries it.
    WriteOutcomes::Sent sent;
    sent.add({QStringLiteral("Endereco"), QStringLiteral("Evento")}, address, _namesAddress);
    sent.add(QStringLiteral("Texto"), text);
    return {Kind::emailSend, std::move(fields), std::move(sent)};
}

RepairWrite RepairEditorService::createDocument(QString type, QString series, bool close, bool settle)
{
    Row fields;
    fields.insert(QStringLiteral("Tipo_Documento"), type);
    fields.insert(QStringLiteral("Serie"), series);
    // Sent as "1" or "0", where saveAction sends "true" or "false"; _sameFlag reads both forms
    // when the reply is compared.
    fields.insert(QStringLiteral("Fecha"), close ? QStringLiteral("1") : QStringLiteral("0"));
    fields.insert(QStringLiteral("Efectuar"), settle ? QStringLiteral("1") : QStringLiteral("0"));
    // An empty series is sent as empty: the series the server then chose
    // cannot be told from another's.
    WriteOutcomes::Sent sent;
    sent.add({QStringLiteral("Doc"), QStringLiteral("Tipo_Documento")}, type);
    sent.add(QStringLiteral("Serie"), series);
    sent.add(QStringLiteral("Fecha"), fields.value(u"Fecha"), _sameFlag);
    sent.add(QStringLiteral("Efectuar"), fields.value(u"Efectuar"), _sameFlag);
    return {Kind::documentCreate, std::move(fields), std::move(sent)};
}

RepairWrite RepairEditorService::uploadFile(QString name, QString description, const QByteArray &content)
{
    Row fields;
    fields.insert(QStringLiteral("Nome_Ficheiro"), name);
    fields.insert(QStringLiteral("Descricao"), description);
    // The whole content travels as Base64 text inside one field, four characters for each three
    // bytes, so a 3 MB file makes a request of about 4 MB.
    fields.insert(QStringLiteral("Conteudo"), QString::fromLatin1(content.toBase64()));
    // The type is derived from the file name alone; the content is not looked at.
    fields.insert(QStringLiteral("Tipo_Ficheiro"), RepairRecord::mediaType(name));
    WriteOutcomes::Sent sent;
    sent.add({QStringLiteral("Nome_Ficheiro"), QStringLiteral("Ficheiro")}, name);
    sent.add({QStringLiteral("NOME"), QStringLiteral("Nome"), QStringLiteral("Descricao")}, description);
    sent.add(QStringLiteral("Conteudo"), fields.value(u"Conteudo"));
    sent.add(QStringLiteral("Tipo_Ficheiro"), fields.value(u"Tipo_Ficheiro"));
    return {Kind::fileUpload, std::move(fields), std::move(sent)};
}

// Gives for each kind the function that names a row and, where needed, the key and values to look
// for. The key of a write must be built exactly as that of a row, trimming included, or the row
// would not be recognised.
WriteOutcomes::Expected RepairEditorService::expected(const RepairWrite &write)
{
    using Expected = WriteOutcomes::Expected;
    const Row &f = write.fields;
    // The names are captured by copy, because the returned function is used after this call has
    // ended.
    const auto keyed = [](QStringList names) {
        return [names](const Row &row) { return row.firstNonBlank(names).trimmed(); };
    };
    // A variable's value is known by the variable and its stamp, as its
    // update and deletion send them.
    const auto variableKey = [](const Row &row) {
        const QString name = row.value(u"Variavel").trimmed();
        return name.isEmpty() ? QString() : name + u'|' + RepairRecord::variableDate(row.value(u"Data").trimmed());
    };
    switch (write.kind) {
    case Kind::lineCreate:
        return Expected::added(keyed({QStringLiteral("Linha")}), write.sent);
    case Kind::lineDelete:
        return Expected::removed(keyed({QStringLiteral("Linha")}), f.value(u"Linha").trimmed());
    case Kind::variableCreate:
        return Expected::added(variableKey, write.sent);
    // The key is made from the write's own fields, whose `Data` already went through variableDate
    // in saveVariable and goes through it again here. The match relies on that function leaving
    // its own result unchanged.
    case Kind::variableUpdate:
        return Expected::changed(variableKey, variableKey(f), write.sent);
    case Kind::variableDelete:
        return Expected::removed(variableKey, variableKey(f));
    // Saving an answer is looked for as a change of the row with that `Facilidade`, not as a new
    // row.
    case Kind::actionSave:
        return Expected::changed(keyed({QStringLiteral("Facilidade")}), f.value(u"Facilidade").trimmed(), write.sent);
    case Kind::emailSend: {
        // No line proves nothing, since the server may leave none.
        const auto line = [](const Row &row) {
            return row.value(u"Data").trimmed() + u'|' + row.firstNonBlank({u"Estado_Descricao", u"Estado"})
                + u'|' + row.value(u"Evento");
        };
        return Expected::logged(line, write.sent);
    }
    case Kind::documentCreate: {
        // Type and number are joined, as the same number may occur under another type: `Doc` "FT"
        // with number "12" gives "FT|12". A row without a number gets an empty key.
        const auto document = [](const Row &row) {
            const QString number = row.firstNonBlank({u"Numero_Documento", u"Documento"}).trimmed();
            return number.isEmpty() ? QString() : row.value(u"Doc").trimmed() + u'|' + number;
        };
        return Expected::added(document, write.sent);
    }
    case Kind::fileUpload: {
        // The link is preferred as the key. Without one, name and date are joined, so that two
        // uploads of the same name on different dates stay apart.
        const auto file = [](const Row &row) {
            const QString link = row.firstNonBlank({u"HL", u"Url"}).trimmed();
            if (!link.isEmpty())
                return link;
            const QString name = row.firstNonBlank({u"Nome_Ficheiro", u"Ficheiro"}).trimmed();
            return name.isEmpty() ? QString() : name + u'|' + row.value(u"Data").trimmed();
        };
        return Expected::added(file, write.sent);
    }
    // These kinds are listed by name and not under a default, so that the compiler can warn when a
    // new kind is added without a decision here.
    case Kind::create:
    case Kind::save:
    case Kind::move:
    case Kind::transfer:
        break;
    }
    return Expected::unknowable();
}

// Only builds the write; nothing is sent before send(). Unlike the other builders this one and the
// next need the repair's own number, because it is part of the fields.
RepairWrite RepairEditorService::moveToCustomer(QString customer) const
{
    return _moveTo(Kind::move, QStringLiteral("Entidade"), std::move(customer));
}

RepairWrite RepairEditorService::transferToCompany(QString company) const
{
    return _moveTo(Kind::transfer, QStringLiteral("Empresa"), std::move(company));
}

RepairWrite RepairEditorService::_moveTo(Kind kind, const QString &field, QString target) const
{
    // Sent as `Reparacao_` and `Entidade_` or `Empresa_`; the record holds
    // them without the underscore.
    Row fields;
    // Goes out beside the plain `Reparacao` that _send adds to the request. For a move the second
    // name becomes "Entidade" plus the underscore, "Entidade_".
    fields.insert(QStringLiteral("Reparacao_"), _identifier);
    fields.insert(field + u'_', target);
    WriteOutcomes::Sent sent;
    sent.add(QStringLiteral("Reparacao"), _identifier);
    sent.add(field, target);
    return {kind, std::move(fields), std::move(sent)};
}

// Gives the new repair's number for a creation and an empty text for the other kinds. The write is
// taken by value and used up, so a caller that moves it in must call expected() on it beforehand.
QCoro::Task<QString> RepairEditorService::send(RepairWrite write) const
{
    // Creation has its own path because its reply must be searched for the new number, while the
    // rows of the other writes are dropped once they have been checked.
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
    // Takes the first row that is both confirmed and numbered. With a first row of `Confirmado`
    // "0" and `Reparacao` "5" and a second of "1" and " 812 ", the result is "812"; the number of
    // the unconfirmed row is passed over.
    for (const Row &row : rows) {
        const QString identifier = row.value(u"Reparacao");
        if (_confirmed(row) && !identifier.trimmed().isEmpty())
            co_return identifier.trimmed();
    }
    // Confirmed without its number: made, but which one only the list shows.
    throw BrevantException(unconfirmedText, BrevantException::unconfirmed);
}
