/*
 * Reads the rows of an entity search reply by giving PosReplyReader a fixed set of rules and
 * returning the rows it keeps. _entityRow picks the elements: a Table is taken as it is, an
 * Empresa only if _isEntityRow finds it describes an entity. The rules are built on first use and
 * shared, unchanged, by later calls.
 */
#include "pos/services/entity_search_rows.h"

#include "pos/services/pos_reply_reader.h"
#include "support/xml_tree.h"

namespace {

// Both groups must match, ignoring case: entidade with nif passes, nome with nif alone does not.
bool _isEntityRow(const PosReplyReader::Element &element)
{
    bool code = false;
    bool named = false;
    for (const PosReplyReader::Field &field : element.fields) {
        const QString name = field.name.toLower();
        code = code || name == u"entidade" || name == u"entity";
        named = named || name == u"nome" || name == u"name" || name == u"contribuinte" || name == u"vatnumber"
            || name == u"nif";
    }
    return code && named;
}

// Each child in order, repeats kept, with all the text inside it.
std::optional<Row> _entityRow(const PosReplyReader::Element &element)
{
    if (element.qualifiedName != u"Table" && !(element.qualifiedName == u"Empresa" && _isEntityRow(element)))
        return std::nullopt;
    Row row;
    row.reserve(qsizetype(element.fields.size()));
    for (const PosReplyReader::Field &field : element.fields)
        row.append(field.name, field.text);
    return row;
}

const PosReplyReader::Reading &_reading()
{
    static const PosReplyReader::Reading reading = [] {
        PosReplyReader::Reading r;
        r.row = _entityRow;
        r.preferred = QStringLiteral("Table");
        r.carries = [](QStringView, const QString &trimmed) {
            // Text that only mentions a tag, without starting with one, is not read as a document.
            return trimmed.startsWith(u'<') && (trimmed.contains(u"<Table") || trimmed.contains(u"<Empresa"));
        };
        r.carried = PosReplyReader::Carried::whenNoRows;
        r.escaped = false;
        r.xmlParts = false;
        r.deepest = 3;
        r.deepestNesting = XmlTree::maxDepth;
        r.failure = PosReplyReader::Failure::replyThrows;
        return r;
    }();
    return reading;
}

} // namespace

RowList entitySearchRows(const QString &reply)
{
    return PosReplyReader::read(reply, _reading()).rows;
}
