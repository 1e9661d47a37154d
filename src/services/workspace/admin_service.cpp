/*
 * Turns the page's actions into Admin requests and judges whether a write took effect. The static
 * builders make an AdminChange; write names its operation, sends it through _call and returns
 * normally only when a row confirms it. When the reply is lost, touched picks the affected rows
 * from the lists read before and after, and reread compares them with what sent expects back.
 * Those three send nothing themselves, so the caller must hold the rows from before the write and
 * read them again after it.
 */
#include "services/workspace/admin_service.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"

namespace {

// Without a default branch the compiler can warn when a new kind has no operation; the empty text
// after the switch only serves values outside the enum.
QString _operation(AdminChange::Kind kind)
{
    using Kind = AdminChange::Kind;
    switch (kind) {
    case Kind::typeUpdate:
        return QStringLiteral("Type.Update");
    case Kind::seriesCreate:
        return QStringLiteral("Series.Create");
    case Kind::seriesUpdate:
        return QStringLiteral("Series.Update");
    case Kind::seriesSend:
        return QStringLiteral("Series.Send");
    case Kind::settingsUpdate:
        return QStringLiteral("Config.Update");
    }
    return {};
}

// One confirming row is enough, wherever it stands; an empty reply confirms nothing.
bool _confirmed(const RowList &rows)
{
    for (const Row &row : rows) {
        if (AdminService::flag(row.value(u"Confirmado")))
            return true;
    }
    return false;
}

} // namespace

AdminService::AdminService(std::shared_ptr<BrevantService> client, BrevantSession session)
    : _client(std::move(client)), _session(std::move(session))
{ }

// Blanks are not trimmed here, so sent trims before it asks.
bool AdminService::flag(const QString &value)
{
    const QString lower = value.toLower();
    return lower == u"1" || lower == u"true";
}

// The parameters are taken by value because the coroutine can outlive the caller's variables while
// it waits.
QCoro::Task<RowList> AdminService::_call(QString operation, Row fields, bool readOnly) const
{
    // Copied before the first suspension: the service may go meanwhile.
    const std::shared_ptr<BrevantService> client = _client;
    const BrevantSession session = _session;
    Row sent{{QStringLiteral("Operation"), operation}};
    for (const auto &[name, value] : fields)
        sent.append(name, value);
    BrevantExecuteOptions options;
    options.fields = sent;
    // A field the user cleared has to reach the server as a blank, not go missing from the
    // request.
    options.includeEmptyFields = true;
    options.readOnly = readOnly;
    RowList rows = co_await client->execute(session, QStringLiteral("Admin"), std::move(options));
    co_return rows;
}

QCoro::Task<RowList> AdminService::documentTypes() const
{
    return _call(QStringLiteral("Types.Query"), {}, true);
}

QCoro::Task<RowList> AdminService::series(QString documentType) const
{
    return _call(QStringLiteral("Series.Query"), Row{{QStringLiteral("Tipo_Documento"), documentType}}, true);
}

QCoro::Task<Row> AdminService::userSettings() const
{
    const QString operation = QStringLiteral("Config.Query");
    // No member is read after this wait, so the service may be gone when the reply comes.
    const RowList rows = co_await _call(operation, {}, true);
    if (rows.isEmpty())
        throw BrevantException(QStringLiteral("O servidor não devolveu a configuração."),
                               BrevantException::serviceError);
    co_return Row(rows.first());
}

QCoro::Task<RowList> AdminService::languages() const
{
    return _call(QStringLiteral("Language.Query"), {}, true);
}

// The code and date come from the row as it was read, not from the form, so the change stays tied
// to that row.
AdminChange AdminService::typeUpdate(const Row &type, Row edited)
{
    edited.insert(QStringLiteral("Tipo_Documento"), type.value(u"Tipo_Documento"));
    edited.insert(QStringLiteral("Data"), type.value(u"Data", QString()));
    return {AdminChange::Kind::typeUpdate, std::move(edited)};
}

AdminChange AdminService::seriesSave(QString documentType, const Row &series, Row edited, bool create)
{
    edited.insert(QStringLiteral("Tipo_Documento"), documentType);
    edited.insert(QStringLiteral("Data"), series.value(u"Data", QString()));
    return {create ? AdminChange::Kind::seriesCreate : AdminChange::Kind::seriesUpdate, std::move(edited)};
}

AdminChange AdminService::seriesSend(QString documentType, const Row &series)
{
    return {AdminChange::Kind::seriesSend,
            Row{{QStringLiteral("Tipo_Documento"), documentType},
                {QStringLiteral("Serie"), series.value(u"Serie")},
                {QStringLiteral("Data"), series.value(u"Data")}}};
}

AdminChange AdminService::settingsUpdate(const Row &settings, Row fields)
{
    fields.insert(QStringLiteral("Stamp"), settings.value(u"Stamp", QString()));
    return {AdminChange::Kind::settingsUpdate, std::move(fields)};
}

QCoro::Task<> AdminService::write(AdminChange change) const
{
    const QString operation = _operation(change.kind);
    const RowList rows = co_await _call(operation, std::move(change.fields), false);
    // A reply that arrives without a confirming row is an error too, so a caller may take a normal
    // return as success.
    if (!_confirmed(rows))
        throw BrevantException(QStringLiteral("O servidor não confirmou a alteração."), BrevantException::unconfirmed);
}

RowList AdminService::touched(const AdminChange &change, const RowList &types, const RowList &series,
                              const std::optional<Row> &settings)
{
    // The settings are a single row with no code to match; when none was read the list is empty.
    if (change.kind == AdminChange::Kind::settingsUpdate)
        return settings ? RowList{*settings} : RowList{};
    const bool type = change.kind == AdminChange::Kind::typeUpdate;
    const QString key = type ? QStringLiteral("Tipo_Documento") : QStringLiteral("Serie");
    RowList found;
    // Series are matched by Serie alone, so the list passed in must be that of the change's
    // document type.
    for (const Row &row : type ? types : series) {
        if (row.value(key) == change.fields.value(key))
            found.append(row);
    }
    return found;
}

WriteOutcomes::Sent AdminService::sent(const AdminChange &change)
{
    // A flag may come back as "true" where "1" went.
    const auto sameFlag = [](const QString &held, const QString &typed) {
        const auto flagText = [](const QString &text) {
            const QString lower = text.trimmed().toLower();
            return lower == u"0" || lower == u"1" || lower == u"true" || lower == u"false";
        };
        // Both sides must be flag words before flag compares them. flag gives false for unknown
        // text too, so without that test X would pass for 0; with it, true matches 1 and false
        // matches 0.
        return WriteOutcomes::sameValue(held, typed)
            || (flagText(held) && flagText(typed) && flag(held.trimmed()) == flag(typed.trimmed()));
    };
    WriteOutcomes::Sent sent;
    for (const auto &[name, value] : change.fields) {
        // The stamps are the server's to change; a series is read among
        // those of the document type it went with.
        if (name == u"Data" || name == u"Stamp" || (change.kind != AdminChange::Kind::typeUpdate && name == u"Tipo_Documento"))
            continue;
        if (name == u"Activo")
            sent.add(name, value, sameFlag);
        else
            sent.add(name, value);
    }
    return sent;
}

WriteOutcomes::Reread AdminService::reread(const AdminChange &change, const RowList &before, const RowList &after)
{
    using Reread = WriteOutcomes::Reread;
    using Kind = AdminChange::Kind;
    // Handled apart, because the type, code and date it sends stood in the row before and cannot
    // show that anything happened.
    if (change.kind == Kind::seriesSend) {
        // Communicated, the series gets its AT code; a communication may
        // also leave the series as it was, which proves nothing.
        const bool coded = !after.isEmpty() && !after.first().value(u"Codigo_AT").trimmed().isEmpty();
        const bool wasCoded = !before.isEmpty() && !before.first().value(u"Codigo_AT").trimmed().isEmpty();
        // A code that was already there cannot be credited to this write: blank to filled is
        // shown, filled to filled is unclear.
        return coded && !wasCoded ? Reread::shown : Reread::unclear;
    }
    const WriteOutcomes::Sent sent = AdminService::sent(change);
    if (change.kind == Kind::seriesCreate) {
        const auto bySeries = [](const Row &row) { return row.value(u"Serie").trimmed(); };
        return WriteOutcomes::added(before, after, bySeries, sent);
    }
    // Without the earlier row nothing tells a changed value from one that already stood.
    if (before.isEmpty())
        return Reread::unclear;
    // An empty list is passed on as no row, since first needs at least one.
    return WriteOutcomes::changed(before.first(), after.isEmpty() ? std::nullopt : std::optional<Row>(after.first()),
                                  sent);
}
