/*
 * Holds the state behind the category editor and runs its loads and saves as coroutines. The
 * constructor copies the record into editable texts, choices and flags, then starts load(); the
 * setters change that copy and emit changed(). save() checks the values, sends one snapshot of
 * them and, if the write fails, lets a re-read decide how it ended. The controller can be
 * destroyed while a task waits, so the code after a wait must know it is still there before it
 * touches a member. _loading, _saving and _error together decide whether a save may start.
 */
#include "screens/catalog/category_form_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/values/record_flag.h"
#include "services/client/write_outcome.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"

#include <QPointer>
#include <algorithm>
#include <exception>

namespace {

// values() walks this list, so its order is the order in which these fields are sent.
const QStringList _textKeys{"Categoria", "Descricao", "Observacoes", "Pos.Descricao", "Ordem"};

} // namespace

const QStringList &CategoryFormController::optionKeys()
{
    return CategoryService::optionFields();
}

CategoryFormController::CategoryFormController(Row record, bool isNew, CategoryService service, Callbacks callbacks,
                                               QObject *parent)
    : QObject(parent), _service(std::move(service)), _callbacks(std::move(callbacks)), _record(std::move(record)),
      _isNew(isNew)
{
    // The record may carry its code under either name; "Categoria" is tried first.
    _texts.insert(QStringLiteral("Categoria"), _record.firstNonBlank({u"Categoria", u"Codigo"}));
    for (const QString &key : {QStringLiteral("Descricao"), QStringLiteral("Observacoes"),
                               QStringLiteral("Pos.Descricao")})
        _texts.insert(key, _record.value(key, QString("")));
    _texts.insert(QStringLiteral("Ordem"), _record.value(u"Ordem", QStringLiteral("0")));
    for (const QString &key : optionKeys()) {
        const QString held = _record.value(key, QString(""));
        // A stored "0" means no choice and becomes an empty code, which the form shows as "—". So
        // "0" or " 0 " is held as "", while "12" stays "12".
        _chosen.insert(key, held.trimmed() == u"0" ? QString("") : held);
    }
    // Active unless the record says off: any other text, "S" or "Y" among
    // them, must not turn into a "0" on the next save.
    const QString active = _record.value(u"Activo").trimmed();
    _active = active != u"0" && active.compare(u"false", Qt::CaseInsensitive) != 0;
    _pos = readRecordFlag(_record.value(u"POS"), false);
    // Has to come last: the task runs at once up to its first wait and emits changed(), so the
    // fields must be filled by then.
    TaskStarter::start(this, load());
}

// Accepts only the keys set up by the constructor. Returning on an equal text is what stops an
// edit that the form writes back from emitting changed() without end.
void CategoryFormController::setText(const QString &key, const QString &text)
{
    if (!_texts.contains(key) || _texts.value(key) == text)
        return;
    _texts.insert(key, text);
    // A required field put right loses its message at once; one still blank
    // keeps it.
    if (!text.trimmed().isEmpty())
        _fieldErrors.remove(key);
    Q_EMIT changed();
}

void CategoryFormController::setActive(bool on)
{
    _active = on;
    Q_EMIT changed();
}

void CategoryFormController::setPos(bool on)
{
    _pos = on;
    Q_EMIT changed();
}

// Only the number shown is held in range; the stored text stays as it is. "120" gives 99, "-3"
// gives 0, " 7 " gives 7 and "abc" gives 0.
int CategoryFormController::orderChoice() const
{
    bool ok = false;
    const int order = text(QStringLiteral("Ordem")).trimmed().toInt(&ok);
    return ok ? qBound(0, order, 99) : 0;
}

void CategoryFormController::chooseOrder(int order)
{
    setText(QStringLiteral("Ordem"), QString::number(order));
}

// Worked out afresh from the loaded rows and the code as typed now. With own code "12" and rows
// 12, 15, 15, the related-category list offers a single 15, the first one met.
QList<LookupEntry> CategoryFormController::options(const QString &key) const
{
    const QString own = text(QStringLiteral("Categoria")).trimmed();
    QList<LookupEntry> offered;
    for (const LookupEntry &entry : _optionEntries.value(key)) {
        const QString &code = entry.code;
        const QString &label = entry.description;
        // A category is never its own related category.
        if (key == u"Categoria_Relacionada" && code == own)
            continue;
        const bool repeated = std::any_of(offered.cbegin(), offered.cend(),
                                          [&code](const LookupEntry &entry) { return entry.code == code; });
        if (!repeated)
            offered.append({code, label});
    }
    return offered;
}

// Takes the code without checking it and drops the field's message; the next save checks it again.
void CategoryFormController::choose(const QString &key, const QString &code)
{
    _chosen.insert(key, code);
    _fieldErrors.remove(key);
    Q_EMIT changed();
}

bool CategoryFormController::chosenOffered(const QString &key) const
{
    const QString held = chosenCode(key);
    if (held.isEmpty())
        return true;
    const QList<LookupEntry> offered = options(key);
    return std::any_of(offered.cbegin(), offered.cend(), [&held](const LookupEntry &entry) { return entry.code == held; });
}

std::optional<QString> CategoryFormController::fieldError(const QString &key) const
{
    const auto found = _fieldErrors.constFind(key);
    return found == _fieldErrors.cend() ? std::nullopt : std::optional<QString>(*found);
}

Row CategoryFormController::values() const
{
    Row values;
    for (const QString &key : _textKeys) {
        if (key != u"Pos.Descricao")
            values.insert(key, text(key).trimmed());
    }
    for (const QString &key : optionKeys())
        values.insert(key, chosenCode(key));
    values.insert(QStringLiteral("Activo"), recordFlagText(_active));
    values.insert(QStringLiteral("POS"), recordFlagText(_pos));
    // The editor has no input for these three, so they go back as the record held them, or with
    // the default when it lacks them.
    values.insert(QStringLiteral("Data"), _record.value(u"Data", QString("")));
    values.insert(QStringLiteral("Ordem_Relatorio"), _record.value(u"Ordem_Relatorio", QStringLiteral("0")));
    values.insert(QStringLiteral("Ordem_Precario"), _record.value(u"Ordem_Precario", QStringLiteral("0")));
    return values;
}

QCoro::Task<> CategoryFormController::load()
{
    const QPointer<CategoryFormController> self(this);
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    // The lists are gathered here and handed over only when all have arrived. If the third fails,
    // the first two are dropped, so the offer never mixes an old load with a new one.
    QHash<QString, QList<LookupEntry>> loaded;
    std::exception_ptr failure;
    try {
        const CategoryService service = _service;
        for (const QString &key : optionKeys()) {
            const QList<LookupEntry> entries = co_await whileAlive(this, service.options(key));
            loaded.insert(key, entries);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The wait also ends when the controller is destroyed; its members must not be touched then.
    if (!self)
        co_return;
    if (failure) {
        // The rows of an earlier load stay.
        _error = BrevantErrorText::forDisplay(failure);
    } else {
        for (auto it = loaded.cbegin(); it != loaded.cend(); ++it)
            _optionEntries.insert(it.key(), it.value());
    }
    _loading = false;
    Q_EMIT changed();
}

bool CategoryFormController::_check()
{
    // Messages from an earlier refused save go first, so only present faults are shown and
    // counted.
    _fieldErrors.clear();
    for (const QString &key : {QStringLiteral("Categoria"), QStringLiteral("Descricao")}) {
        if (text(key).trimmed().isEmpty())
            _fieldErrors.insert(key, BrevantErrorText::localize(QStringLiteral("Obrigatório")));
    }
    for (const QString &key : optionKeys()) {
        // Catches a code the record holds but the list lacks, such as "7" when only 1 and 2 are
        // offered.
        if (chosenCode(key) != u"0" && !chosenOffered(key))
            _fieldErrors.insert(key, BrevantErrorText::localize(QStringLiteral("Escolha uma opção válida.")));
    }
    return _fieldErrors.isEmpty();
}

QCoro::Task<> CategoryFormController::save()
{
    if (!canSave())
        co_return;
    if (!_check()) {
        Q_EMIT changed();
        co_return;
    }
    const QPointer<CategoryFormController> self(this);
    _saving = true;
    _error.reset();
    Q_EMIT changed();
    // The text fields stay editable during a save, so the write and the later re-read both use
    // this one copy. The other locals let the write go on without the controller.
    const Row sent = values();
    const bool create = _isNew;
    const CategoryService service = _service;
    const auto saved = _callbacks.saved;
    // A new category is told from one already there by the category as it
    // stood when the create started.
    std::optional<Row> before;
    if (create) {
        try {
            before = co_await whileAlive(this, service.readCategory(sent.value(u"Categoria").trimmed()));
        } catch (...) {
            // The owner is gone, so not even _error may be set.
            if (isOwnerGone(std::current_exception()))
                co_return;
            _error = BrevantErrorText::forDisplay(std::current_exception());
            _saving = false;
            Q_EMIT changed();
            co_return;
        }
    }
    std::exception_ptr failure;
    try {
        // Not wrapped in whileAlive: once begun, the write and the `saved` callback run to their
        // end even if the editor is closed meanwhile.
        co_await service.save(sent, create);
        if (saved)
            co_await saved();
    } catch (...) {
        failure = std::current_exception();
    }
    // With the controller gone there is nobody to tell about a failure, so it is settled only
    // while the editor lives.
    if (!self || !failure) {
        if (self) {
            _saving = false;
            Q_EMIT changed();
        }
        co_return;
    }
    // Captures copies, so the re-read compares what was sent with what was opened, not with later
    // edits.
    const auto readBack = [service, sent, opened = _record, create, before] {
        return service.rereadSave(sent, opened, create, before);
    };
    const WriteOutcomes::Settlement settled = co_await whileAlive(
        this, WriteOutcomes::settle(
                  failure, BrevantErrorText::forDisplay(failure),
                  [this](const QString &text) {
                      _error = text;
                      Q_EMIT changed();
                  },
                  readBack));
    // The category now exists, so the next save must update it and not create it again. The form
    // also locks the code from here on.
    if (settled.done())
        _isNew = false;
    _error = settled.text;
    _saving = false;
    Q_EMIT changed();
}

// Ignored during a save, which still has its outcome to report in this editor.
void CategoryFormController::back()
{
    if (!_saving && _callbacks.back)
        _callbacks.back();
}
