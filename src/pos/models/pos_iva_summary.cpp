/*
 * Builds a VAT row from loosely named fields and tells whether a row holds anything. The two tests
 * differ: fromFields refuses a row that has only an exemption law, while hasAnyValue accepts one.
 */
#include "pos/models/pos_iva_summary.h"

#include "pos/models/pos_fiscal_data.h"

std::optional<PosIvaSummary> PosIvaSummary::fromFields(const Row &fields)
{
    static const QStringList impostoAliases{QStringLiteral("Impostos"), QStringLiteral("Imposto")};
    static const QStringList incidenciaAliases{QStringLiteral("Incidencia")};
    static const QStringList taxaAliases{QStringLiteral("Taxa")};
    static const QStringList leiAliases{QStringLiteral("Lei")};
    static const QStringList valorAliases{QStringLiteral("Valor")};
    const auto imposto = PosFiscalParser::first(fields, impostoAliases);
    const auto incidencia = PosFiscalParser::first(fields, incidenciaAliases);
    const auto taxa = PosFiscalParser::first(fields, taxaAliases);
    const auto valor = PosFiscalParser::first(fields, valorAliases);
    // lei is left out of this test and looked up only once the row is accepted.
    if (!imposto && !incidencia && !taxa && !valor)
        return std::nullopt;
    // Filled by position, so this order must follow the declaration order in the struct.
    return PosIvaSummary{imposto.value_or(QString()), incidencia.value_or(QString()), taxa.value_or(QString()),
                         PosFiscalParser::first(fields, leiAliases).value_or(QString()), valor.value_or(QString())};
}

bool PosIvaSummary::hasAnyValue() const
{
    // Blanks count as empty here, since a row filled by hand need not be trimmed.
    for (const QString *field : {&imposto, &incidencia, &taxa, &lei, &valor}) {
        if (!field->trimmed().isEmpty())
            return true;
    }
    return false;
}

QString PosIvaSummary::toString() const
{
    return QStringLiteral("PosIvaSummary(imposto=") + imposto + QStringLiteral(", incidencia=") + incidencia
        + QStringLiteral(", taxa=") + taxa + QStringLiteral(", lei=") + lei + QStringLiteral(", valor=") + valor + u')';
}
