/*
 * Collects VAT rows from a reply by trying every element that has children as a possible row.
 * PosIvaParser::parse starts _collectRows on the reply; that function gathers an element's direct
 * children into fields, lets _fromFields accept or refuse them, and calls itself on text that is a
 * document of its own. Rows follow the order in which elements start, those of a carried document
 * coming right after its carrier's own row.
 */
#include "pos/services/pos_iva_parser.h"

#include "pos/services/pos_fiscal_data.h"
#include "pos/services/pos_xml_elements.h"
#include "services/row.h"
#include "support/format_exception.h"

#include <optional>

namespace {

// The reply is depth 0, so documents at depths 1 and 2 are read and one carried by depth 2 stays
// text.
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
    return PosIvaSummary{imposto.value_or(QString()), incidencia.value_or(QString()), taxa.value_or(QString()),
                         PosFiscalParser::first(fields, leiAliases).value_or(QString()), valor.value_or(QString())};
}

void _collectRows(const QString &text, int depth, QList<PosIvaSummary> &rows)
{
    // A blank text gives no rows here; PosXmlElements::parse would throw for it.
    if (depth > _deepestEmbedded || text.trimmed().isEmpty())
        return;
    const PosXmlElements elements = PosXmlElements::parse(text);
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const PosXmlElements::Element &element = elements.at(i);
        if (!element.children.isEmpty()) {
            Row fields;
            for (qsizetype child : element.children) {
                const QString &key = elements.at(child).name;
                const QString value = elements.text(child);
                // The first child with text wins: Taxa children holding nothing, 23 and 6 give 23.
                if (!key.isEmpty() && !value.isEmpty() && !fields.contains(key))
                    fields.append(key, value);
            }
            if (auto row = _fromFields(fields))
                rows.append(*row);
        }
        if (depth + 1 > _deepestEmbedded || !elements.holdsOwnDocument(i))
            continue;
        // A text is parsed whole before its rows are added, so one that fails adds none.
        try {
            _collectRows(elements.text(i), depth + 1, rows);
        } catch (const FormatException &) {
            // An escaped text that is not a document is just text.
        }
    }
}

} // namespace

QList<PosIvaSummary> PosIvaParser::parse(const QString &reply)
{
    QList<PosIvaSummary> rows;
    _collectRows(reply, 0, rows);
    QList<PosIvaSummary> kept;
    for (const PosIvaSummary &row : rows) {
        if (row.hasAnyValue())
            kept.append(row);
    }
    return kept;
}
