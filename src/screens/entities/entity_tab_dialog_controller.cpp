/*
 * Keeps the values of one sub-record dialog, decides what may be edited, and runs its loads,
 * searches, save and delete without touching a field widget. Changes go through `_set`, and their
 * callers then emit `changed` so that the dialog repaints. A choice in a list clears the values
 * that depend on it and starts a load, whose reply is dropped if the choice has changed since. The
 * two searches share one coroutine, started by a button or by a timer that typing restarts. Save
 * and delete run as guarded operations that hold `_busy`, which the setters check first.
 */
#include "screens/entities/entity_tab_dialog_controller.h"

#include "platform/file_chooser.h"
#include "screens/entities/entity_sub_records.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/entities/entity_files.h"
#include "support/guarded_operation.h"
#include "support/number_text.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// Counted from the last change of the text, as each change restarts the timer.
constexpr int _searchDelayMs = 300;

// The callback and the values are taken by value, so they live in the coroutine's own frame for as
// long as the write runs. Without a callback nothing is written and the coroutine ends without a
// failure.
QCoro::Task<> _saveWith(std::function<QCoro::Task<>(Row)> onSave, Row values)
{
    if (onSave)
        co_await onSave(std::move(values));
}

QCoro::Task<> _deleteWith(std::function<QCoro::Task<>()> onDelete)
{
    if (onDelete)
        co_await onDelete();
}

// Measured on trimmed text: "ab " counts as 2 and is not searched.
constexpr int _searchMinimum = 3;

const QString _invalidRequest = BrevantException::invalidRequest;

// `firstGiven` returns the text as written, so the outer blanks are cut here.
QString _trimmedFirst(const Row &row, const QStringList &keys)
{
    return EntitySubRecords::firstGiven(row, keys).trimmed();
}

} // namespace

// The lookups are copied from `_setup`, since the parameter has been moved from by then; `_setup`
// must therefore stay declared before `_lookups`. The copy is needed because choices replace lists
// in it.
EntityTabDialogController::EntityTabDialogController(EntityTabDialogSetup setup, QObject *parent)
    : QObject(parent), _setup(std::move(setup)), _lookups(_setup.lookups), _referenceTimer(new QTimer(this)),
      _relatedTimer(new QTimer(this)),
      _save(this,
            {.setBusy =
                 [this](bool busy) {
                     _busy = busy;
                     if (busy) {
                         // Cleared when a save starts, not when it ends, so a failure reported by
                         // this save stays on show.
                         _error.reset();
                         // The next error may come from the write itself. With the flag still set,
                         // the next edit would replace that error with the result of the checks.
                         _checkRefused = false;
                     }
                     Q_EMIT changed();
                 },
             .failed = [this](std::exception_ptr failure) { _error = BrevantErrorText::forDisplay(failure); }}),
      _delete(this,
              {.setBusy =
                   [this](bool busy) {
                       // Unlike a save, a delete leaves the present error alone and reports its
                       // own failure as a notice.
                       _busy = busy;
                       Q_EMIT changed();
                   },
               .failed = [this](std::exception_ptr failure) { Q_EMIT notice(BrevantErrorText::forDisplay(failure)); }})
{
    // Null values are stored as empty, non-null texts, in the order given, which is also the order
    // of the fields.
    for (const auto &[key, value] : _setup.initialValues)
        _values.append(key, value.isNull() ? QString("") : value);
    // The value behind a search box is a code, so the box starts with the description instead.
    _referenceText = _relatedText = value(QStringLiteral("Descricao"));
    for (QTimer *timer : {_referenceTimer, _relatedTimer}) {
        timer->setSingleShot(true);
        timer->setInterval(_searchDelayMs);
    }
    // A save or a pick may have begun since the timer was started; the search is then dropped, not
    // postponed.
    connect(_referenceTimer, &QTimer::timeout, this, [this] {
        if (!_busy && !_pickingReference)
            TaskStarter::start(this, pickReference());
    });
    connect(_relatedTimer, &QTimer::timeout, this, [this] {
        if (!_busy && !_pickingRelated)
            TaskStarter::start(this, pickRelated());
    });
    // Only these values are fetched on opening. States, cities and models load after a choice, and
    // until then the lists given in the setup are used.
    if (_setup.variableValuesLoader)
        _startLoad(_loadVariableValues());
}

EntityTabDialogController::~EntityTabDialogController() = default;

int EntityTabDialogController::preferredWidth() const
{
    const QString &t = _setup.title;
    return t == u"Variável" || t == u"Acesso" || t == u"Preço" ? 900 : 520;
}

// The title is compared in its Portuguese form, so it must be translated only for display. A title
// not named here requires nothing.
QStringList EntityTabDialogController::requiredKeys(const QString &title)
{
    if (title == u"Contacto")
        return {"Nome"};
    if (title == u"Marca e Modelo")
        return {"Marca", "Codigo_MM"};
    if (title == u"Relacionado")
        return {"Relacionado"};
    if (title == u"Variável")
        return {"Variavel", "Valor"};
    if (title == u"Ficheiro")
        return {"Nome_Ficheiro", "Conteudo"};
    if (title == u"Acesso")
        return {"User", "Password", "ConfirmPassword", "Nivel"};
    if (title == u"Preço")
        return {"Referencia", "Inicio", "Fim", "Valor", "Desconto"};
    if (title == u"Forma de contacto")
        return {"Tipo_Contacto", "Numero"};
    return {};
}

// Hidden keys are left out only here; they remain in the values and are passed to `onSave`.
QStringList EntityTabDialogController::shownKeys() const
{
    QStringList keys;
    for (const auto &[key, text] : _values) {
        if (!_setup.hiddenKeys.contains(key))
            keys << key;
    }
    return keys;
}

QString EntityTabDialogController::label(const QString &key)
{
    static const QHash<QString, QString> labels{
        {"Estado", "Estado / Província"},
        {"Codigo_Postal", "Código Postal"},
        {"Numero", "Número"},
        {"Pais", "País"},
        {"Municipio", "Município"},
        {"Nome_Ficheiro", "Nome"},
        {"Tipo_Ficheiro", "Tipo"},
        {"Tamanho_Ficheiro", "Tamanho"},
        {"Codigo_MM", "Modelo"},
        {"Descricao_Postal", "Descrição postal"},
        {"Observacoes", "Observações"},
        {"Morada2", "Complemento"},
        {"Inicio", "Início"},
        {"Variavel", "Variável"},
        {"User", "Utilizador"},
        {"Nivel", "Nível"},
        {"Password", "Palavra-passe"},
        {"ConfirmPassword", "Confirmar palavra-passe"},
    };
    // Other keys show with their underscores as blanks: "Tipo_Contacto" becomes "Tipo Contacto".
    // The copy is needed because `replace` changes the string in place. The dialog translates the
    // result.
    return labels.value(key, QString(key).replace(u'_', u' '));
}

// The order decides: a search wins over a list, and without its search callback the key falls
// through to the lookups.
EntityTabDialogController::Editor EntityTabDialogController::editor(const QString &key) const
{
    if (key == u"Nome_Ficheiro")
        return Editor::file;
    if (key == u"Relacionado" && _setup.relatedSearch)
        return Editor::relatedSearch;
    if (key == u"Referencia" && _setup.referenceSearch)
        return Editor::referenceSearch;
    // Tests for the key, not for entries, so a list that is empty while it loads remains a list.
    return _lookups.contains(key) ? Editor::list : Editor::text;
}

bool EntityTabDialogController::locked(const QString &key) const
{
    static const QSet<QString> fixed{"Entidade", "Contacto", "Codigo_Morada", "Sistema", "Data"};
    if (_setup.viewOnly || fixed.contains(key))
        return true;
    // A row counts as existing when it came with a `Data` value. The initial values are asked, not
    // the current ones. The variable or contact type of such a row can no longer be changed.
    const bool existing = !_setup.initialValues.value(u"Data").isEmpty();
    return existing && (key == u"Variavel" || key == u"Tipo_Contacto");
}

bool EntityTabDialogController::readOnly(const QString &key) const
{
    switch (editor(key)) {
    case Editor::file:
        return true;
    case Editor::relatedSearch:
        return _busy;
    case Editor::referenceSearch:
        // The article of an existing price stays fixed; only a new price can search for one.
        return _busy || !_setup.initialValues.value(u"Data").isEmpty();
    case Editor::text:
    case Editor::list:
        break;
    }
    return locked(key) || _busy;
}

// `_refusal` and `save` name the same four keys, so a change here has to be made there too.
bool EntityTabDialogController::numeric(const QString &key) const
{
    return _setup.title == u"Preço" && (key == u"Inicio" || key == u"Fim" || key == u"Valor" || key == u"Desconto");
}

// Stores a value without asking `readOnly` and without emitting, so that a caller can set several
// values and emit once. The error is re-evaluated only if the checks raised it; a failed write or
// load keeps its message.
void EntityTabDialogController::_set(const QString &key, const QString &text)
{
    _values.insert(key, text);
    // A save refused by the checks: the message follows the values, and
    // goes once they are put right.
    if (_checkRefused) {
        _error = _refusal();
        _checkRefused = _error.has_value();
    }
}

// Returns the first failure only: missing values, then numbers, then passwords. An empty price
// field thus gets the message about filling in the fields, not the one about numbers.
std::optional<QString> EntityTabDialogController::_refusal() const
{
    for (const QString &key : requiredKeys(_setup.title)) {
        // A key absent from the values counts as missing, just like a blank one.
        if (!_values.contains(key) || value(key).trimmed().isEmpty())
            return BrevantErrorText::localize(
                QStringLiteral("Preencha os campos e escolha um valor válido das listas."), _invalidRequest);
    }
    if (_setup.title == u"Preço") {
        for (const QString &key :
             {QStringLiteral("Inicio"), QStringLiteral("Fim"), QStringLiteral("Valor"), QStringLiteral("Desconto")}) {
            if (!NumberText::pointText(value(key)))
                return BrevantErrorText::localize(QStringLiteral("Indique um número válido em ") + key + u'.',
                                                  _invalidRequest);
        }
    }
    // Compared exactly, blanks included: "abc" and "abc " do not match.
    if (_setup.title == u"Acesso" && value(QStringLiteral("Password")) != value(QStringLiteral("ConfirmPassword")))
        return BrevantErrorText::localize(QStringLiteral("As palavras-passe não coincidem."), _invalidRequest);
    return std::nullopt;
}

void EntityTabDialogController::setValue(const QString &key, const QString &text)
{
    // Ignoring unknown keys keeps stray ones out of the saved row, and ignoring an equal value
    // stops the echo when the dialog writes a text back.
    if (!_values.contains(key) || readOnly(key) || value(key) == text)
        return;
    _set(key, text);
    Q_EMIT changed();
}

QList<LookupEntry> EntityTabDialogController::offered(const QString &key) const
{
    return LookupValues::offered(_lookups.value(key), value(key));
}

void EntityTabDialogController::_startLoad(QCoro::Task<> &&task)
{
    TaskStarter::start(this, std::move(task));
}

// Unlike `setValue`, this does not skip an equal value: choosing the same brand again clears the
// model and loads the list anew.
void EntityTabDialogController::choose(const QString &key, const QString &code)
{
    if (readOnly(key))
        return;
    _set(key, code);
    if (key == u"Marca" && _setup.modelsLoader) {
        // The old model would not belong to the new brand, so both it and its list go before the
        // load starts.
        _set(QStringLiteral("Codigo_MM"), QString());
        // An empty list is inserted rather than the key removed, because `editor` takes the key's
        // presence as the sign of a pick list.
        _lookups.insert(QStringLiteral("Codigo_MM"), {});
        _startLoad(_loadModels(code));
    }
    if (key == u"Variavel" && _setup.variableValuesLoader) {
        _set(QStringLiteral("Valor"), QString());
        _startLoad(_loadVariableValues());
    }
    if (key == u"Pais") {
        // Changing the country from "PT" to "ES" empties state and city and loads the states only.
        // The cities wait until a state is chosen.
        _set(QStringLiteral("Estado"), QString());
        _set(QStringLiteral("Municipio"), QString());
        _lookups.insert(QStringLiteral("Estado"), {});
        _lookups.insert(QStringLiteral("Municipio"), {});
        _startLoad(_loadStates(code));
    }
    if (key == u"Estado") {
        _set(QStringLiteral("Municipio"), QString());
        _lookups.insert(QStringLiteral("Municipio"), {});
        // The country is passed trimmed and the state as chosen; `_loadCities` compares them with
        // the current values in the same forms.
        _startLoad(_loadCities(value(QStringLiteral("Pais")).trimmed(), code));
    }
    Q_EMIT changed();
}

void EntityTabDialogController::useVariableValue(const QString &text)
{
    if (_busy)
        return;
    _set(QStringLiteral("Valor"), text);
    Q_EMIT changed();
}

// The country is taken by value, as the coroutine outlives the call that started it.
QCoro::Task<> EntityTabDialogController::_loadStates(QString country)
{
    if (!_setup.statesLoader)
        co_return;
    const auto loader = _setup.statesLoader;
    const QList<LookupEntry> states = co_await whileAlive(this, loader(country));
    // A reply for a country that was changed meanwhile is dropped.
    if (value(QStringLiteral("Pais")) != country)
        co_return;
    _lookups.insert(QStringLiteral("Estado"), states);
    Q_EMIT changed();
}

QCoro::Task<> EntityTabDialogController::_loadCities(QString country, QString state)
{
    if (!_setup.citiesLoader)
        co_return;
    const auto loader = _setup.citiesLoader;
    const QList<LookupEntry> cities = co_await whileAlive(this, loader(country, state));
    // Both have to match, since a city list belongs to one country and one state. The country is
    // trimmed because it was passed that way; an outer blank would otherwise make each reply look
    // stale.
    if (value(QStringLiteral("Pais")).trimmed() != country || value(QStringLiteral("Estado")) != state)
        co_return;
    _lookups.insert(QStringLiteral("Municipio"), cities);
    Q_EMIT changed();
}

QCoro::Task<> EntityTabDialogController::_loadModels(QString brand)
{
    const auto loader = _setup.modelsLoader;
    try {
        const QList<LookupEntry> models = co_await whileAlive(this, loader(brand));
        // If brand A is followed by B before the reply for A arrives, the current value is B and
        // the models of A are dropped.
        if (value(QStringLiteral("Marca")) != brand)
            co_return;
        _lookups.insert(QStringLiteral("Codigo_MM"), models);
        Q_EMIT changed();
    } catch (...) {
        // This exception means that the controller is gone, so `_fail`, which uses its members,
        // must not run.
        if (!isOwnerGone(std::current_exception()))
            _fail(BrevantErrorText::forDisplay(std::current_exception()));
    }
}

QCoro::Task<> EntityTabDialogController::_loadVariableValues()
{
    const auto loader = _setup.variableValuesLoader;
    // Read before the wait and compared after it, so that values of a variable since replaced are
    // not offered. On opening it may be empty for a new row.
    const QString variable = value(QStringLiteral("Variavel"));
    try {
        const QStringList texts = co_await whileAlive(this, loader(variable));
        if (value(QStringLiteral("Variavel")) != variable)
            co_return;
        _variableValues = texts;
        Q_EMIT changed();
    } catch (...) {
        if (!isOwnerGone(std::current_exception()))
            _fail(BrevantErrorText::forDisplay(std::current_exception()));
    }
}

// Shows the text in the dialog's error label; the checks, the loads, the picks and the file choice
// all report through it.
void EntityTabDialogController::_fail(const QString &text)
{
    _error = text;
    Q_EMIT changed();
}

void EntityTabDialogController::setReferenceText(const QString &text)
{
    if (_busy || _referenceText == text)
        return;
    _referenceText = text;
    // The code belonged to the text before the edit. Clearing it keeps an article picked earlier
    // from being saved under a new text, as a price without a reference is refused.
    _set(QStringLiteral("Referencia"), QString());
    _schedule(Picker::reference);
    Q_EMIT changed();
}

void EntityTabDialogController::setRelatedText(const QString &text)
{
    if (_busy || _relatedText == text)
        return;
    _relatedText = text;
    // As for the article: the related entity has to be picked again once the text is edited.
    _set(QStringLiteral("Relacionado"), QString());
    _schedule(Picker::related);
    Q_EMIT changed();
}

void EntityTabDialogController::_schedule(Picker picker)
{
    const bool reference = picker == Picker::reference;
    QTimer *timer = reference ? _referenceTimer : _relatedTimer;
    // Stopped before the length is tested, so cutting "abc" down to "ab" also cancels the search
    // that was waiting.
    timer->stop();
    const QString text = (reference ? _referenceText : _relatedText).trimmed();
    const bool searchable = reference ? bool(_setup.referenceSearch) : bool(_setup.relatedSearch);
    if (searchable && text.size() >= _searchMinimum)
        timer->start();
}

QCoro::Task<> EntityTabDialogController::pickReference()
{
    return _pick(Picker::reference);
}

QCoro::Task<> EntityTabDialogController::pickRelated()
{
    return _pick(Picker::related);
}

// Runs one search from the typed text to the values set. The controller may be destroyed while the
// search window is open, so after the wait nothing of it is used until `self` has been checked.
QCoro::Task<> EntityTabDialogController::_pick(Picker picker)
{
    const bool reference = picker == Picker::reference;
    bool &picking = reference ? _pickingReference : _pickingRelated;
    const auto search = reference ? _setup.referenceSearch : _setup.relatedSearch;
    if (picking || !search)
        co_return;
    const QString text = (reference ? _referenceText : _relatedText).trimmed();
    // The timer is not started for a text this short, so this answers the search button.
    if (text.size() < _searchMinimum) {
        Q_EMIT notice(BrevantErrorText::localize(QStringLiteral("Digite pelo menos 3 caracteres."), _invalidRequest));
        co_return;
    }
    RowPickRequest request;
    request.query = text;
    request.minimum = _searchMinimum;
    request.search = search;
    if (reference) {
        request.title = QStringLiteral("Pesquisar artigo");
        request.hint = QStringLiteral("Referência ou descrição");
        request.columns = {{"Referência", {"Referencia", "Codigo"}},
                           {"Descrição", {"Descricao", "Nome"}},
                           {"Preço", {"Preco", "Preco_Venda", "Valor"}},
                           {"Existência", {"Existencia", "Existências", "Stock", "Quantidade_Stock"}}};
    } else {
        request.title = QStringLiteral("Pesquisar entidade relacionada");
        request.hint = QStringLiteral("Código, nome ou NIF");
        request.columns = {{"Código", {"Entidade", "Codigo", "Entity"}},
                           {"Nome", {"Nome", "Descricao", "Name"}},
                           {"NIF", {"Contribuinte", "VatNumber", "NIF"}}};
    }
    QPointer<EntityTabDialogController> self = this;
    // Copied so that the callable stays alive in this frame if the controller goes away during the
    // wait.
    const RowPicker pickerShown = _picker;
    // Blocks a second search of the same kind, whether from the button or from a timer still
    // running.
    picking = true;
    Q_EMIT changed();
    std::optional<Row> picked;
    std::exception_ptr failure;
    try {
        if (pickerShown)
            picked = co_await pickerShown(request);
    } catch (...) {
        // Kept for later instead of shown here, because `_fail` uses members and the check of
        // `self` has to come first.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    (reference ? _pickingReference : _pickingRelated) = false;
    if (failure)
        _fail(BrevantErrorText::forDisplay(failure));
    // Nothing is picked when the window is closed without a choice, and the values then stay as
    // they were.
    if (picked) {
        const bool hasDescription = _values.contains(u"Descricao");
        if (reference) {
            const QString code = _trimmedFirst(*picked, {"Referencia", "Codigo"});
            // An article without a code is ignored as a whole. From " A1 " and "Parafuso" the
            // reference becomes "A1", and the description, if the row has that key, "Parafuso".
            if (!code.isEmpty()) {
                _set(QStringLiteral("Referencia"), code);
                if (hasDescription)
                    _set(QStringLiteral("Descricao"), EntitySubRecords::firstGiven(*picked, {"Descricao", "Nome"}));
                // Assigned directly: `setReferenceText` would clear the code just set and start
                // another search.
                _referenceText = value(QStringLiteral("Descricao"));
            }
        } else {
            _set(QStringLiteral("Relacionado"), _trimmedFirst(*picked, {"Entidade", "Codigo", "Entity"}));
            _set(QStringLiteral("Descricao"), _trimmedFirst(*picked, {"Nome", "Descricao", "Name"}));
            _relatedText = value(QStringLiteral("Descricao"));
        }
    }
    Q_EMIT changed();
}

QCoro::Task<> EntityTabDialogController::chooseFile()
{
    if (_busy || _setup.viewOnly)
        co_return;
    const std::shared_ptr<FileChooser> chooser = FileChooser::instance();
    try {
        const std::optional<QString> path = co_await whileAlive(this, chooser->openFile(QStringList()));
        // Cancelling keeps the file chosen before.
        if (!path)
            co_return;
        const EntityFiles::ChosenFile file = EntityFiles::read(*path);
        _set(QStringLiteral("Nome_Ficheiro"), file.name);
        _set(QStringLiteral("Tipo_Ficheiro"), EntityFiles::mediaType(file.name));
        _set(QStringLiteral("Tamanho_Ficheiro"), QString::number(file.size));
        // The contents travel as Base64 text, which is longer than the file: 3 bytes become 4
        // characters. The size above is the one the file reader reports.
        _set(QStringLiteral("Conteudo"), QString::fromLatin1(file.contents.toBase64()));
        // Drops the message of an earlier choice that failed.
        _error.reset();
        Q_EMIT changed();
    } catch (...) {
        if (!isOwnerGone(std::current_exception()))
            _fail(BrevantErrorText::forDisplay(std::current_exception()));
    }
}

// Rewrites the numbers of a price, applies the checks, and only then writes. The result is false
// while another write runs or when the checks refuse.
QCoro::Task<bool> EntityTabDialogController::save()
{
    if (_busy)
        co_return false;
    const QStringList required = requiredKeys(_setup.title);
    const bool filled = std::all_of(required.cbegin(), required.cend(), [this](const QString &key) {
        return _values.contains(key) && !value(key).trimmed().isEmpty();
    });
    // Numbers are left as typed while a required value is missing, since the save will be refused
    // anyway.
    if (filled && _setup.title == u"Preço") {
        // Each number read takes its form with a point, up to the first
        // that does not read.
        for (const QString &key :
             {QStringLiteral("Inicio"), QStringLiteral("Fim"), QStringLiteral("Valor"), QStringLiteral("Desconto")}) {
            // If "Valor" is the first that does not read, "Inicio" and "Fim" keep their new form,
            // "Desconto" stays as typed, and `_refusal` names "Valor".
            const std::optional<QString> text = NumberText::pointText(value(key));
            if (!text)
                break;
            _set(key, *text);
        }
    }
    if (const std::optional<QString> refusal = _refusal()) {
        // From here on each change repeats the checks, so the message changes or goes as the user
        // corrects the values.
        _checkRefused = true;
        _fail(*refusal);
        co_return false;
    }

    // The write gets copies of the callback and the values, so it does not depend on the
    // controller's members while it runs.
    const auto onSave = _setup.onSave;
    const Row values = _values;
    const auto write = [onSave, values] { return _saveWith(onSave, values); };
    const bool saved = co_await _save.run(write);
    // Only a local is used after the wait, as the controller may be gone by then.
    co_return saved;
}

// Asks first and deletes only after a yes; the busy state starts with the delete itself, not with
// the question.
QCoro::Task<bool> EntityTabDialogController::remove()
{
    if (_busy || !_setup.canDelete)
        co_return false;
    // The title is translated before it is put in lower case, so the question names the record in
    // the interface language.
    const QStringList what{FervText::tr(_setup.title).toLower()};
    const QString question = FervText::format(QStringLiteral("Confirma a eliminação de {p0}?"), what);
    const std::shared_ptr<Dialogs> dialogs = Dialogs::instance();
    const bool confirmed = co_await whileAlive(
        this, dialogs->confirm(_dialogParent, FervText::tr(QStringLiteral("Eliminar registo?")), question,
                               FervText::tr(QStringLiteral("Eliminar")), FervText::tr(QStringLiteral("Cancelar"))));
    if (!confirmed)
        co_return false;
    // Copied for the same reason as in `save`: the delete may outlast the controller.
    const auto onDelete = _setup.onDelete;
    const auto erase = [onDelete] { return _deleteWith(onDelete); };
    const bool deleted = co_await _delete.run(erase);
    co_return deleted;
}
