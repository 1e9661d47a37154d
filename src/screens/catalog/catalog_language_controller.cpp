/*
 * Reads the translations of one article, turns each row into list cells, and adds or deletes
 * translations after asking the user. load() fills the shared rows and options and emits changed()
 * when it starts and when it ends. create() and remove() do nothing while the controller is busy
 * or has no article, and both send their change through the base class's _write(). create() also
 * needs the language options, which a load with options must have brought in first.
 */
#include "screens/catalog/catalog_language_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"

namespace {

// Trimming lets a code padded with spaces match its option, and makes a cell of blanks count as
// empty.
QString _cell(const Row &row, const char *key)
{
    return row.value(QString::fromLatin1(key)).trimmed();
}

const QString _loadFailed = QStringLiteral("Não foi possível carregar as línguas.");
const QString _saveFailed = QStringLiteral("Não foi possível gravar a tradução.");
const QString _deleteFailed = QStringLiteral("Não foi possível eliminar a tradução.");

} // namespace

CatalogLanguageController::CatalogLanguageController(CatalogService service, Editor editor, QObject *parent)
    : CatalogLineController(std::move(service), parent)
    , _editor(std::move(editor))
{
}

const QStringList &CatalogLanguageController::columns()
{
    static const QStringList titles{"Descrição", "Língua", "Entidade", "Activo", "Data"};
    return titles;
}

// Compares trimmed codes, letter case included; the first matching option wins.
QString CatalogLanguageController::language(const Row &translation) const
{
    const QString code = _cell(translation, "Codigo_Lingua");
    for (const Row &option : _options)
        if (_cell(option, "Codigo_Lingua") == code)
            return _cell(option, "Descricao");
    return QStringLiteral("Língua indisponível");
}

QStringList CatalogLanguageController::cells(const Row &translation) const
{
    const QString active = _cell(translation, "Activo").toLower();
    // The flag is text: " SIM " is trimmed and lowered to "sim" and counts as on, while any other
    // value, an empty one included, shows "Não".
    const bool on = active == u"1" || active == u"true" || active == u"sim";
    // The order must stay that of columns(), one cell for each title.
    return {_cell(translation, "Descricao"), language(translation),
            FervText::tr(_cell(translation, "Entidade") == u"%" ? QStringLiteral("Todas")
                                                               : QStringLiteral("Entidade específica")),
            FervText::tr(on ? QStringLiteral("Sim") : QStringLiteral("Não")), _cell(translation, "Data")};
}

// Matches what the user sees, the language's name and not its code. An empty search passes every
// row, since every string contains the empty one.
bool CatalogLanguageController::_passes(const Row &translation, const QString &search) const
{
    const QString needle = search.toLower();
    return _cell(translation, "Descricao").toLower().contains(needle) || language(translation).toLower().contains(needle);
}

// Gives true only when the rows read were taken: no article, a failed read or a change of article
// meanwhile all give false.
QCoro::Task<bool> CatalogLanguageController::load(bool withOptions)
{
    // Copied because _reference can change while the reads are awaited.
    const QString reference = _reference;
    if (reference.isEmpty())
        co_return false;
    const QPointer<CatalogLanguageController> self(this);
    _busy = true;
    _error.clear();
    Q_EMIT changed();
    bool taken = false;
    std::exception_ptr failure;
    try {
        const CatalogService service = _service;
        // Both results wait in locals, so if the options fail to load, the rows already held stay
        // as they were.
        const RowList rows = co_await whileAlive(this, service.translations(reference));
        RowList options;
        if (withOptions)
            options = co_await whileAlive(this, service.languageOptions());
        // If the user went from article A to B during the read, A's rows must not appear under B.
        if (_reference == reference) {
            _rows = rows;
            if (withOptions)
                _options = options;
            _page = 0;
            taken = true;
        }
    } catch (...) {
        // Kept for later, because reporting it touches members and the controller must first be
        // known to exist.
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure && _reference == reference)
        _fail(failure, _loadFailed);
    _busy = false;
    Q_EMIT changed();
    co_return taken;
}

QCoro::Task<> CatalogLanguageController::create()
{
    if (_busy || _reference.isEmpty())
        co_return;
    if (_options.isEmpty()) {
        _error = QStringLiteral("A lista de línguas do servidor está vazia.");
        Q_EMIT changed();
        co_return;
    }
    const std::optional<Row> result = co_await whileAlive(this, _editor(_options, typed()));
    if (!result) {
        _dropTyped(QString());
        co_return;
    }
    const QString code = result->value(u"Codigo_Lingua_");
    // One translation for each language: a duplicate is refused before anything is sent. The
    // editor's key ends in an underscore and the row's does not, so the two can't be swapped.
    if (_find(QStringLiteral("Codigo_Lingua"), code)) {
        _error = QStringLiteral("Já existe uma tradução nesta língua.");
        Q_EMIT changed();
        co_return;
    }
    const CatalogLineWrite write = CatalogLineWrite::translation(_reference, code, result->value(u"Descricao"));
    const auto notConfirmed = [] { return QStringLiteral("A gravação não foi confirmada pelo servidor."); };
    co_await _write(write, _saveFailed, notConfirmed, QString(), *result);
}

// Takes the row by value, since the coroutine still needs it after the confirmation, when a
// caller's reference might be gone.
QCoro::Task<> CatalogLanguageController::remove(Row translation)
{
    if (_busy || _reference.isEmpty())
        co_return;
    const QString title = FervText::tr(QStringLiteral("Eliminar tradução"));
    const QString question = FervText::format(QStringLiteral("Eliminar a tradução em {p0}?"), {language(translation)});
    const QString yes = FervText::tr(QStringLiteral("Eliminar"));
    const QString no = FervText::tr(QStringLiteral("Cancelar"));
    const std::shared_ptr<Dialogs> dialogs = Dialogs::instance();
    const bool confirmed = co_await whileAlive(this, dialogs->confirm(_dialogParent, title, question, yes, no));
    if (!confirmed)
        co_return;
    const auto notConfirmed = [] { return QStringLiteral("A eliminação não foi confirmada pelo servidor."); };
    co_await _write(CatalogLineWrite::translationRemoval(_reference, translation), _deleteFailed, notConfirmed);
}
