/*
 * Reads and changes what one user may do on one card, and accepts a reply only when it is
 * complete. An operation packs its arguments into a Row, sends it through KanbanService, and
 * passes the rows that come back to snapshot() or stateOptions(). For a write whose reply was
 * lost, sentBySet() describes the switches to look for and reread() compares a fresh row with the
 * one held before. The operations are const, so the object itself keeps no trace of what was read.
 */
#include "services/kanban/kanban_permissions_service.h"

#include "services/client/brevant_exception.h"
#include "texts/ferv_text.h"

#include <algorithm>

const QList<KanbanPermission> &KanbanPermission::all()
{
    // The column is the key looked up in reply rows and the id is what an update sends, and they
    // can differ: "State.Change" is switched by sending "Move". A reply row that lacks a clear
    // value for even one of these columns is refused by snapshot(), so an entry added here becomes
    // mandatory in every reply.
    static const QList<KanbanPermission> list{
        {"Requerimento", "Change", "Change", "Alterar"},
        {"Requerimento", "State.Change", "Move", "Mover"},
        {"Requerimento", "History.View", "History_View", "Histórico"},
        {"User", "User.View", "User_View", "Ver"},
        {"User", "User.Insert", "User_Insert", "Inserir"},
        {"User", "User.Delete", "User_Delete", "Eliminar"},
        {"Permissão", "Permisson.View", "Permission_View", "Ver"},
        {"Permissão", "Permisson.Change", "Permission_Change", "Alterar"},
        {"Mapas", "Maps.View", "Maps_View", "Ver"},
        {"Mapas", "Maps.Change", "Maps_Change", "Alterar"},
        {"Arquivo", "File.View", "File_View", "Ver"},
        {"Arquivo", "File.Insert", "File_Insert", "Criar"},
        {"Arquivo", "File.Delete", "File_Delete", "Eliminar"},
        {"Agenda", "Agenda.Insert", "Agenda_Insert", "Criar"},
        {"Agenda", "Agenda.Delete", "Agenda_Delete", "Eliminar"},
        {"Nota", "Note.View", "Note_View", "Ver"},
        {"Nota", "Note.Insert", "Note_Insert", "Criar"},
        {"Nota", "Note.Delete", "Note_Delete", "Eliminar"},
        {"Link", "Link.View", "Link_View", "Ver"},
        {"Link", "Link.Insert", "Link_Insert", "Criar"},
        {"Link", "Link.Delete", "Link_Delete", "Eliminar"},
    };
    return list;
}

KanbanPermissionsService::KanbanPermissionsService(KanbanService api, QString cardId, QString userId)
    : _api(std::move(api)), _cardId(std::move(cardId)), _userId(std::move(userId))
{ }

bool KanbanPermissionsService::isYes(const QString &value)
{
    // Anything else, an empty or null text included, is a no.
    const QString lower = value.toLower();
    return lower == u"1" || lower == u"true";
}

// Returns the first row that passes, and throws when none does. A read needs only the clear
// permission columns; a write's reply must also repeat the values sent, be confirmed, and name the
// same card and user. Texts are compared without regard to case.
Row KanbanPermissionsService::snapshot(const RowList &rows, bool confirmation, const Row &echoes,
                                       const QString &cardId, const QString &userId)
{
    // An empty or unknown text is not taken as a no: it makes the whole row unfit.
    static const QStringList clear{"0", "1", "true", "false"};
    // A write's reply without its confirmation leaves the write unknown.
    const BrevantException refused(KanbanService::unconfirmedText(),
                                   confirmation ? BrevantException::unconfirmed : BrevantException::serviceError,
                                   false);
    // A write concerns one user on one card, so an empty reply or one of several rows cannot
    // confirm it.
    if (confirmation && rows.size() != 1)
        throw refused;
    for (const Row &row : rows) {
        bool qualifies = true;
        for (const KanbanPermission &permission : KanbanPermission::all()) {
            const QString value = row.value(permission.column);
            if (value.isNull() || !clear.contains(value.toLower())) {
                qualifies = false;
                break;
            }
        }
        // Empty for a read, where nothing was sent that could be repeated.
        for (const auto &[field, expected] : echoes) {
            if (row.value(field, QString()).toLower() != expected.toLower())
                qualifies = false;
        }
        if (!qualifies)
            continue;
        // A read has no confirmation to look for, so the clear columns are enough.
        if (!confirmation)
            return row;
        if (isYes(row.value(u"Confirmado", QString()))
            && row.value(u"IDRequest", QString()).toLower() == cardId.toLower()
            && row.value(u"User", QString()).toLower() == userId.toLower())
            return row;
    }
    throw refused;
}

QList<KanbanOption> KanbanPermissionsService::stateOptions(const RowList &rows)
{
    QList<KanbanOption> options;
    for (const Row &row : rows) {
        // Code is consulted only when State is null. A State that is present but empty stays
        // empty, and the row is then left out.
        QString code = row.value(u"State");
        if (code.isNull())
            code = row.value(u"Code", QString());
        if (code.isEmpty())
            continue;
        // The same rule holds for the label: an empty Label is kept, and only a null one moves on
        // to Name.
        QString label = row.value(u"Label");
        if (label.isNull())
            label = row.value(u"Name");
        if (label.isNull())
            label = FervText::tr(QStringLiteral("Sem descrição"));
        // Codes A "Open", B "Closed", A "Reopened" give two entries in this order: A "Reopened", B
        // "Closed".
        auto existing = std::find_if(options.begin(), options.end(),
                                     [&code](const KanbanOption &option) { return option.code == code; });
        if (existing != options.end())
            existing->label = label;
        else
            options.append({code, label});
    }
    return options;
}

QCoro::Task<Row> KanbanPermissionsService::read() const
{
    // Copied before the first suspension, as every operation here does.
    const QString cardId = _cardId;
    const QString userId = _userId;
    const Row fields{{QStringLiteral("User"), userId}};
    const RowList rows = co_await _api._read(QStringLiteral("Permissions"), fields, cardId);
    co_return snapshot(rows, false, {}, cardId, userId);
}

QCoro::Task<Row> KanbanPermissionsService::_write(QString operation, Row values) const
{
    const QString cardId = _cardId;
    const QString userId = _userId;
    Row fields{{QStringLiteral("User"), userId}};
    Row echoes;
    for (const auto &[key, value] : values) {
        fields.insert(key, value);
        // Only these three must come back in the reply. Others, such as Observation, are sent but
        // not compared.
        if (key == u"Permission" || key == u"Value" || key == u"State")
            echoes.insert(key, value);
    }
    // This already throws when no row is confirmed; snapshot() then makes the stricter checks on
    // the same rows.
    const RowList rows = co_await _api._write(std::move(operation), cardId, fields);
    co_return snapshot(rows, true, echoes, cardId, userId);
}

QCoro::Task<Row> KanbanPermissionsService::set(QString permission, bool on) const
{
    // The echo is compared as text, not as a yes or no: after "1" is sent, a Value of "true" in
    // the reply is refused.
    const Row values{{QStringLiteral("Permission"), permission},
                     {QStringLiteral("Value"), on ? QStringLiteral("1") : QStringLiteral("0")}};
    Row row = co_await _write(QStringLiteral("Permissions.Update"), values);
    co_return row;
}

QCoro::Task<QList<KanbanOption>> KanbanPermissionsService::states(bool copy) const
{
    const Row fields{{QStringLiteral("User"), _userId},
                     {QStringLiteral("Mode"), copy ? QStringLiteral("Copy") : QStringLiteral("Save")}};
    // The members are read only to make this call; after the wait just the reply is used, so the
    // service may be gone by then.
    const RowList rows = co_await _api._read(QStringLiteral("Permissions.States"), fields, _cardId);
    co_return stateOptions(rows);
}

QCoro::Task<Row> KanbanPermissionsService::applyState(bool copy, KanbanStateChoice choice) const
{
    Row values{{QStringLiteral("State"), choice.state}};
    // An absent observation adds no field, while one that is present but empty is still sent.
    if (choice.observation)
        values.insert(QStringLiteral("Observation"), *choice.observation);
    Row row = co_await _write(copy ? QStringLiteral("Permissions.State.Copy") : QStringLiteral("Permissions.State.Save"),
                              values);
    co_return row;
}

QCoro::Task<WriteOutcomes::Reread> KanbanPermissionsService::reread(Row before, WriteOutcomes::Sent sent,
                                                                    std::shared_ptr<RowList> found) const
{
    // An incomplete row makes this throw before `found` is touched, so the caller keeps whatever
    // it held.
    const Row now = co_await read();
    // The new row replaces the old contents. Shared ownership keeps the list alive while the read
    // is waiting.
    found->clear();
    found->append(now);
    co_return WriteOutcomes::changed(before, now, sent);
}

WriteOutcomes::Sent KanbanPermissionsService::sentBySet(const QString &permission, bool on)
{
    // Held and sent values are compared as switches, so a column that reads "true" matches the "1"
    // sent.
    const auto sameSwitch = [](const QString &held, const QString &sent) { return isYes(held) == isYes(sent); };
    WriteOutcomes::Sent sent;
    // Gives the empty set whether `on` is true or false.
    if (permission == u"ver")
        return sent;
    for (const KanbanPermission &known : KanbanPermission::all()) {
        if (permission == u"todos" || known.id == permission)
            sent.add(known.column, on ? QStringLiteral("1") : QStringLiteral("0"), sameSwitch);
    }
    return sent;
}
