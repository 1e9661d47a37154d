/*
 * Speaks to the server's kanban operations and turns replies into records. A change is first built
 * as a value by a named factory, which packs the operation, its fields and the sign it should
 * leave in data read later; write() sends it, and judge() looks for that sign when the outcome is
 * in doubt. Every operation goes through _call(): _read() marks it read-only, and _write() also
 * demands a confirmed row. Boards and fields arrive as text in Payload columns, which readBoards()
 * and readFields() parse.
 */
#include "services/kanban/kanban_service.h"

#include "platform/http_client.h"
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
    // The name is captured by value because the function is used long after this returns. Row keys
    // are trimmed, so the factories trim the identifiers they compare with them.
    return [name](const Row &row) { return row.value(name).trimmed(); };
}

// The Data tab and the map are one record each.
WriteOutcomes::RowKey _single()
{
    // A constant key makes the tab's row match the "1" that save() and saveMap() pass as the key
    // to look for.
    return [](const Row &) { return QStringLiteral("1"); };
}

bool _sameFlag(const QString &held, const QString &sent)
{
    const QString a = held.trimmed().toLower(), b = sent.trimmed().toLower();
    // Anything else, an empty text included, is off, so "yes" matches "1" and "" matches "0".
    const auto on = [](const QString &text) { return text == u"1" || text == u"true" || text == u"yes"; };
    return on(a) == on(b);
}

// A colour written back with or without its "#", in either case.
bool _sameColour(const QString &held, const QString &sent)
{
    // "#ff8800" and "FF8800" both become "FF8800".
    const auto bare = [](QString text) {
        text = text.trimmed();
        if (text.startsWith(u'#'))
            text.remove(0, 1);
        return text.toUpper();
    };
    return bare(held) == bare(sent);
}

} // namespace

// _file is not set here: only addFile() fills it, and judge() takes another path when it is there.
KanbanCardWrite::KanbanCardWrite(QString operation, Row fields, WriteOutcomes::Expected expected, bool readsFirst)
    : _operation(std::move(operation)), _fields(std::move(fields)), _expected(std::move(expected)),
      _readsFirst(readsFirst)
{ }

// The values are what is sent; the edited row serves only to judge the result. Both must describe
// the same edit, as changedFields() and editedFields() do when given the same arguments.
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

// The Users list names the user, not whether a co-owner: a new row cannot
// say which was added.
KanbanCardWrite KanbanCardWrite::addUser(QString user, bool coOwner)
{
    const Row fields{{QStringLiteral("User"), user}, {QStringLiteral("CoOwner"), _flag(coOwner)}};
    // The user goes out as "User" but is looked for under "UserID", the name the list gives it.
    const Sent sent = Sent()
                          .add(QStringLiteral("UserID"), fields.value(u"User"))
                          .add(QStringLiteral("CoOwner"), fields.value(u"CoOwner"), _sameFlag);
    return {QStringLiteral("User.Add"), fields, Expected::added(_keyed(QStringLiteral("UserID")), sent), true};
}

KanbanCardWrite KanbanCardWrite::deleteUser(QString user)
{
    return {QStringLiteral("User.Delete"), Row{{QStringLiteral("User"), user}},
            Expected::removed(_keyed(QStringLiteral("UserID")), user.trimmed())};
}

KanbanCardWrite KanbanCardWrite::addNote(QString recipient, QString text)
{
    const Row fields{{QStringLiteral("To"), recipient}, {QStringLiteral("Message"), text}};
    // The new note's IDMessage is not known when it is sent, so the recipient and text have to
    // identify it.
    return {QStringLiteral("Note.Add"), fields, Expected::added(_keyed(QStringLiteral("IDMessage")), Sent::of(fields)),
            true};
}

// The note's date goes back as its row gave it: the server's to change.
KanbanCardWrite KanbanCardWrite::react(QString messageId, bool like, QString date)
{
    // The two flags are always opposites: like = false sends Like 0 and Dislike 1, which is a
    // dislike and not the removal of a reaction.
    const Row fields{{QStringLiteral("IDMessage"), messageId},
                     {QStringLiteral("Like"), _flag(like)},
                     {QStringLiteral("Dislike"), _flag(!like)},
                     {QStringLiteral("Data"), date}};
    const Sent sent = Sent()
                          .add(QStringLiteral("IDMessage"), fields.value(u"IDMessage"))
                          .add(QStringLiteral("Like"), fields.value(u"Like"), _sameFlag)
                          .add(QStringLiteral("Dislike"), fields.value(u"Dislike"), _sameFlag);
    return {QStringLiteral("Note.React"), fields,
            Expected::changed(_keyed(QStringLiteral("IDMessage")), messageId.trimmed(), sent), true};
}

KanbanCardWrite KanbanCardWrite::addFile(const KanbanFiles::ChosenFile &file, QString description)
{
    Row fields = KanbanFiles::uploadFields(file, description);
    // Read from the fields before they are moved into the write below. The description is sent as
    // "Descricao" but looked for as "Nome".
    const Sent sent = Sent()
                          .add(QStringLiteral("Nome_Ficheiro"), fields.value(u"Nome_Ficheiro"))
                          .add(QStringLiteral("Nome"), fields.value(u"Descricao"))
                          .add(QStringLiteral("Tipo"), fields.value(u"Tipo"))
                          .add(QStringLiteral("Conteudo"), fields.value(u"Conteudo"));
    KanbanCardWrite write{QStringLiteral("File.Add"), std::move(fields),
                          Expected::added(_keyed(QStringLiteral("Ficheiro")), sent), true};
    // Its presence sends judge() through findCreated(), which can read a listed file's content as
    // well as its row.
    write._file = sent;
    return write;
}

KanbanCardWrite KanbanCardWrite::deleteFile(QString file, QString date)
{
    // The date is part of the request only; the removal is recognised by the file's key alone.
    return {QStringLiteral("File.Delete"), Row{{QStringLiteral("Ficheiro"), file}, {QStringLiteral("Data"), date}},
            Expected::removed(_keyed(QStringLiteral("Ficheiro")), file.trimmed())};
}

KanbanCardWrite KanbanCardWrite::saveMap(QString address, QString latitude, QString longitude)
{
    // X carries the latitude and Y the longitude; swapping them would misplace the address.
    const Row fields{{QStringLiteral("Morada"), address}, {QStringLiteral("X"), latitude}, {QStringLiteral("Y"), longitude}};
    return {QStringLiteral("Maps.Save"), fields, Expected::changed(_single(), QStringLiteral("1"), Sent::of(fields)),
            true};
}

KanbanCardWrite KanbanCardWrite::addLink(QString url, QString note)
{
    const Row fields{{QStringLiteral("URL"), url}, {QStringLiteral("Observacao"), note}};
    return {QStringLiteral("Link.Add"), fields, Expected::added(_keyed(QStringLiteral("Link")), Sent::of(fields)),
            true};
}

KanbanCardWrite KanbanCardWrite::deleteLink(QString link)
{
    return {QStringLiteral("Link.Delete"), Row{{QStringLiteral("Link"), link}},
            Expected::removed(_keyed(QStringLiteral("Link")), link.trimmed())};
}

// `columns` tells judge() whether to look among columns or cards, and `opened` is the row as it
// stood before the write.
KanbanBoardWrite::KanbanBoardWrite(QString operation, QString id, Row fields, WriteOutcomes::Sent sent, bool columns,
                                   Row opened)
    : _operation(std::move(operation)), _id(std::move(id)), _fields(std::move(fields)), _sent(std::move(sent)),
      _columns(columns), _opened(std::move(opened))
{ }

// The identifier is this write's own: the card keyed by it can be no
// other's, and no other new card can be it.
KanbanBoardWrite KanbanBoardWrite::create(QString cardId, QString templateCode)
{
    const Row fields{{QStringLiteral("Cards"), templateCode}};
    // The last argument is an empty row: a card about to be created has no earlier state.
    return {QStringLiteral("Create"), std::move(cardId), fields, Sent::of(fields), false, Row()};
}

KanbanBoardWrite KanbanBoardWrite::move(QString cardId, QString fromColumn, QString toColumn, QString templateCode)
{
    const Row fields{{QStringLiteral("State"), toColumn}};
    // Built before cardId is moved into the result below, since a moved-from string can no longer
    // be relied on.
    Row opened{{QStringLiteral("id"), cardId}, {QStringLiteral("State"), fromColumn}, {QStringLiteral("Cards"), templateCode}};
    return {QStringLiteral("Move"), std::move(cardId), fields, Sent::of(fields), false, std::move(opened)};
}

KanbanBoardWrite KanbanBoardWrite::paintColumn(QString columnId, QString fromColor, QString color, QString templateCode)
{
    const Row fields{{QStringLiteral("Cards"), templateCode}, {QStringLiteral("Color"), color}};
    // The colour needs its own comparison because the server may write it back in another form;
    // the template code is compared as it is.
    const Sent sent = Sent()
                          .add(QStringLiteral("Cards"), fields.value(u"Cards"))
                          .add(QStringLiteral("Color"), fields.value(u"Color"), _sameColour);
    Row opened{{QStringLiteral("id"), columnId}, {QStringLiteral("Color"), fromColor}, {QStringLiteral("Cards"), templateCode}};
    return {QStringLiteral("Column.Color"), std::move(columnId), fields, sent, true, std::move(opened)};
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
    // Empty fields are sent rather than dropped, so that clearing a value reaches the server. The
    // record's id travels as the query, apart from the fields.
    BrevantExecuteOptions options{
        .fields = std::move(fields), .includeEmptyFields = true, .query = std::move(id), .readOnly = readOnly};
    // The prefix is added here, so callers pass bare names such as "Query" or "Note.Add".
    RowList rows = co_await client->execute(session, QStringLiteral("Kanban.") + operation, std::move(options));
    co_return rows;
}

bool KanbanService::confirmed(const RowList &rows)
{
    for (const Row &row : rows) {
        const QString value = row.value(u"Confirmado");
        // One confirmed row is enough. The match is exact: "True" or a value with blanks around it
        // does not count.
        if (value == u"1" || value == u"true")
            return true;
    }
    return false;
}

QCoro::Task<RowList> KanbanService::_write(QString operation, QString id, Row fields) const
{
    RowList rows = co_await _call(std::move(operation), std::move(fields), std::move(id), false);
    // The call went through but its effect is unknown, so this is reported as unconfirmed and not
    // as a refusal. An empty reply ends here too.
    if (!confirmed(rows))
        throw BrevantException(unconfirmedText(), BrevantException::unconfirmed, false);
    co_return rows;
}

QCoro::Task<RowList> KanbanService::_read(QString operation, Row fields, QString id) const
{
    // Not a coroutine itself: it hands on the task of _call(), whose frame owns the moved
    // arguments.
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
    // Built in full before the wait, so neither the session nor the service is needed once the
    // reply arrives.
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

QCoro::Task<> KanbanService::write(KanbanBoardWrite change) const
{
    // The change was taken by value, so the coroutine owns it and may empty it. A normal return
    // means the server confirmed the write; otherwise this throws.
    co_await _write(std::move(change._operation), std::move(change._id), std::move(change._fields));
}

WriteOutcomes::Reread KanbanService::judge(const KanbanBoardWrite &change, const QList<KanbanBoard> &boards,
                                           const QString &templateCode)
{
    // The template code is copied into the rows from the argument, not read from the payload, so
    // it must be the one these boards were queried with.
    const RowList rows = change._columns ? columnRows(boards, templateCode) : cardRows(boards, templateCode);
    // Moving card 7 from A to B compares an opened row with State A against the board read again,
    // where row 7 should now have State B.
    return Expected::changed(_keyed(QStringLiteral("id")), change._id.trimmed(), change._sent).in({change._opened}, rows);
}

RowList KanbanService::cardRows(const QList<KanbanBoard> &boards, const QString &templateCode)
{
    RowList rows;
    for (const KanbanBoard &board : boards) {
        // State is the id of the column that holds the card, the same value move() sends under
        // that name.
        for (const KanbanCard &card : board.cards())
            rows.append(Row{{QStringLiteral("id"), card.id()},
                            {QStringLiteral("State"), board.id()},
                            {QStringLiteral("Cards"), templateCode}});
    }
    return rows;
}

RowList KanbanService::columnRows(const QList<KanbanBoard> &boards, const QString &templateCode)
{
    RowList rows;
    // A column without a colour of its own is listed as "Navy", the default of color().
    for (const KanbanBoard &board : boards)
        rows.append(Row{{QStringLiteral("id"), board.id()},
                        {QStringLiteral("Color"), board.color()},
                        {QStringLiteral("Cards"), templateCode}});
    return rows;
}

QList<KanbanBoard> KanbanService::readBoards(const RowList &rows)
{
    QStringList payloads;
    for (const Row &row : rows) {
        const QString payload = row.value(u"Payload");
        // Blank payloads are dropped before joining, as they would leave a comma with no value in
        // front of it, which the reader refuses.
        if (!payload.trimmed().isEmpty())
            payloads.append(payload);
    }
    QString joined = payloads.join(u',');
    // No payload at all means no columns, not an error.
    if (joined.trimmed().isEmpty())
        return {};
    // Rows may each carry a bare object: "{id:1}" and "{id:2}" become "[{id:1},{id:2}]". A text
    // that already opens with a bracket is parsed as it stands.
    if (!joined.trimmed().startsWith(u'['))
        joined = u'[' + joined + u']';
    const QVariant parsed = KanbanLiteral::parse(joined);
    if (parsed.typeId() != QMetaType::QVariantList)
        throw FormatException(QStringLiteral("Resposta do quadro Kanban inválida."));
    QList<KanbanBoard> boards;
    for (const QVariant &element : parsed.toList()) {
        // Elements that are not maps, such as a null, are passed over.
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
    // Indexed by the number of the enumerator, so the order must follow KanbanCardList. A new
    // enumerator needs its name at the same position, or the wrong tab is read or the index runs
    // past the end.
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

QCoro::Task<WriteOutcomes::Reread> KanbanService::judge(KanbanCardWrite change, RowList before, RowList after) const
{
    // Apart from an added file, the rows before and after settle the matter without another
    // request.
    if (!change._file)
        co_return change._expected.in(before, after);
    // The reader holds a copy of the service rather than `this`, which may be gone while
    // findCreated() waits.
    const KanbanService api = *this;
    const WriteOutcomes::RecordReader read = [api](Row listed) { return api.file(std::move(listed)); };
    // file() supplies Tipo and Conteudo under the names addFile() put in its set, so a new entry
    // can be compared by content too.
    const WriteOutcomes::Created found = co_await WriteOutcomes::findCreated(
        std::move(before), std::move(after), _keyed(QStringLiteral("Ficheiro")), *change._file, read);
    co_return found.reread;
}

// Reads a listed file back as its type and Base64 content. A link that cannot be read, an address
// outside the server, a failed request or a status other than 200 gives nullopt, so a caller sees
// "not readable" instead of an exception for these.
QCoro::Task<std::optional<Row>> KanbanService::file(Row listed) const
{
    // Held locally because the client is still in use across the wait below.
    const std::shared_ptr<BrevantService> client = _client;
    QUrl address;
    try {
        address = KanbanFiles::link(listed.value(u"HL"));
    } catch (const BrevantException &) {
        co_return std::nullopt;
    }
    // The address comes from a listed row, so it is compared with the service's own before any
    // request is made; a link to another host is not fetched.
    if (!KanbanFiles::onServer(address, QUrl(client->api())))
        co_return std::nullopt;
    const std::shared_ptr<HttpClient> http = client->client();
    // The size limit is passed along so that a large file is not taken into memory without bound.
    const HttpClient::Response response =
        co_await http->get(address, {}, client->timeLimits().standard, KanbanFiles::maximumSize);
    if (response.failure != HttpClient::Response::Failure::None || response.status != 200)
        co_return std::nullopt;
    // "text/plain; charset=utf-8" names the type "text/plain".
    const QString type = QString::fromLatin1(response.contentType).section(u';', 0, 0).trimmed();
    co_return Row{{QStringLiteral("Tipo"), type}, {QStringLiteral("Conteudo"), QString::fromLatin1(response.body.toBase64())}};
}

QList<KanbanField> KanbanService::readFields(const RowList &rows)
{
    QList<KanbanField> fields;
    for (const Row &row : rows) {
        const QString payload = row.value(u"Payload");
        // A row without a payload describes no field and is skipped, unlike a payload that does
        // not parse.
        if (payload.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
        // This payload is strict JSON, unlike the board's. One bad row stops the whole reading, so
        // a form is not shown with a field silently missing.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw FormatException(QStringLiteral("Dados Kanban inválidos"));
        KanbanField field{document.object().toVariantMap(), row.value(u"Stamp", QString())};
        // The row's own caption overrides the label in the payload. Blanks alone do not count as a
        // caption, but one that counts is stored untrimmed.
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
        // A field absent from `values` was not touched, and one whose text equals the original is
        // no edit. The comparison is textual, so "5.0" in place of "5" is a change.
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
    // Walks the fields and not the edited row, which keeps the order of the reply and gives access
    // to each stamp.
    for (const KanbanField &field : fields) {
        const QString bind = field.id();
        // writable() is asked again because a read-only field could share its id with an edited
        // one.
        if (!field.writable() || !edited.contains(bind))
            continue;
        writer.start(u"field", {{u"id", bind}, {u"stamp", field.stamp}}).text(edited.value(bind)).end();
        // Checked after each field, while it is still known which one the writer refused; the
        // message names its label, or its id when it has none.
        if (!writer.refusedField().isEmpty())
            throw BrevantException(XmlRequestWriter::uncarriableMessage(field.label().isEmpty() ? bind : field.label()),
                                   BrevantException::invalidRequest);
    }
    // With nothing edited the result is an empty "fields" element, not an empty text.
    writer.end();
    return writer.content();
}

// Makes a random version 4 UUID, so a new card's identifier is known before the server is asked to
// create it.
QString KanbanService::newId()
{
    quint8 bytes[16];
    // The bound is exclusive, so each byte takes a value from 0 to 255.
    for (quint8 &byte : bytes)
        byte = quint8(QRandomGenerator::system()->bounded(256));
    // The high half becomes the version: 0xB7 gives 0x07 | 0x40 = 0x47, so the third group starts
    // with 4.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    // The top two bits become 10, the variant: 0xC5 gives 0x05 | 0x80 = 0x85, and the fourth group
    // starts with 8, 9, a or b.
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), 16).toHex());
    // The 32 digits are cut into groups of 8, 4, 4, 4 and 12.
    return hex.left(8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}
