/*
 * Checks the values typed in an article before a save and gives either a Portuguese message or
 * nothing. Constant key lists decide which fields count as numbers; each of those is parsed, held
 * to its digit limit if it has one, then to its range. Checking a whole article walks the values
 * in order, stops at the first message and ends with the stock limits, which weigh three fields
 * together.
 */
#include "services/catalog/catalog_validation.h"

#include "support/number_text.h"

#include <cmath>

namespace {

const QString _invalidNumber = QStringLiteral("Indique um valor numérico válido.");

// Decimals allowed in a key whose digits are limited, or none.
std::optional<int> _limitedDecimals(QStringView key)
{
    if (key == u"Caixa_Saida" || key == u"Peso_Liquido" || key == u"Peso_Bruto")
        return 4;
    if (key == u"Volume")
        return 5;
    return std::nullopt;
}

// Counts digits as typed, not by value, so trailing zeros count: a plain form of 1.50000 has five
// decimals and fails a limit of four. The sign is dropped first so that it does not take a digit's
// place.
bool _tooManyDigits(const QString &text, int decimals)
{
    QString plain = NumberText::commaDecimalForm(text);
    if (plain.startsWith(u'+') || plain.startsWith(u'-'))
        plain.remove(0, 1);
    const QStringList parts = plain.split(u'.');
    if (parts.size() >= 2 && parts.at(1).size() > decimals)
        return true;
    // Both limits share 18 digits: 4 decimals leave 14 before the point, 5 leave 13. Splitting
    // gives at least one part, so first() holds even without a point.
    return parts.first().size() > 18 - decimals;
}

} // namespace

std::optional<double> catalogNumber(const QString &text)
{
    return NumberText::readCommaDecimal(text);
}

namespace CatalogKeys {

const QStringList &extended()
{
    static const QStringList keys{
        "Preco_Ultima_Compra", "Margem",        "Desconto_Maximo", "Valor_Tara",     "Preco_Minimo_Venda",
        "Preco_Maximo_Venda",  "Existencias",   "Maximo_Existencias", "Minimo_Existencias", "Stock_Maximo",
        "Ponto_Encomenda",     "Stock_Minimo",  "Factor_Saida",    "Caixa_Saida",    "Factor_Entrada",
        "Caixa_Entrada",       "Tara",          "Densidade",       "Cor",            "Marca_Modelo",
        "Conteudo",            "Tipo_Produto",  "Area",            "Area_Unidade",   "Altura",
        "Comprimento",         "Largura",       "Peso",            "Peso_Liquido",   "Peso_Bruto",
        "Peso_Unidade",        "Volume",        "Volume_Unidade",  "Pais_Fabricacao", "Fabricante",
        "Distribuidor",        "Prateleira",    "CEST",            "Mono",           "Estoque",
    };
    return keys;
}

bool isExtended(QStringView key)
{
    return extended().contains(key);
}

const QStringList &extendedTexts()
{
    // Derived from extended() so that a key added there appears here too; without the two flags,
    // 38 of the 40 remain.
    static const QStringList keys = [] {
        QStringList texts = extended();
        texts.removeAll(QStringLiteral("Mono"));
        texts.removeAll(QStringLiteral("Estoque"));
        return texts;
    }();
    return keys;
}

const QStringList &extendedNumbers()
{
    static const QStringList keys{
        "Margem",          "Desconto_Maximo", "Preco_Ultima_Compra", "Valor_Tara",  "Preco_Minimo_Venda",
        "Preco_Maximo_Venda", "Existencias",  "Stock_Maximo",        "Ponto_Encomenda", "Stock_Minimo",
        "Factor_Saida",    "Caixa_Saida",     "Factor_Entrada",      "Caixa_Entrada", "Tara",
        "Densidade",       "Area",            "Altura",              "Comprimento", "Largura",
        "Peso_Liquido",    "Peso_Bruto",      "Volume",
    };
    return keys;
}

bool isValidatedNumber(QStringView key)
{
    return key == u"Preco_Venda" || key == u"Retencao_Fonte" || extendedNumbers().contains(key);
}

bool comparesAsNumber(QStringView key)
{
    return key == u"Ordem" || isValidatedNumber(key);
}

} // namespace CatalogKeys

std::optional<QString> catalogFieldError(const QString &key, const QString &text)
{
    if (!CatalogKeys::isValidatedNumber(key))
        return std::nullopt;
    const std::optional<double> number = catalogNumber(text);
    if (!number)
        return _invalidNumber;
    const double n = *number;
    // Works on the text, since the parsed double no longer shows how many digits were typed.
    if (const auto decimals = _limitedDecimals(key); decimals && _tooManyDigits(text, *decimals))
        return _invalidNumber;
    if (key == u"Preco_Venda" && (n < 0 || n > 999999.99))
        return QStringLiteral("O preço de venda deve estar entre 0 e 999999,99.");
    if (key == u"Retencao_Fonte" && (n < 0 || n > 50))
        return QStringLiteral("A retenção na fonte deve estar entre 0 e 50%.");
    // A negative stock on hand is a fact the shop has to see, not an error.
    if (key != u"Existencias" && n < 0)
        return QStringLiteral("Este valor não pode ser negativo.");
    if (key == u"Margem" && n > 999.99)
        return QStringLiteral("A margem máxima é 999,99%.");
    if (key == u"Desconto_Maximo" && n > 90)
        return QStringLiteral("O desconto máximo é 90%.");
    // The tolerance absorbs binary rounding: 19.99 * 100 gives 1998.9999999999998 and passes,
    // while 12.345 gives about 1234.5, half away from a whole number, and is refused.
    if ((key == u"Margem" || key == u"Desconto_Maximo") && std::abs(n * 100 - std::round(n * 100)) > 0.000001)
        return QStringLiteral("Indique no máximo duas casas decimais.");
    return std::nullopt;
}

std::optional<QString> catalogStockError(const Row &values)
{
    const auto minimum = catalogNumber(values.value(u"Stock_Minimo"));
    const auto point = catalogNumber(values.value(u"Ponto_Encomenda"));
    const auto maximum = catalogNumber(values.value(u"Stock_Maximo"));
    if (!minimum || !point || !maximum)
        return _invalidNumber;
    // Three zeros need their own way through, because 0 < 0 fails the strict comparison below.
    if (*minimum == 0 && *point == 0 && *maximum == 0)
        return std::nullopt;
    // Minimum and order point may be equal, order point and maximum may not: 5, 5, 10 passes and
    // 5, 10, 10 is refused.
    if (*minimum >= 0 && *minimum <= *point && *point < *maximum)
        return std::nullopt;
    return QStringLiteral("Limites de stock inválidos: Mínimo ≤ Ponto de Encomenda < Máximo. "
                          "Pode deixar os três em zero.");
}

std::optional<QString> catalogSaveError(const Row &values, bool service)
{
    for (const auto &[key, value] : values) {
        // Preco_Venda and Retencao_Fonte are not in this list, so a service is still checked on
        // them.
        if (service && CatalogKeys::extendedNumbers().contains(key))
            continue;
        if (auto message = catalogFieldError(key, value))
            return message;
    }
    if (service)
        return std::nullopt;
    return catalogStockError(values);
}
