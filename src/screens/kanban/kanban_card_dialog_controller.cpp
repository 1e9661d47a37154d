/*
 * Holds the state behind a kanban card's tabs and carries out what the user does on them. load()
 * fills a tab from the service on first need, and input is checked in the action methods before
 * anything is sent. Writes go through perform(), which hands _perform() to _writes; _perform()
 * notes the state beforehand, sends the write, then reads the tab again or, on failure, settles
 * the outcome with the help of _reread(). Results land in members such as _fields, _values,
 * _tabRows and _errorText, and stateChanged tells the view to look at them. Because coroutines can
 * outlast the controller, awaits are mostly wrapped in whileAlive with a QPointer to it.
 */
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

// The lists of tabs 1 to 6.
const KanbanCardList _lists[] = {
    KanbanCardList::users, KanbanCardList::notes, KanbanCardList::files,
    KanbanCardList::history, KanbanCardList::maps, KanbanCardList::links,
};

// Says whether the field's value is typed as free text. save() runs fieldError() only on these;
// the four excluded types meet just the required check of its second loop.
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
                             // The start of a write clears the messages of the previous one. Its
                             // end leaves them alone, so an error set during the write stays
                             // visible.
                             _saving = busy;
                             if (busy) {
                                 _errorText.reset();
                                 _savedNotice.reset();
                             }
                             Q_EMIT stateChanged();
                         },
                     .failed =
                         [this](std::exception_ptr failure) {
                             _errorText = BrevantErrorText::forDisplay(failure);
                         }})
{
    // The signed-in user is preselected only when the lookup rows list them; otherwise
    // selectedUser stays empty and addUser() does nothing until one is chosen. The note recipient
    // is set without that test.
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

// Null means the tab has not been read yet, while an empty list means it was read and has no rows.
// The pointer reaches into _tabRows, so don't keep it across a load, which replaces the entry.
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

// A waiting or cancelled card locks every field, whatever the field itself allows.
bool KanbanCardDialogController::locked(const KanbanField &field) const
{
    return field.readOnly() || _waiting || _card.canceled();
}

bool KanbanCardDialogController::anyWritable() const
{
    return std::any_of(_fields.cbegin(), _fields.cend(), [](const KanbanField &field) { return field.writable(); });
}

// Counts read-only fields too, unlike anyWritable(): the test is the same object() filter that
// decides which fields get an entry in _values.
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

// Returns the message for one input, or nothing when it passes. Blank text is judged only by
// required(): "  " fails in a required field but passes in an optional numeric one, where only
// non-blank text must parse as a number.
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

// The index changes and is announced before the read begins, so the view can switch at once and
// fill in when load() signals again.
QCoro::Task<> KanbanCardDialogController::selectTab(int tab)
{
    _tabIndex = tab;
    Q_EMIT stateChanged();
    return load(tab);
}

// Reads one tab, once unless forced. A failure is kept in _tabErrors rather than thrown, so
// callers that need to know must look there; rows or fields from an earlier read stay in place.
QCoro::Task<> KanbanCardDialogController::load(int tab, bool force)
{
    if (tab < 0 || tab >= tabCount || _loadingTabs.contains(tab))
        co_return;
    // An empty field list counts as not read, so the Data tab is asked for again on the next
    // visit. A list tab with zero rows has an entry in _tabRows and is not.
    if (!force && (tab == data ? !_fields.isEmpty() : _tabRows.contains(tab)))
        co_return;
    QPointer<KanbanCardDialogController> self(this);
    // Marks the read as under way, so that a second call for the same tab returns at the top
    // instead of sending another request.
    _loadingTabs.insert(tab);
    _tabErrors.remove(tab);
    Q_EMIT stateChanged();
    // Service and id are copied into the coroutine, so the awaited call doesn't depend on members
    // of a controller that may be destroyed meanwhile.
    const KanbanService api = _api;
    const QString id = _card.id();
    try {
        if (tab == data) {
            // Awaited into a local first: if the read throws, _fields and _values keep their old
            // contents. On success typed values are replaced by the stored ones.
            QList<KanbanField> fields = co_await whileAlive(self, api.fields(id));
            _fields = std::move(fields);
            _values.clear();
            for (const KanbanField &field : std::as_const(_fields)) {
                if (!field.object())
                    _values.insert(field.id(), field.value());
            }
        } else {
            RowList rows = co_await whileAlive(self, api.list(_lists[tab - 1], id));
            _tabRows.insert(tab, std::move(rows));
            if (tab == maps)
                _fillMap();
        }
    } catch (...) {
        // The controller may be gone by the time an exception arrives here, so no member is
        // touched before self is tested.
        if (self)
            _tabErrors.insert(tab, BrevantErrorText::forDisplay(std::current_exception()));
    }
    if (!self)
        co_return;
    // Reached after success and failure alike; without it a failed tab could never be read again.
    _loadingTabs.remove(tab);
    Q_EMIT stateChanged();
}

// Takes the map inputs from the first row only; with no rows the address is empty and both
// coordinates are "0". An address of "-" stays in the input but gives an empty mapAddress.
void KanbanCardDialogController::_fillMap()
{
    const RowList &rows = _tabRows[maps];
    const Row first = rows.isEmpty() ? Row() : rows.first();
    address = first.value(u"Morada", QString());
    latitude = first.value(u"X", QStringLiteral("0"));
    longitude = first.value(u"Y", QStringLiteral("0"));
    mapAddress = address == u"-" ? QString() : address;
}

// Returns true only when the run went through and the write was confirmed. The flag is shared
// because run() reports just the first part, and _perform() must be able to set it from its own
// coroutine.
QCoro::Task<bool> KanbanCardDialogController::perform(KanbanCardWrite write, int tab)
{
    auto done = std::make_shared<bool>(false);
    const auto guarded = [this, write, tab, done] { return _perform(write, tab, done); };
    const bool ran = co_await _writes.run(guarded);
    co_return ran && *done;
}

QCoro::Task<> KanbanCardDialogController::_perform(KanbanCardWrite write, int tab, std::shared_ptr<bool> done)
{
    const KanbanService api = _api;
    const QString id = _card.id();
    // What the write is told against: the fields as the dialog opened them;
    // a list as read now, so that no row another user added meanwhile
    // passes for this write's. A list that cannot be read leaves the write
    // unsent.
    RowList before;
    if (tab == data) {
        before = {_openedFields()};
    } else if (write.readsFirst()) {
        RowList read = co_await whileAlive(this, api.list(_lists[tab - 1], id));
        before = std::move(read);
    }
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and settling the outcome has to await.
    std::exception_ptr failure;
    try {
        co_await whileAlive(this, api.write(id, write));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // With the controller gone, this must not be used any more, so the exception leaves before
        // the lambdas below capture it.
        if (isOwnerGone(failure))
            std::rethrow_exception(failure);
        const auto readBack = [this, write, tab, before] { return _reread(write, tab, before); };
        const WriteOutcomes::Settlement settled = co_await whileAlive(
            this, WriteOutcomes::settle(
                      failure, BrevantErrorText::forDisplay(failure),
                      [this](const QString &text) {
                          _errorText = text;
                          Q_EMIT stateChanged();
                      },
                      readBack));
        // The text is kept even when the write turns out to be done. save() looks at it and then
        // withholds its own notice.
        _errorText = settled.text;
        if (settled.done())
            _changed = true;
        *done = settled.done();
        co_return;
    }
    // Set before the reload, so the change is already recorded while the tab is being read. A
    // failed reload lands in _tabErrors and doesn't turn the confirmed write into a failure.
    _changed = true;
    co_await load(tab, true);
    *done = true;
}

// Uses the values as read, not the typed ones in _values, and skips object fields just as
// _reread() does, so both sides of the comparison are built alike.
Row KanbanCardDialogController::_openedFields() const
{
    Row opened;
    for (const KanbanField &field : std::as_const(_fields)) {
        if (!field.object())
            opened.insert(field.id(), field.value());
    }
    return opened;
}

// The tab read again after a write of unknown outcome, judged by what the
// write sent. Whatever it finds, the inputs stay as the user typed them
// unless the write shows: the Data tab's fields and the map's inputs are
// taken from the read only then.
QCoro::Task<WriteOutcomes::Reread> KanbanCardDialogController::_reread(KanbanCardWrite write, int tab, RowList before)
{
    using Reread = WriteOutcomes::Reread;
    QPointer<KanbanCardDialogController> self(this);
    const KanbanService api = _api;
    if (tab == data) {
        // Read directly rather than through load(), which would overwrite _values before the
        // outcome is judged.
        QList<KanbanField> read = co_await whileAlive(self, api.fields(_card.id()));
        Row stored;
        for (const KanbanField &field : std::as_const(read)) {
            if (!field.object())
                stored.insert(field.id(), field.value());
        }
        const RowList after{stored};
        const Reread found = co_await whileAlive(self, api.judge(write, before, after));
        if (found == Reread::shown) {
            _fields = std::move(read);
            _values.clear();
            for (const KanbanField &field : std::as_const(_fields)) {
                if (!field.object())
                    _values.insert(field.id(), field.value());
            }
            Q_EMIT stateChanged();
        }
        co_return found;
    }
    // load() on the map tab runs _fillMap() and overwrites these four inputs, so the typed ones
    // are set aside first.
    const QString typedAddress = address, typedLatitude = latitude, typedLongitude = longitude,
                  typedMapAddress = mapAddress;
    co_await whileAlive(self, load(tab, true));
    // load() drops the old error before reading, so an entry here belongs to this read. _fillMap()
    // has not run in that case, and there is nothing to restore.
    if (_tabErrors.contains(tab))
        co_return Reread::failed;
    const Reread found = co_await whileAlive(self, api.judge(write, before, _tabRows.value(tab)));
    if (tab == maps && found != Reread::shown) {
        address = typedAddress;
        latitude = typedLatitude;
        longitude = typedLongitude;
        mapAddress = typedMapAddress;
        Q_EMIT stateChanged();
    }
    co_return found;
}

// Takes the question untranslated and translates it here, so callers pass the plain source text.
QCoro::Task<bool> KanbanCardDialogController::confirm(QString question)
{
    const std::shared_ptr<Dialogs> dialogs = Dialogs::instance();
    const bool answer = co_await dialogs->confirm(_dialogParent, FervText::tr(QStringLiteral("Confirmar")),
                                                  FervText::tr(question), FervText::tr(QStringLiteral("Confirmar")),
                                                  FervText::tr(QStringLiteral("Cancelar")));
    co_return answer;
}

// Saves in stages: check the typed fields, check required ones and normalise numbers, build the
// document of changes, then send it. Each stage can end the save before anything is sent.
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
        // Catches the required fields that the first loop skipped, such as an empty date, and
        // treats a lone "." as empty in any required field: " . " is trimmed to "." and refused.
        if (field.required() && (text.isEmpty() || text == u".")) {
            _errorText = BrevantErrorText::localize(QStringLiteral("Preencha o campo ") + field.label() + u'.',
                                                    BrevantException::invalidRequest);
            _savedNotice.reset();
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
        _savedNotice.reset();
        Q_EMIT stateChanged();
        co_return;
    }
    // Nothing differs from the stored values, so no write is sent and no notice appears.
    if (document == u"<fields></fields>")
        co_return;
    const KanbanCardWrite write = KanbanCardWrite::save(document, KanbanService::editedFields(_fields, _values));
    const bool saved = co_await perform(write, data);
    // The fields read again look as typed: say that the save went through.
    if (saved && !_errorText) {
        _savedNotice = FervText::tr(savedText);
        Q_EMIT stateChanged();
    }
}

// _waiting follows only a confirmed write, so after a failure the fields keep their present lock.
// Going through the Data tab also reads its fields again.
QCoro::Task<> KanbanCardDialogController::setWaiting(bool waiting)
{
    const bool done = co_await perform(KanbanCardWrite::wait(waiting), data);
    if (done) {
        _waiting = waiting;
        Q_EMIT stateChanged();
    }
}

QCoro::Task<> KanbanCardDialogController::addUser()
{
    if (_saving || selectedUser.isEmpty())
        co_return;
    co_await perform(KanbanCardWrite::addUser(selectedUser, coOwner), users);
}

// The entry "All" and rows without an id are never removed. The row is taken by value because the
// coroutine is suspended while the question is open.
QCoro::Task<> KanbanCardDialogController::deleteUser(Row row)
{
    const QString user = row.value(u"UserID").trimmed();
    if (_saving || user.isEmpty() || user == u"All")
        co_return;
    QPointer<KanbanCardDialogController> self(this);
    const bool confirmed = co_await whileAlive(self, confirm(QStringLiteral("Remover este utilizador do cartão?")));
    if (!confirmed)
        co_return;
    co_await perform(KanbanCardWrite::deleteUser(user), users);
}

// Blank notes are not sent. The input is cleared only after confirmation, so a failed note can be
// sent again without retyping.
QCoro::Task<> KanbanCardDialogController::addNote()
{
    if (_saving || noteText.trimmed().isEmpty())
        co_return;
    const bool done = co_await perform(KanbanCardWrite::addNote(recipient, noteText), notes);
    if (done) {
        noteText.clear();
        Q_EMIT stateChanged();
    }
}

// Needs the message's id; a row without one is ignored.
QCoro::Task<> KanbanCardDialogController::react(Row row, bool like)
{
    const QString message = row.value(u"IDMessage").trimmed();
    if (_saving || message.isEmpty())
        co_return;
    co_await perform(KanbanCardWrite::react(message, like, row.value(u"Data", QString())), notes);
}

QCoro::Task<> KanbanCardDialogController::chooseFile()
{
    QPointer<KanbanCardDialogController> self(this);
    try {
        const std::shared_ptr<FileChooser> chooser = FileChooser::instance();
        const std::optional<QString> path = co_await whileAlive(self, chooser->openFile(QStringList()));
        // Cancelling the chooser keeps the file picked earlier, if there is one.
        if (!path)
            co_return;
        // Read into a local, so a file that cannot be read leaves the earlier pick in place and
        // only sets the error.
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

// The picked file and its description are dropped only once the write is confirmed; until then the
// same pick can be sent again.
QCoro::Task<> KanbanCardDialogController::addFile()
{
    if (_saving || !_pickedFile)
        co_return;
    const bool done = co_await perform(KanbanCardWrite::addFile(*_pickedFile, fileDescription), files);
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
    const bool confirmed = co_await whileAlive(self, confirm(QStringLiteral("Eliminar o ficheiro do cartão?")));
    if (!confirmed)
        co_return;
    co_await perform(KanbanCardWrite::deleteFile(file, row.value(u"Data", QString())), files);
}

// Sends the inputs as they stand. After a confirmed write the reload runs _fillMap(), so the
// inputs then show what was stored.
QCoro::Task<> KanbanCardDialogController::saveMap()
{
    co_await perform(KanbanCardWrite::saveMap(address, latitude, longitude), maps);
}

QCoro::Task<> KanbanCardDialogController::addLink()
{
    if (_saving)
        co_return;
    const bool done = co_await perform(KanbanCardWrite::addLink(linkUrl, linkNote), links);
    if (done) {
        linkUrl.clear();
        linkNote.clear();
        Q_EMIT stateChanged();
    }
}

// The trimmed link text is what names the entry to delete, so a row with a blank one is ignored
// before the question is asked.
QCoro::Task<> KanbanCardDialogController::deleteLink(Row row)
{
    const QString link = row.value(u"Link").trimmed();
    if (_saving || link.isEmpty())
        co_return;
    QPointer<KanbanCardDialogController> self(this);
    const bool confirmed = co_await whileAlive(self, confirm(QStringLiteral("Eliminar este link do cartão?")));
    if (!confirmed)
        co_return;
    co_await perform(KanbanCardWrite::deleteLink(link), links);
}

// A link that is refused and a browser that does not open end in the same handler: the second is
// turned into an exception so that both show as the dialog's error.
void KanbanCardDialogController::openUrl(const QString &text)
{
    try {
        const QUrl url = KanbanFiles::link(text);
        if (!UrlOpener::instance()->open(url))
            throw BrevantException(QStringLiteral("Não foi possível abrir o navegador para a impressão."),
                                   BrevantException::serviceError);
    } catch (...) {
        _errorText = BrevantErrorText::forDisplay(std::current_exception());
        Q_EMIT stateChanged();
    }
}

namespace KanbanFieldChoices {

// A current value missing from the field's options is added at the end, so the selector can still
// show it: "X9" among "A" and "B" gives three entries. Codes are compared exactly, and empty text
// adds nothing.
QList<KanbanOption> lovOptions(const KanbanField &field, const QString &text)
{
    QList<KanbanOption> options = field.options();
    const bool known = std::any_of(options.cbegin(), options.cend(),
                                   [&text](const KanbanOption &option) { return option.code == text; });
    if (!text.isEmpty() && !known)
        options.append({text, QStringLiteral("Sem descrição")});
    return options;
}

// Lists the known colours and, when the current one is not among them, adds it last. Case is
// ignored here, so "#ff0000" matches a listed "#FF0000" and no extra entry appears.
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

// Gives the code as the option list spells it, so that a selector comparing codes exactly finds
// its entry: with "#FF0000" listed, "#ff0000" comes back as "#FF0000".
QString colorValue(const QString &text)
{
    for (const KanbanOption &option : colorOptions(text)) {
        if (option.code.compare(text, Qt::CaseInsensitive) == 0)
            return option.code;
    }
    return text;
}

} // namespace KanbanFieldChoices
