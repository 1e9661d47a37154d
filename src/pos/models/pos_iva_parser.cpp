/*
 * Reads the VAT rows out of a closed document's XML reply. Each visited element that has children
 * is tried as a row: its children become name and text fields, and _fromFields decides whether
 * they make a row. PosIvaSummary::fromFields applies the same aliases and the same test, so the
 * two must be kept in step.
 */
#include "pos/models/pos_iva_parser.h"

#include "pos/models/pos_fiscal_data.h"
#include "models/row.h"
#include "support/xml_tree.h"

#include <optional>

namespace {

constexpr int _deepestEmbedded = 2;

// A row needs a tax name, base, rate or amount; an exemption law alone is
// not a VAT row.
std::optional<PosIvaSummary> _fromFields(const Row &fields)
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
    if (!imposto && !incidencia && !taxa && !valor)
        return std::nullopt;
    // The values are placed by position, in the order the struct declares its fields. All five are
    // strings, so a swap would compile without complaint.
    return PosIvaSummary{imposto.value_or(QString()), incidencia.value_or(QString()), taxa.value_or(QString()),
                         PosFiscalParser::first(fields, leiAliases).value_or(QString()), valor.value_or(QString())};
}

} // namespace

QList<PosIvaSummary> PosIvaParser::parse(const QString &reply)
{
    QList<PosIvaSummary> rows;
    // A blank reply means no rows, and it has to leave here before the parser is asked for a root
    // element.
    if (reply.trimmed().isEmpty())
        return rows;
    const XmlElement root = XmlTree::parseOrThrow(reply);
    XmlTree::walkCarried(root, _deepestEmbedded, [&rows](const XmlElement &element, int) {
        if (element.children.isEmpty())
            return;
        Row fields;
        for (const XmlElement &child : element.children) {
            const QString value = child.text.trimmed();
            // The first non-blank text of a name wins: an empty Taxa followed by one reading "23"
            // and another reading "6" gives "23".
            if (!child.name.isEmpty() && !value.isEmpty() && !fields.contains(child.name))
                fields.append(child.name, value);
        }
        if (auto row = _fromFields(fields))
            rows.append(*row);
    });
    QList<PosIvaSummary> kept;
    for (const PosIvaSummary &row : rows) {
        if (row.hasAnyValue())
            kept.append(row);
    }
    return kept;
}
