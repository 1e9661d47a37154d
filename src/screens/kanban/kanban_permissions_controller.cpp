#include "screens/kanban/kanban_permissions_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/write_outcome.h"
#include "support/guarded_operation.h"

#include <QPointer>
#include <memory>

namespace {

bool _yes(const QString &value)
{
    const QString lower = value.toLower();
    return lower == u"1" || lower == u"true";
}

// The permissions read again after a write whose reply was lost (`read`):
// changed from what the switches showed, the write counts as done.
QCoro::Task<WriteOutcomes::Reread> _rereadPermissions(KanbanService api, QString cardId, QString userId, RowList before,
                                                      std::shared_ptr<RowList> read)
{
    // Named first: gcc keeps no braced list across a suspension.
    Row user;
    user.insert(QStringLiteral("User"), userId);
    const RowList rows = co_await api.call(QStringLiteral("Permissions"), user, cardId);
    read->clear();
    read->append(KanbanPermissionsController::snapshot(rows, false, {}, cardId, userId));
    // Only the switches count: a row a write confirmed also holds its echoes.
    const auto switches = [](const RowList &from) {
        RowList only;
        for (const Row &row : from) {
            Row columns;
            for (const KanbanPermission &permission : KanbanPermission::all())
                columns.insert(permission.column, QString::number(_yes(row.value(permission.column, QString()))));
            only.append(columns);
        }
        return only;
    };
    co_return WriteOutcomes::compare(WriteOutcomes::Change::changed, switches(before), switches(*read));
}

} // namespace

const QList<KanbanPermission> &KanbanPermission::all()
{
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

KanbanPermissionsController::KanbanPermissionsController(KanbanService api, QString cardId, QString userId,
                                                         QObject *parent)
    : QObject(parent), _api(std::move(api)), _cardId(std::move(cardId)), _userId(std::move(userId)),
      _operation(this, {.setBusy =
                            [this](bool busy) {
                                if (busy)
                                    _errorText.reset();
                                Q_EMIT changed();
                            },
                        .failed =
                            [this](std::exception_ptr failure) {
                                _errorText = BrevantErrorText::forDisplay(failure);
                            }})
{ }

bool KanbanPermissionsController::isOn(const QString &column) const
{
    return _row && _yes(_row->value(column, QString()));
}

Row KanbanPermissionsController::snapshot(const RowList &rows, bool confirmation, const Row &echoes,
                                          const QString &cardId, const QString &userId)
{
    static const QStringList clear{"0", "1", "true", "false"};
    // A write's reply without its confirmation leaves the write unknown.
    const BrevantException refused(KanbanService::unconfirmedText(),
                                   confirmation ? BrevantException::unconfirmed : BrevantException::serviceError,
                                   false);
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
        for (const auto &[field, expected] : echoes) {
            if (row.value(field, QString()).toLower() != expected.toLower())
                qualifies = false;
        }
        if (!qualifies)
            continue;
        if (!confirmation)
            return row;
        if (_yes(row.value(u"Confirmado", QString()))
            && row.value(u"IDRequest", QString()).toLower() == cardId.toLower()
            && row.value(u"User", QString()).toLower() == userId.toLower())
            return row;
    }
    throw refused;
}

QList<KanbanOption> KanbanPermissionsController::stateOptions(const RowList &rows)
{
    QList<KanbanOption> options;
    for (const Row &row : rows) {
        QString code = row.value(u"State");
        if (code.isNull())
            code = row.value(u"Code", QString());
        if (code.isEmpty())
            continue;
        QString label = row.value(u"Label");
        if (label.isNull())
            label = row.value(u"Name");
        if (label.isNull())
            label = QStringLiteral("Sem descrição");
        auto existing = std::find_if(options.begin(), options.end(),
                                     [&code](const KanbanOption &option) { return option.code == code; });
        if (existing != options.end())
            existing->label = label;
        else
            options.append({code, label});
    }
    return options;
}

QCoro::Task<> KanbanPermissionsController::load()
{
    co_await _operation.run([this] { return _read(); });
}

QCoro::Task<> KanbanPermissionsController::_read()
{
    const KanbanService api = _api;
    const Row fields{{QStringLiteral("User"), _userId}};
    const RowList rows = co_await whileAlive(this, api.call(QStringLiteral("Permissions"), fields, _cardId));
    _row = snapshot(rows, false, {}, _cardId, _userId);
}

QCoro::Task<> KanbanPermissionsController::write(QString operation, Row values)
{
    const auto write = [this, operation, values] { return _write(operation, values); };
    co_await _operation.run(write);
}

QCoro::Task<> KanbanPermissionsController::_write(QString operation, Row values)
{
    Row fields{{QStringLiteral("User"), _userId}};
    Row echoes;
    for (const auto &[key, value] : values) {
        fields.insert(key, value);
        if (key == u"Permission" || key == u"Value" || key == u"State")
            echoes.insert(key, value);
    }
    std::exception_ptr failure;
    try {
        const KanbanService api = _api;
        const RowList rows = co_await whileAlive(this, api.write(std::move(operation), _cardId, fields));
        _row = snapshot(rows, true, echoes, _cardId, _userId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (isOwnerGone(failure))
        std::rethrow_exception(failure);
    // A lost reply: the user's permissions are read again before a repeat.
    const RowList before = _row ? RowList{*_row} : RowList{};
    auto read = std::make_shared<RowList>();
    const auto readBack = [api = _api, cardId = _cardId, userId = _userId, before, read] {
        return _rereadPermissions(api, cardId, userId, before, read);
    };
    const WriteOutcomes::Settlement settled = co_await whileAlive(
        this, WriteOutcomes::settle(
                  failure, BrevantErrorText::forDisplay(failure),
                  [this](const QString &text) {
                      _errorText = text;
                      Q_EMIT changed();
                  },
                  readBack));
    if (!read->isEmpty())
        _row = read->first();
    _errorText = settled.text;
}

QCoro::Task<> KanbanPermissionsController::setPermission(QString id, bool on)
{
    const Row values{{QStringLiteral("Permission"), id}, {QStringLiteral("Value"), on ? QStringLiteral("1") : QStringLiteral("0")}};
    return write(QStringLiteral("Permissions.Update"), values);
}

QCoro::Task<> KanbanPermissionsController::setAll(bool on)
{
    return setPermission(QStringLiteral("todos"), on);
}

QCoro::Task<> KanbanPermissionsController::viewOnly()
{
    return setPermission(QStringLiteral("ver"), true);
}

QCoro::Task<> KanbanPermissionsController::_readStates(bool copy, std::shared_ptr<RowList> states)
{
    const KanbanService api = _api;
    const Row fields{{QStringLiteral("User"), _userId},
                     {QStringLiteral("Mode"), copy ? QStringLiteral("Copy") : QStringLiteral("Save")}};
    RowList rows = co_await api.call(QStringLiteral("Permissions.States"), fields, _cardId);
    *states = std::move(rows);
}

QCoro::Task<> KanbanPermissionsController::stateAction(bool copy)
{
    auto states = std::make_shared<RowList>();
    const auto readStates = [this, copy, states] { return _readStates(copy, states); };
    const bool read = co_await _operation.run(readStates);
    // Not read: busy, failed (shown) or the dialog went.
    if (!read || !_chooser)
        co_return;
    QPointer<KanbanPermissionsController> self(this);
    const StateChooser chooser = _chooser;
    const std::optional<Row> chosen = co_await chooser(*states, copy);
    if (!chosen || !self)
        co_return;
    co_await write(copy ? QStringLiteral("Permissions.State.Copy") : QStringLiteral("Permissions.State.Save"), *chosen);
}
