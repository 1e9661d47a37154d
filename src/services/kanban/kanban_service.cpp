#include "services/kanban/kanban_service.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/kanban/kanban_literal.h"
#include "services/client/xml_request_writer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

QString _flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// How each write shows in its tab read again: by the row it adds, changes
// or removes, keyed as the tab's rows are.
using Expected = WriteOutcomes::Expected;
using Sent = WriteOutcomes::Sent;

WriteOutcomes::RowKey _keyed(QString name)
{
    return [name](const Row &row) { return row.value(name).trimmed(); };
}

// The Data tab and the map are one record each.
WriteOutcomes::RowKey _single()
{
    return [](const Row &) { return QStringLiteral("1"); };
}

bool _sameFlag(const QString &held, const QString &sent)
{
    const QString a = held.trimmed().toLower(), b = sent.trimmed().toLower();
    const auto on = [](const QString &text) { return text == u"1" || text == u"true" || text == u"yes"; };
    return on(a) == on(b);
}

} // namespace

KanbanCardWrite::KanbanCardWrite(QString operation, Row fields, WriteOutcomes::Expected expected)
    : _operation(std::move(operation)), _fields(std::move(fields)), _expected(std::move(expected))
{ }

KanbanCardWrite KanbanCardWrite::save(QString values, Row edited)
{
    return {QStringLiteral("Save"), Row{{QStringLiteral("Values"), values}},
            Expected::changed(_single(), QStringLiteral("1"), Sent::of(edited))};
}

// No tab the dialog reads gives the hold back.
KanbanCardWrite KanbanCardWrite::wait(bool waiting)
{
    return {QStringLiteral("Wait"), Row{{QStringLiteral("Wait"), _flag(waiting)}}, Expected::unknowable()};
}

KanbanCardWrite KanbanCardWrite::addUser(QString user, bool coOwner)
{
    const Sent sent = Sent().add(QStringLiteral("UserID"), user);
    return {QStringLiteral("User.Add"), Row{{QStringLiteral("User"), user}, {QStringLiteral("CoOwner"), _flag(coOwner)}},
            Expected::added(_keyed(QStringLiteral("UserID")), sent)};
}

KanbanCardWrite KanbanCardWrite::deleteUser(QString user)
{
    return {QStringLiteral("User.Delete"), Row{{QStringLiteral("User"), user}},
            Expected::removed(_keyed(QStringLiteral("UserID")), user.trimmed())};
}

KanbanCardWrite KanbanCardWrite::addNote(QString recipient, QString text)
{
    const Row fields{{QStringLiteral("To"), recipient}, {QStringLiteral("Message"), text}};
    return {QStringLiteral("Note.Add"), fields, Expected::added(_keyed(QStringLiteral("IDMessage")), Sent::of(fields))};
}

KanbanCardWrite KanbanCardWrite::react(QString messageId, bool like, QString date)
{
    const Row fields{{QStringLiteral("IDMessage"), messageId},
                     {QStringLiteral("Like"), _flag(like)},
                     {QStringLiteral("Dislike"), _flag(!like)},
                     {QStringLiteral("Data"), date}};
    const Sent sent = Sent()
                          .add(QStringLiteral("Like"), _flag(like), _sameFlag)
                          .add(QStringLiteral("Dislike"), _flag(!like), _sameFlag);
    return {QStringLiteral("Note.React"), fields,
            Expected::changed(_keyed(QStringLiteral("IDMessage")), messageId.trimmed(), sent)};
}

KanbanCardWrite KanbanCardWrite::addFile(const KanbanFiles::ChosenFile &file, QString description)
{
    Row fields = KanbanFiles::uploadFields(file, description);
    const Sent sent = Sent()
                          .add(QStringLiteral("Nome_Ficheiro"), fields.value(u"Nome_Ficheiro"))
                          .add(QStringLiteral("Nome"), fields.value(u"Descricao"));
    return {QStringLiteral("File.Add"), std::move(fields), Expected::added(_keyed(QStringLiteral("Ficheiro")), sent)};
}

KanbanCardWrite KanbanCardWrite::deleteFile(QString file, QString date)
{
    return {QStringLiteral("File.Delete"), Row{{QStringLiteral("Ficheiro"), file}, {QStringLiteral("Data"), date}},
            Expected::removed(_keyed(QStringLiteral("Ficheiro")), file.trimmed())};
}

KanbanCardWrite KanbanCardWrite::saveMap(QString address, QString latitude, QString longitude)
{
    const Row fields{{QStringLiteral("Morada"), address}, {QStringLiteral("X"), latitude}, {QStringLiteral("Y"), longitude}};
    return {QStringLiteral("Maps.Save"), fields, Expected::changed(_single(), QStringLiteral("1"), Sent::of(fields))};
}

KanbanCardWrite KanbanCardWrite::addLink(QString url, QString note)
{
    const Row fields{{QStringLiteral("URL"), url}, {QStringLiteral("Observacao"), note}};
    return {QStringLiteral("Link.Add"), fields, Expected::added(_keyed(QStringLiteral("Link")), Sent::of(fields))};
}

KanbanCardWrite KanbanCardWrite::deleteLink(QString link)
{
    return {QStringLiteral("Link.Delete"), Row{{QStringLiteral("Link"), link}},
            Expected::removed(_keyed(QStringLiteral("Link")), link.trimmed())};
}

KanbanService::KanbanService(std::shared_ptr<BrevantService> client, BrevantSession session)
    : _client(std::move(client)), _session(std::move(session))
{ }

QString KanbanService::unconfirmedText()
{
    return QStringLiteral("O servidor não confirmou a operação. Atualize antes de repetir.");
}

QCoro::Task<RowList> KanbanService::_call(QString operation, Row fields, QString id, bool readOnly) const
{
    // Copied before the first suspension: the service may go meanwhile.
    const std::shared_ptr<BrevantService> client = _client;
    const BrevantSession session = _session;
    BrevantExecuteOptions options{
        .fields = std::move(fields), .includeEmptyFields = true, .query = std::move(id), .readOnly = readOnly};
    RowList rows = co_await client->execute(session, QStringLiteral("Kanban.") + operation, std::move(options));
    co_return rows;
}

bool KanbanService::confirmed(const RowList &rows)
{
    for (const Row &row : rows) {
        const QString value = row.value(u"Confirmado");
        if (value == u"1" || value == u"true")
            return true;
    }
    return false;
}

QCoro::Task<RowList> KanbanService::_write(QString operation, QString id, Row fields) const
{
    RowList rows = co_await _call(std::move(operation), std::move(fields), std::move(id), false);
    if (!confirmed(rows))
        throw BrevantException(unconfirmedText(), BrevantException::unconfirmed, false);
    co_return rows;
}

QCoro::Task<RowList> KanbanService::_read(QString operation, Row fields, QString id) const
{
    return _call(std::move(operation), std::move(fields), std::move(id), true);
}

QCoro::Task<RowList> KanbanService::lookup() const
{
    RowList rows = co_await _read(QStringLiteral("Lookup"));
    co_return rows;
}

QCoro::Task<QList<KanbanBoard>> KanbanService::boards(QString templateCode, QString begin, QString end,
                                                      bool openOnly) const
{
    const Row filter{
        {QStringLiteral("Cards"), templateCode},
        {QStringLiteral("User"), _session.utilizador},
        {QStringLiteral("Begin"), begin},
        {QStringLiteral("End"), end},
        {QStringLiteral("Open"), openOnly ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("Agenda"), QStringLiteral("0")},
    };
    const RowList rows = co_await _read(QStringLiteral("Query"), filter);
    co_return readBoards(rows);
}

QCoro::Task<> KanbanService::create(QString cardId, QString templateCode) const
{
    const Row fields{{QStringLiteral("Cards"), templateCode}};
    co_await _write(QStringLiteral("Create"), cardId, fields);
}

QCoro::Task<> KanbanService::move(QString cardId, QString columnId) const
{
    const Row fields{{QStringLiteral("State"), columnId}};
    co_await _write(QStringLiteral("Move"), cardId, fields);
}

QCoro::Task<> KanbanService::paintColumn(QString columnId, QString templateCode, QString color) const
{
    const Row fields{{QStringLiteral("Cards"), templateCode}, {QStringLiteral("Color"), color}};
    co_await _write(QStringLiteral("Column.Color"), columnId, fields);
}

QList<KanbanBoard> KanbanService::readBoards(const RowList &rows)
{
    QStringList payloads;
    for (const Row &row : rows) {
        const QString payload = row.value(u"Payload");
        if (!payload.trimmed().isEmpty())
            payloads.append(payload);
    }
    QString joined = payloads.join(u',');
    if (joined.trimmed().isEmpty())
        return {};
    if (!joined.trimmed().startsWith(u'['))
        joined = u'[' + joined + u']';
    const QVariant parsed = KanbanLiteral::parse(joined);
    if (parsed.typeId() != QMetaType::QVariantList)
        throw FormatException(QStringLiteral("Resposta do quadro Kanban inválida."));
    QList<KanbanBoard> boards;
    for (const QVariant &element : parsed.toList()) {
        if (element.typeId() == QMetaType::QVariantMap)
            boards.append(KanbanBoard{element.toMap()});
    }
    return boards;
}

QCoro::Task<QList<KanbanField>> KanbanService::fields(QString cardId) const
{
    const RowList rows = co_await _read(QStringLiteral("Read"), {}, std::move(cardId));
    co_return readFields(rows);
}

QCoro::Task<RowList> KanbanService::list(KanbanCardList list, QString cardId) const
{
    static const QString operations[] = {
        QStringLiteral("Users"), QStringLiteral("Notes"), QStringLiteral("Files"),
        QStringLiteral("History"), QStringLiteral("Maps"), QStringLiteral("Links"),
    };
    RowList rows = co_await _read(operations[int(list)], {}, std::move(cardId));
    co_return rows;
}

QCoro::Task<> KanbanService::write(QString cardId, KanbanCardWrite change) const
{
    co_await _write(std::move(change._operation), std::move(cardId), std::move(change._fields));
}

QList<KanbanField> KanbanService::readFields(const RowList &rows)
{
    QList<KanbanField> fields;
    for (const Row &row : rows) {
        const QString payload = row.value(u"Payload");
        if (payload.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw FormatException(QStringLiteral("Dados Kanban inválidos"));
        KanbanField field{document.object().toVariantMap(), row.value(u"Stamp", QString())};
        const QString caption = row.value(u"Descricao").trimmed();
        if (!caption.isEmpty())
            field.data.insert(QStringLiteral("label"), row.value(u"Descricao"));
        fields.append(std::move(field));
    }
    return fields;
}

Row KanbanService::editedFields(const QList<KanbanField> &fields, const QHash<QString, QString> &values)
{
    Row edited;
    for (const KanbanField &field : fields) {
        if (!field.writable())
            continue;
        const auto value = values.constFind(field.id());
        if (value != values.cend() && *value != field.value())
            edited.insert(field.id(), *value);
    }
    return edited;
}

QString KanbanService::changedFields(const QList<KanbanField> &fields, const QHash<QString, QString> &values)
{
    const Row edited = editedFields(fields, values);
    XmlRequestWriter writer;
    writer.start(u"fields");
    for (const KanbanField &field : fields) {
        const QString bind = field.id();
        if (!field.writable() || !edited.contains(bind))
            continue;
        writer.start(u"field", {{u"id", bind}, {u"stamp", field.stamp}}).text(edited.value(bind)).end();
        if (!writer.refusedField().isEmpty())
            throw BrevantException(XmlRequestWriter::uncarriableMessage(field.label().isEmpty() ? bind : field.label()),
                                   BrevantException::invalidRequest);
    }
    writer.end();
    return writer.content();
}

QString KanbanService::newId()
{
    quint8 bytes[16];
    for (quint8 &byte : bytes)
        byte = quint8(QRandomGenerator::system()->bounded(256));
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), 16).toHex());
    return hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}
