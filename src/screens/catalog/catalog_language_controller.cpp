#include "screens/catalog/catalog_language_controller.h"

#include "services/brevant_error_text.h"
#include "services/brevant_exception.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"

namespace {

QString _cell(const Row &row, const char *key)
{
    return row.value(QString::fromLatin1(key)).trimmed();
}

const QString _loadFailed = QStringLiteral("Não foi possível carregar as línguas.");
const QString _saveFailed = QStringLiteral("Não foi possível gravar a tradução.");
const QString _deleteFailed = QStringLiteral("Não foi possível eliminar a tradução.");

} // namespace

CatalogLanguageController::CatalogLanguageController(Execute execute, Editor editor, QObject *parent)
    : QObject(parent)
    , _execute(std::move(execute))
    , _editor(std::move(editor))
{
}

const QStringList &CatalogLanguageController::columns()
{
    static const QStringList titles{"Descrição", "Língua", "Entidade", "Activo", "Data"};
    return titles;
}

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
    const bool on = active == u"1" || active == u"true" || active == u"sim";
    return {_cell(translation, "Descricao"), language(translation),
            FervText::tr(_cell(translation, "Entidade") == u"%" ? QStringLiteral("Todas")
                                                               : QStringLiteral("Entidade específica")),
            FervText::tr(on ? QStringLiteral("Sim") : QStringLiteral("Não")), _cell(translation, "Data")};
}

void CatalogLanguageController::setReference(const QString &reference)
{
    const QString trimmed = reference.trimmed();
    if (trimmed == _reference)
        return;
    _reference = trimmed;
    _rows.clear();
    _page = 0;
    Q_EMIT changed();
    if (!_reference.isEmpty())
        TaskStarter::start(this, load());
}

RowList CatalogLanguageController::filtered() const
{
    const QString needle = _search.toLower();
    RowList passing;
    for (const Row &row : _rows)
        if (_cell(row, "Descricao").toLower().contains(needle) || language(row).toLower().contains(needle))
            passing << row;
    return passing;
}

CatalogLinePages CatalogLanguageController::pages() const
{
    return CatalogLinePages::of(int(filtered().size()), _pageSize, _page);
}

RowList CatalogLanguageController::pageRows() const
{
    const RowList passing = filtered();
    const CatalogLinePages shown = CatalogLinePages::of(int(passing.size()), _pageSize, _page);
    return passing.mid(shown.first, shown.count);
}

void CatalogLanguageController::setSearch(const QString &text)
{
    _search = text;
    _page = 0;
    Q_EMIT changed();
}

void CatalogLanguageController::setPageSize(int size)
{
    _pageSize = size;
    _page = 0;
    Q_EMIT changed();
}

void CatalogLanguageController::previousPage()
{
    if (pages().hasPrevious()) {
        _page = pages().shown - 1;
        Q_EMIT changed();
    }
}

void CatalogLanguageController::nextPage()
{
    if (pages().hasNext()) {
        _page = pages().shown + 1;
        Q_EMIT changed();
    }
}

void CatalogLanguageController::_fail(std::exception_ptr failure, const QString &fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BrevantException &error) {
        _error = BrevantErrorText::localize(error.rawMessage(), error.code(), error.fromServer());
    } catch (...) {
        _error = fallback;
    }
}

QCoro::Task<bool> CatalogLanguageController::load(bool withOptions)
{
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
        const QString queryAction = QStringLiteral("Catalog.Language.Query");
        const Row fields{{"Referencia", reference}};
        const RowList rows = co_await _execute(queryAction, reference, fields);
        RowList options;
        if (withOptions) {
            const QString optionsAction = QStringLiteral("Catalog.Language.Options");
            options = co_await _execute(optionsAction, QString(), Row());
        }
        if (self && self->_reference == reference) {
            _rows = rows;
            if (withOptions)
                _options = options;
            _page = 0;
            taken = true;
        }
    } catch (...) {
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
    const QPointer<CatalogLanguageController> self(this);
    const std::optional<Row> result = co_await _editor(_options);
    if (!self || !result)
        co_return;
    const QString code = result->value(u"Codigo_Lingua_");
    for (const Row &row : _rows) {
        if (_cell(row, "Codigo_Lingua") == code) {
            _error = QStringLiteral("Já existe uma tradução nesta língua.");
            Q_EMIT changed();
            co_return;
        }
    }
    const QString reference = _reference;
    _busy = true;
    _error.clear();
    Q_EMIT changed();
    const QString action = QStringLiteral("Catalog.Language.Create");
    const Row fields{{"Referencia", reference}, {"Codigo_Lingua_", code}, {"Descricao", result->value(u"Descricao")}};
    std::exception_ptr failure;
    try {
        co_await _execute(action, reference, fields);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        _fail(failure, _saveFailed);
    } else {
        const bool taken = co_await load(false);
        if (!self)
            co_return;
        if (taken) {
            bool found = false;
            for (const Row &row : _rows)
                found = found || _cell(row, "Codigo_Lingua") == code;
            if (!found)
                _error = QStringLiteral("A gravação não foi confirmada pelo servidor.");
        }
    }
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<> CatalogLanguageController::remove(Row translation)
{
    if (_busy || _reference.isEmpty())
        co_return;
    const QPointer<CatalogLanguageController> self(this);
    const QString title = FervText::tr(QStringLiteral("Eliminar tradução"));
    const QString question = FervText::format(QStringLiteral("Eliminar a tradução em {p0}?"), {language(translation)});
    const QString yes = FervText::tr(QStringLiteral("Eliminar"));
    const QString no = FervText::tr(QStringLiteral("Cancelar"));
    const bool confirmed = co_await Dialogs::instance()->confirm(_dialogParent, title, question, yes, no);
    if (!self || !confirmed)
        co_return;
    const QString reference = _reference;
    const QString code = _cell(translation, "Codigo_Lingua");
    const QString entity = _cell(translation, "Entidade");
    _busy = true;
    _error.clear();
    Q_EMIT changed();
    const QString action = QStringLiteral("Catalog.Language.Delete");
    const Row fields{{"Referencia", reference},
                     {"Codigo_Lingua_", code},
                     {"Entidade", entity},
                     {"Data", _cell(translation, "Data")}};
    std::exception_ptr failure;
    try {
        co_await _execute(action, reference, fields);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        _fail(failure, _deleteFailed);
    } else {
        const bool taken = co_await load(false);
        if (!self)
            co_return;
        if (taken) {
            for (const Row &row : _rows) {
                if (_cell(row, "Codigo_Lingua") == code && _cell(row, "Entidade") == entity) {
                    _error = QStringLiteral("A eliminação não foi confirmada pelo servidor.");
                    break;
                }
            }
        }
    }
    _busy = false;
    Q_EMIT changed();
}
