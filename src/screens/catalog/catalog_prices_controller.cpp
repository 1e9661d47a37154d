/*
 * Reads, filters and writes the price lines of one article. The base class does the reading and
 * the writing; this code supplies the service call, the search rule, the cells and the texts.
 * edit() and remove() return at once when busy or without a reference, then wait for the user and
 * pass the base class a write and a function that words a write the server did not bear out.
 */
#include "screens/catalog/catalog_prices_controller.h"

#include "services/catalog/catalog_price_rules.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"

#include <algorithm>

namespace {

QString _trimmed(const Row &line, const char *key)
{
    return line.value(QString::fromLatin1(key)).trimmed();
}

// The type's own label if its code has one, otherwise the line's description; in that case the
// first two cells show the same text.
QString _typeLabel(const Row &line)
{
    return CatalogPrice::label(_trimmed(line, "Tipo")).value_or(_trimmed(line, "Descricao"));
}

} // namespace

CatalogPricesController::CatalogPricesController(CatalogService service, Editor editor, QObject *parent)
    : CatalogLineController(std::move(service), parent)
    , _editor(std::move(editor))
{
}

const QStringList &CatalogPricesController::columns()
{
    static const QStringList titles{"Tipo",   "Descrição",   "Início",   "Fim", "Preço",
                                    "Desc.%", "Data início", "Data fim", "Dias"};
    return titles;
}

// Nine cells in the order of columns(); the two lists have to change together.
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

// Looks in the type label, both range limits, both dates and the days text. Price and discount are
// not searched, and the description counts only when it stands in for the type label. A search of
// blanks passes each line.
bool CatalogPricesController::_passes(const Row &line, const QString &search) const
{
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    for (const QString &text : {_typeLabel(line), line.value(QStringLiteral("Inicio")), line.value(QStringLiteral("Fim")),
                                line.value(QStringLiteral("Data_Inicio")), line.value(QStringLiteral("Data_Fim")),
                                CatalogPrice::daysText(line)}) {
        if (text.toLower().contains(needle))
            return true;
    }
    return false;
}

QCoro::Task<bool> CatalogPricesController::refresh()
{
    const Read read = [service = _service](QString reference) { return service.prices(std::move(reference)); };
    return _readList(read, QStringLiteral("Não foi possível carregar os preços."));
}

QCoro::Task<> CatalogPricesController::edit(std::optional<Row> line)
{
    if (_busy || _reference.isEmpty())
        co_return;
    // Taken from the line as it was before editing, so it still names the old line when the result
    // comes back. It is empty for a new line.
    const QString key = line ? CatalogLineWrite::priceKey(*line) : QString();
    // The editor gets all the loaded lines, not just the page or the filtered ones, and as its own
    // copy, since the parameter is a value.
    const std::optional<Row> result = co_await whileAlive(this, _editor(line, _rows, typed(key)));
    if (!result) {
        _dropTyped(key);
        co_return;
    }
    const CatalogLineWrite write = CatalogLineWrite::price(_reference, *result, line.has_value());
    // A changed line still listed came back otherwise; any other line is not there.
    const auto notConfirmed = [this, key] {
        const bool listed = !key.isEmpty() && std::any_of(_rows.cbegin(), _rows.cend(), [&key](const Row &row) {
            return CatalogLineWrite::priceKey(row) == key;
        });
        return listed ? QStringLiteral("A alteração não foi confirmada pelo servidor.")
                      : QStringLiteral("A gravação não foi confirmada pelo servidor.");
    };
    co_await _write(write, QStringLiteral("Não foi possível gravar o preço."), notConfirmed, key, *result);
}

QCoro::Task<> CatalogPricesController::remove(Row line)
{
    if (_busy || _reference.isEmpty())
        co_return;
    const QString title = FervText::tr(QStringLiteral("Eliminar preço"));
    const QString question = FervText::tr(QStringLiteral("Eliminar este preço?"));
    const QString yes = FervText::tr(QStringLiteral("Eliminar"));
    const QString no = FervText::tr(QStringLiteral("Cancelar"));
    // Held in the coroutine so that the dialogs object lasts until the answer arrives.
    const std::shared_ptr<Dialogs> dialogs = Dialogs::instance();
    const bool confirmed = co_await whileAlive(this, dialogs->confirm(_dialogParent, title, question, yes, no));
    // A refusal ends here, before any write is made.
    if (!confirmed)
        co_return;
    const auto notConfirmed = [] { return QStringLiteral("A eliminação não foi confirmada pelo servidor."); };
    co_await _write(CatalogLineWrite::priceRemoval(_reference, line), QStringLiteral("Não foi possível eliminar o preço."),
                    notConfirmed);
}
