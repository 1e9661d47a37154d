#include "screens/catalog/catalog_prices_controller.h"

#include "services/brevant_error_text.h"
#include "services/brevant_exception.h"
#include "services/catalog_price_rules.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"

namespace {

QString _trimmed(const Row &line, const char *key)
{
    return line.value(QString::fromLatin1(key)).trimmed();
}

QString _typeLabel(const Row &line)
{
    return CatalogPrice::label(_trimmed(line, "Tipo")).value_or(_trimmed(line, "Descricao"));
}

} // namespace

CatalogPricesController::CatalogPricesController(Execute execute, Editor editor, QObject *parent)
    : QObject(parent)
    , _execute(std::move(execute))
    , _editor(std::move(editor))
{
}

const QStringList &CatalogPricesController::columns()
{
    static const QStringList titles{"Tipo",   "Descrição",   "Início",   "Fim", "Preço",
                                    "Desc.%", "Data início", "Data fim", "Dias"};
    return titles;
}

QStringList CatalogPricesController::cells(const Row &line)
{
    return {_typeLabel(line),
            _trimmed(line, "Descricao"),
            _trimmed(line, "Inicio"),
            _trimmed(line, "Fim"),
            CatalogPrice::money(_trimmed(line, "Preco_Venda")),
            CatalogPrice::money(_trimmed(line, "Desconto")),
            _trimmed(line, "Data_Inicio"),
            _trimmed(line, "Data_Fim"),
            CatalogPrice::daysText(line)};
}

void CatalogPricesController::setReference(const QString &reference)
{
    const QString trimmed = reference.trimmed();
    if (trimmed == _reference)
        return;
    _reference = trimmed;
    _rows.clear();
    _page = 0;
    Q_EMIT changed();
    if (!_reference.isEmpty())
        TaskStarter::start(this, refresh());
}

RowList CatalogPricesController::filtered() const
{
    const QString needle = _search.trimmed().toLower();
    if (needle.isEmpty())
        return _rows;
    RowList passing;
    for (const Row &line : _rows) {
        for (const QString &text : {_typeLabel(line), line.value(QStringLiteral("Inicio")),
                                    line.value(QStringLiteral("Fim")), line.value(QStringLiteral("Data_Inicio")),
                                    line.value(QStringLiteral("Data_Fim")), CatalogPrice::daysText(line)}) {
            if (text.toLower().contains(needle)) {
                passing << line;
                break;
            }
        }
    }
    return passing;
}

CatalogLinePages CatalogPricesController::pages() const
{
    return CatalogLinePages::of(int(filtered().size()), _pageSize, _page);
}

RowList CatalogPricesController::pageRows() const
{
    const RowList passing = filtered();
    const CatalogLinePages shown = CatalogLinePages::of(int(passing.size()), _pageSize, _page);
    return passing.mid(shown.first, shown.count);
}

void CatalogPricesController::setSearch(const QString &text)
{
    _search = text;
    _page = 0;
    Q_EMIT changed();
}

void CatalogPricesController::setPageSize(int size)
{
    _pageSize = size;
    _page = 0;
    Q_EMIT changed();
}

void CatalogPricesController::previousPage()
{
    const CatalogLinePages shown = pages();
    if (shown.hasPrevious()) {
        _page = shown.shown - 1;
        Q_EMIT changed();
    }
}

void CatalogPricesController::nextPage()
{
    const CatalogLinePages shown = pages();
    if (shown.hasNext()) {
        _page = shown.shown + 1;
        Q_EMIT changed();
    }
}

void CatalogPricesController::_fail(std::exception_ptr failure, const char *fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BrevantException &error) {
        _error = BrevantErrorText::localize(error.rawMessage(), error.code(), error.fromServer());
    } catch (...) {
        _error = QString::fromUtf8(fallback);
    }
}

QCoro::Task<bool> CatalogPricesController::refresh()
{
    const QString reference = _reference;
    if (reference.isEmpty())
        co_return false;
    const QPointer<CatalogPricesController> self(this);
    _busy = true;
    _error.clear();
    Q_EMIT changed();
    bool taken = false;
    std::exception_ptr failure;
    try {
        const QString action = QStringLiteral("Catalog.Price.Query");
        const Row fields{{"Referencia", reference}};
        const RowList rows = co_await _execute(action, reference, fields);
        if (self && self->_reference == reference) {
            _rows = rows;
            _page = 0;
            taken = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    // A failure for a reference no longer shown is as stale as its reply.
    if (failure && _reference == reference)
        _fail(failure, "Não foi possível carregar os preços.");
    _busy = false;
    Q_EMIT changed();
    co_return taken;
}

QCoro::Task<> CatalogPricesController::edit(std::optional<Row> line)
{
    if (_busy || _reference.isEmpty())
        co_return;
    const QPointer<CatalogPricesController> self(this);
    const std::optional<Row> result = co_await _editor(line, _rows);
    if (!self || !result)
        co_return;
    const QString reference = _reference;
    _busy = true;
    _error.clear();
    Q_EMIT changed();
    Row fields{{"Referencia", reference}};
    for (const auto &[key, value] : *result)
        fields.insert(key, value);
    const QString action = line ? QStringLiteral("Catalog.Price.Update") : QStringLiteral("Catalog.Price.Create");
    std::exception_ptr failure;
    try {
        co_await _execute(action, reference, fields);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        _fail(failure, "Não foi possível gravar o preço.");
    } else {
        const bool taken = co_await refresh();
        if (!self)
            co_return;
        if (taken) {
            const QString key = CatalogPrice::key(*result);
            std::optional<Row> found;
            for (const Row &row : _rows) {
                if (CatalogPrice::key(row) == key) {
                    found = row;
                    break;
                }
            }
            if (!found) {
                _error = QStringLiteral("A gravação não foi confirmada pelo servidor.");
            } else if (line) {
                const bool same =
                    CatalogPrice::sameAmount(result->value(u"Preco_Venda"), found->value(u"Preco_Venda"))
                    && CatalogPrice::sameAmount(result->value(u"Desconto"), found->value(u"Desconto"));
                if (!same)
                    _error = QStringLiteral("A alteração não foi confirmada pelo servidor.");
            }
        }
    }
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<> CatalogPricesController::remove(Row line)
{
    if (_busy || _reference.isEmpty())
        co_return;
    const QPointer<CatalogPricesController> self(this);
    const QString title = FervText::tr(QStringLiteral("Eliminar preço"));
    const QString question = FervText::tr(QStringLiteral("Eliminar este preço?"));
    const QString yes = FervText::tr(QStringLiteral("Eliminar"));
    const QString no = FervText::tr(QStringLiteral("Cancelar"));
    const bool confirmed = co_await Dialogs::instance()->confirm(_dialogParent, title, question, yes, no);
    if (!self || !confirmed)
        co_return;
    const QString reference = _reference;
    _busy = true;
    _error.clear();
    Q_EMIT changed();
    const Row fields{{"Referencia", reference},
                     {"Tipo", _trimmed(line, "Tipo")},
                     {"Inicio", _trimmed(line, "Inicio")},
                     {"Data", _trimmed(line, "Data")}};
    const QString action = QStringLiteral("Catalog.Price.Delete");
    std::exception_ptr failure;
    try {
        co_await _execute(action, reference, fields);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        _fail(failure, "Não foi possível eliminar o preço.");
    } else {
        const bool taken = co_await refresh();
        if (!self)
            co_return;
        if (taken) {
            const QString key = CatalogPrice::key(line);
            for (const Row &row : _rows) {
                if (CatalogPrice::key(row) == key) {
                    _error = QStringLiteral("A eliminação não foi confirmada pelo servidor.");
                    break;
                }
            }
        }
    }
    _busy = false;
    Q_EMIT changed();
}
