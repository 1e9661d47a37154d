#include "screens/catalog/catalog_prices_controller.h"

#include "services/catalog/catalog_price_rules.h"
#include "support/guarded_operation.h"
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
    const std::optional<Row> result = co_await whileAlive(this, _editor(line, _rows));
    if (!result)
        co_return;
    const Send send = [service = _service, reference = _reference, price = *result, change = line.has_value()] {
        return service.savePrice(reference, price, change);
    };
    const Written written = co_await _write(send, QStringLiteral("Não foi possível gravar o preço."));
    if (written == Written::taken) {
        std::optional<Row> found;
        const QString key = CatalogPrice::key(*result);
        for (const Row &row : std::as_const(_rows)) {
            if (CatalogPrice::key(row) == key) {
                found = row;
                break;
            }
        }
        if (!found) {
            _error = QStringLiteral("A gravação não foi confirmada pelo servidor.");
        } else if (line) {
            const bool same = CatalogPrice::sameAmount(result->value(u"Preco_Venda"), found->value(u"Preco_Venda"))
                              && CatalogPrice::sameAmount(result->value(u"Desconto"), found->value(u"Desconto"));
            if (!same)
                _error = QStringLiteral("A alteração não foi confirmada pelo servidor.");
        }
    }
    _finish();
}

QCoro::Task<> CatalogPricesController::remove(Row line)
{
    if (_busy || _reference.isEmpty())
        co_return;
    const QString title = FervText::tr(QStringLiteral("Eliminar preço"));
    const QString question = FervText::tr(QStringLiteral("Eliminar este preço?"));
    const QString yes = FervText::tr(QStringLiteral("Eliminar"));
    const QString no = FervText::tr(QStringLiteral("Cancelar"));
    const std::shared_ptr<Dialogs> dialogs = Dialogs::instance();
    const bool confirmed = co_await whileAlive(this, dialogs->confirm(_dialogParent, title, question, yes, no));
    if (!confirmed)
        co_return;
    const Send send = [service = _service, reference = _reference, line] {
        return service.deletePrice(reference, line);
    };
    const Written written = co_await _write(send, QStringLiteral("Não foi possível eliminar o preço."));
    if (written == Written::taken) {
        const QString key = CatalogPrice::key(line);
        for (const Row &row : std::as_const(_rows)) {
            if (CatalogPrice::key(row) == key) {
                _error = QStringLiteral("A eliminação não foi confirmada pelo servidor.");
                break;
            }
        }
    }
    _finish();
}
