/*
 * Reads rows out of XML replies by handing the shared reader a set of rules and returning the rows
 * it finds. Both public functions use the same rules and differ only in the test an Empresa
 * element must pass. Each builds its rules once, on its first call, and reuses them for later
 * replies.
 */
#include "pos/services/customers/entity_search_rows.h"

#include "pos/services/transport/pos_reply_reader.h"

namespace {

bool _isEntityRow(const PosReplyReader::Element &element)
{
    // The flags gather over all the fields, so the order of the children does not matter: Nome
    // before Entidade is accepted, while two code fields with no name or tax number are not.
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
Row _childRow(const PosReplyReader::Element &element)
{
    Row row;
    row.reserve(qsizetype(element.fields.size()));
    for (const PosReplyReader::Field &field : element.fields)
        row.append(field.name, field.text);
    return row;
}

// Tables first, then the Empresa elements `empresa` accepts, then the
// documents carried as text, three levels deep.
PosReplyReader::Reading _reading(bool (*empresa)(const PosReplyReader::Element &))
{
    PosReplyReader::Reading r = PosReplyReader::asWritten();
    // The lambda holds its own copy of the function pointer, so the returned rules stay usable
    // after this function ends.
    r.row = [empresa](const PosReplyReader::Element &element) -> std::optional<Row> {
        if (element.qualifiedName != u"Table" && !(element.qualifiedName == u"Empresa" && empresa(element)))
            return std::nullopt;
        return _childRow(element);
    };
    r.preferred = QStringLiteral("Table");
    r.carries = [](QStringView, QStringView trimmed) {
        return trimmed.startsWith(u'<') && (trimmed.contains(u"<Table") || trimmed.contains(u"<Empresa"));
    };
    r.carried = PosReplyReader::Carried::whenNoRows;
    r.deepest = 3;
    r.failure = PosReplyReader::Failure::replyThrows;
    return r;
}

bool _hasChild(const PosReplyReader::Element &element)
{
    return !element.fields.empty();
}

} // namespace

RowList entitySearchRows(const QString &reply)
{
    static const PosReplyReader::Reading reading = _reading(_isEntityRow);
    return PosReplyReader::read(reply, reading).rows;
}

RowList tableOrEmpresaRows(const QString &reply)
{
    static const PosReplyReader::Reading reading = _reading(_hasChild);
    return PosReplyReader::read(reply, reading).rows;
}
