#include "screens/kanban/kanban_card_dialog_controller.h"

#include "platform/file_chooser.h"
#include "platform/url_opener.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/write_outcome.h"
#include "support/number_text.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"
#include "widgets/kanban_card_colors.h"

#include <algorithm>

namespace {

const QString _operations[] = {
    QStringLiteral("Read"), QStringLiteral("Users"), QStringLiteral("Notes"), QStringLiteral("Files"),
    QStringLiteral("History"), QStringLiteral("Maps"), QStringLiteral("Links"),
};

bool _textEditor(const KanbanField &field)
{
    const QString type = field.type();
    return type != u"lov" && type != u"color" && type != u"date" && type != u"progress";
}

} // namespace

KanbanCardDialogController::KanbanCardDialogController(KanbanService api, KanbanCard card, RowList lookupRows,
                                                       QObject *parent)
    : QObject(parent), _api(std::move(api)), _card(std::move(card)), _lookupRows(std::move(lookupRows)),
      _writes(this, {.setBusy =
                         [this](bool busy) {
                             _saving = busy;
                             if (busy)
                                 _errorText.reset();
                             Q_EMIT stateChanged();
                         },
                     .failed =
                         [this](std::exception_ptr failure) {
                             _errorText = BrevantErrorText::forDisplay(failure);
                         }})
{
    const QString user = _api.session().utilizador;
    for (const Row &row : userRows()) {
        if (row.value(u"Code") == user)
            selectedUser = user;
    }
    recipient = user;
    _waiting = _card.text(QStringLiteral("Wait")).toLower() == u"yes";
    latitude = QStringLiteral("0");
    longitude = QStringLiteral("0");
}

RowList KanbanCardDialogController::userRows() const
{
    RowList users;
    for (const Row &row : _lookupRows) {
        if (row.value(u"Kind") == u"User")
            users.append(row);
    }
    return users;
}

const RowList *KanbanCardDialogController::tabRows(int tab) const
{
    const auto found = _tabRows.constFind(tab);
    return found == _tabRows.cend() ? nullptr : &*found;
}

std::optional<QString> KanbanCardDialogController::tabError(int tab) const
{
    const auto found = _tabErrors.constFind(tab);
    if (found == _tabErrors.cend())
        return std::nullopt;
    return *found;
}

bool KanbanCardDialogController::locked(const KanbanField &field) const
{
    return field.readOnly() || _waiting || _card.canceled();
}

bool KanbanCardDialogController::anyWritable() const
{
    return std::any_of(_fields.cbegin(), _fields.cend(), [](const KanbanField &field) { return field.writable(); });
}

bool KanbanCardDialogController::anyEditable() const
{
    return std::any_of(_fields.cbegin(), _fields.cend(), [](const KanbanField &field) { return !field.object(); });
}

bool KanbanCardDialogController::hasProgressField() const
{
    return std::any_of(_fields.cbegin(), _fields.cend(),
                       [](const KanbanField &field) { return field.type() == u"progress"; });
}

bool KanbanCardDialogController::canSave() const
{
    return anyWritable() && !_waiting && !_card.canceled() && !_saving;
}

std::optional<QString> KanbanCardDialogController::fieldError(const KanbanField &field, const QString &text)
{
    if (field.required() && text.trimmed().isEmpty())
        return FervText::tr(QStringLiteral("Campo obrigatório"));
    if (field.numeric() && !text.trimmed().isEmpty()) {
        if (!NumberText::pointText(text))
            return FervText::tr(QStringLiteral("Número inválido"));
    }
    return std::nullopt;
}

QCoro::Task<> KanbanCardDialogController::selectTab(int tab)
{
    _tabIndex = tab;
    Q_EMIT stateChanged();
    return load(tab);
}

QCoro::Task<> KanbanCardDialogController::load(int tab, bool force)
{
    if (tab < 0 || tab >= tabCount || _loadingTabs.contains(tab))
        co_return;
    if (!force && (tab == data ? !_fields.isEmpty() : _tabRows.contains(tab)))
        co_return;
    QPointer<KanbanCardDialogController> self(this);
    _loadingTabs.insert(tab);
    _tabErrors.remove(tab);
    Q_EMIT stateChanged();
    const KanbanService api = _api;
    const QString id = _card.id();
    try {
        if (tab == data) {
            QList<KanbanField> fields = co_await api.fields(id);
            if (!self)
                co_return;
            _fields = std::move(fields);
            _values.clear();
            for (const KanbanField &field : std::as_const(_fields)) {
                if (!field.object())
                    _values.insert(field.id(), field.value());
            }
        } else {
            RowList rows = co_await api.call(_operations[tab], {}, id);
            if (!self)
                co_return;
            _tabRows.insert(tab, std::move(rows));
            if (tab == maps)
                _fillMap();
        }
    } catch (...) {
        if (self)
            _tabErrors.insert(tab, BrevantErrorText::forDisplay(std::current_exception()));
    }
    if (!self)
        co_return;
    _loadingTabs.remove(tab);
    Q_EMIT stateChanged();
}

void KanbanCardDialogController::_fillMap()
{
    const RowList &rows = _tabRows[maps];
    const Row first = rows.isEmpty() ? Row() : rows.first();
    address = first.value(u"Morada", QString());
    latitude = first.value(u"X", QStringLiteral("0"));
    longitude = first.value(u"Y", QStringLiteral("0"));
    mapAddress = address == u"-" ? QString() : address;
}

QCoro::Task<bool> KanbanCardDialogController::perform(QString operation, Row fields, int tab)
{
    auto done = std::make_shared<bool>(false);
    const auto write = [this, operation, fields, tab, done] { return _perform(operation, fields, tab, done); };
    const bool ran = co_await _writes.run(write);
    co_return ran && *done;
}

QCoro::Task<> KanbanCardDialogController::_perform(QString operation, Row fields, int tab, std::shared_ptr<bool> done)
{
    std::exception_ptr failure;
    try {
        const KanbanService api = _api;
        co_await whileAlive(this, api.write(operation, _card.id(), std::move(fields)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (isOwnerGone(failure))
            std::rethrow_exception(failure);
        const auto readBack = [this, operation, tab] { return _reread(operation, tab); };
        const WriteOutcomes::Settlement settled = co_await whileAlive(
            this, WriteOutcomes::settle(
                      failure, BrevantErrorText::forDisplay(failure),
                      [this](const QString &text) {
                          _errorText = text;
                          Q_EMIT stateChanged();
                      },
                      readBack));
        _errorText = settled.text;
        if (settled.done())
            _changed = true;
        *done = settled.done();
        co_return;
    }
    _changed = true;
    co_await load(tab, true);
    *done = true;
}

QCoro::Task<WriteOutcomes::Reread> KanbanCardDialogController::_reread(QString operation, int tab)
{
    using Change = WriteOutcomes::Change;
    QPointer<KanbanCardDialogController> self(this);
    // The Data tab's fields come back as the server keeps them: they cannot
    // tell a save apart from what was there.
    Change change = Change::changed;
    if (tab == data)
        change = Change::none;
    else if (operation.endsWith(u".Add"))
        change = Change::added;
    else if (operation.endsWith(u".Delete"))
        change = Change::removed;
    const RowList before = _tabRows.value(tab);
    co_await load(tab, true);
    if (!self)
        co_return WriteOutcomes::Reread::unclear;
    if (_tabErrors.contains(tab))
        co_return WriteOutcomes::Reread::failed;
    co_return WriteOutcomes::compare(change, before, _tabRows.value(tab));
}

QCoro::Task<bool> KanbanCardDialogController::confirm(QString question)
{
    const std::shared_ptr<Dialogs> dialogs = Dialogs::instance();
    const bool answer = co_await dialogs->confirm(_dialogParent, FervText::tr(QStringLiteral("Confirmar")),
                                                  FervText::tr(question), FervText::tr(QStringLiteral("Confirmar")),
                                                  FervText::tr(QStringLiteral("Cancelar")));
    co_return answer;
}

QCoro::Task<> KanbanCardDialogController::save()
{
    if (!canSave())
        co_return;
    for (const KanbanField &field : std::as_const(_fields)) {
        if (field.writable() && _textEditor(field) && fieldError(field, _values.value(field.id())))
            co_return; // the message shows under the field
    }
    for (const KanbanField &field : std::as_const(_fields)) {
        if (!field.writable())
            continue;
        const QString text = _values.value(field.id()).trimmed();
        if (field.required() && (text.isEmpty() || text == u".")) {
            _errorText = BrevantErrorText::localize(QStringLiteral("Preencha o campo ") + field.label() + u'.',
                                                    BrevantException::invalidRequest);
            Q_EMIT stateChanged();
            co_return;
        }
        // The check above let through only blanks and numbers.
        if (field.numeric())
            _values.insert(field.id(), NumberText::pointText(text).value_or(text));
    }
    QString document;
    try {
        document = KanbanService::changedFields(_fields, _values);
    } catch (const BrevantException &refused) {
        _errorText = BrevantErrorText::localize(refused.rawMessage(), BrevantException::invalidRequest);
        Q_EMIT stateChanged();
        co_return;
    }
    if (document == u"<fields></fields>")
        co_return;
    const Row fields{{QStringLiteral("Values"), document}};
    co_await perform(QStringLiteral("Save"), fields, data);
}

QCoro::Task<> KanbanCardDialogController::setWaiting(bool waiting)
{
    const Row fields{{QStringLiteral("Wait"), waiting ? QStringLiteral("1") : QStringLiteral("0")}};
    const bool done = co_await perform(QStringLiteral("Wait"), fields, data);
    if (done) {
        _waiting = waiting;
        Q_EMIT stateChanged();
    }
}

QCoro::Task<> KanbanCardDialogController::addUser()
{
    if (_saving || selectedUser.isEmpty())
        co_return;
    const Row fields{{QStringLiteral("User"), selectedUser},
                     {QStringLiteral("CoOwner"), coOwner ? QStringLiteral("1") : QStringLiteral("0")}};
    co_await perform(QStringLiteral("User.Add"), fields, users);
}

QCoro::Task<> KanbanCardDialogController::deleteUser(Row row)
{
    const QString user = row.value(u"UserID").trimmed();
    if (_saving || user.isEmpty() || user == u"All")
        co_return;
    QPointer<KanbanCardDialogController> self(this);
    const bool confirmed = co_await confirm(QStringLiteral("Remover este utilizador do cartão?"));
    if (!confirmed || !self)
        co_return;
    const Row fields{{QStringLiteral("User"), user}};
    co_await perform(QStringLiteral("User.Delete"), fields, users);
}

QCoro::Task<> KanbanCardDialogController::addNote()
{
    if (_saving || noteText.trimmed().isEmpty())
        co_return;
    const Row fields{{QStringLiteral("To"), recipient}, {QStringLiteral("Message"), noteText}};
    const bool done = co_await perform(QStringLiteral("Note.Add"), fields, notes);
    if (done) {
        noteText.clear();
        Q_EMIT stateChanged();
    }
}

QCoro::Task<> KanbanCardDialogController::react(Row row, bool like)
{
    const QString message = row.value(u"IDMessage").trimmed();
    if (_saving || message.isEmpty())
        co_return;
    const Row fields{{QStringLiteral("IDMessage"), message},
                     {QStringLiteral("Like"), like ? QStringLiteral("1") : QStringLiteral("0")},
                     {QStringLiteral("Dislike"), like ? QStringLiteral("0") : QStringLiteral("1")},
                     {QStringLiteral("Data"), row.value(u"Data", QString())}};
    co_await perform(QStringLiteral("Note.React"), fields, notes);
}

QCoro::Task<> KanbanCardDialogController::chooseFile()
{
    QPointer<KanbanCardDialogController> self(this);
    try {
        const std::shared_ptr<FileChooser> chooser = FileChooser::instance();
        const std::optional<QString> path = co_await chooser->openFile(QStringList());
        if (!path || !self)
            co_return;
        KanbanFiles::ChosenFile file = KanbanFiles::read(*path);
        _pickedFile = std::move(file);
        _errorText.reset();
    } catch (...) {
        if (!self)
            co_return;
        _errorText = BrevantErrorText::forDisplay(std::current_exception());
    }
    Q_EMIT stateChanged();
}

QCoro::Task<> KanbanCardDialogController::addFile()
{
    if (_saving || !_pickedFile)
        co_return;
    const Row fields = KanbanFiles::uploadFields(*_pickedFile, fileDescription);
    const bool done = co_await perform(QStringLiteral("File.Add"), fields, files);
    if (done) {
        _pickedFile.reset();
        fileDescription.clear();
        Q_EMIT stateChanged();
    }
}

QCoro::Task<> KanbanCardDialogController::deleteFile(Row row)
{
    const QString file = row.value(u"Ficheiro").trimmed();
    if (_saving || file.isEmpty())
        co_return;
    QPointer<KanbanCardDialogController> self(this);
    const bool confirmed = co_await confirm(QStringLiteral("Eliminar o ficheiro do cartão?"));
    if (!confirmed || !self)
        co_return;
    const Row fields{{QStringLiteral("Ficheiro"), file}, {QStringLiteral("Data"), row.value(u"Data", QString())}};
    co_await perform(QStringLiteral("File.Delete"), fields, files);
}

QCoro::Task<> KanbanCardDialogController::saveMap()
{
    const Row fields{{QStringLiteral("Morada"), address}, {QStringLiteral("X"), latitude}, {QStringLiteral("Y"), longitude}};
    co_await perform(QStringLiteral("Maps.Save"), fields, maps);
}

QCoro::Task<> KanbanCardDialogController::addLink()
{
    if (_saving)
        co_return;
    const Row fields{{QStringLiteral("URL"), linkUrl}, {QStringLiteral("Observacao"), linkNote}};
    const bool done = co_await perform(QStringLiteral("Link.Add"), fields, links);
    if (done) {
        linkUrl.clear();
        linkNote.clear();
        Q_EMIT stateChanged();
    }
}

QCoro::Task<> KanbanCardDialogController::deleteLink(Row row)
{
    const QString link = row.value(u"Link").trimmed();
    if (_saving || link.isEmpty())
        co_return;
    QPointer<KanbanCardDialogController> self(this);
    const bool confirmed = co_await confirm(QStringLiteral("Eliminar este link do cartão?"));
    if (!confirmed || !self)
        co_return;
    const Row fields{{QStringLiteral("Link"), link}};
    co_await perform(QStringLiteral("Link.Delete"), fields, links);
}

void KanbanCardDialogController::openUrl(const QString &text)
{
    try {
        const QUrl url = KanbanFiles::link(text);
        if (!UrlOpener::instance()->open(url))
            throw BrevantException(QStringLiteral("Endereço de ficheiro/link inválido."), BrevantException::serviceError);
    } catch (...) {
        _errorText = BrevantErrorText::forDisplay(std::current_exception());
        Q_EMIT stateChanged();
    }
}

namespace KanbanFieldChoices {

QList<KanbanOption> lovOptions(const KanbanField &field, const QString &text)
{
    QList<KanbanOption> options = field.options();
    const bool known = std::any_of(options.cbegin(), options.cend(),
                                   [&text](const KanbanOption &option) { return option.code == text; });
    if (!text.isEmpty() && !known)
        options.append({text, QStringLiteral("Sem descrição")});
    return options;
}

QList<KanbanOption> colorOptions(const QString &text)
{
    QList<KanbanOption> options;
    bool known = false;
    for (const KanbanCardColor &colour : KanbanCardColor::all()) {
        options.append({colour.code, colour.label});
        known = known || colour.code.compare(text, Qt::CaseInsensitive) == 0;
    }
    if (!known)
        options.append({text, QStringLiteral("Cor atual")});
    return options;
}

QString colorValue(const QString &text)
{
    for (const KanbanOption &option : colorOptions(text)) {
        if (option.code.compare(text, Qt::CaseInsensitive) == 0)
            return option.code;
    }
    return text;
}

} // namespace KanbanFieldChoices
