#include "pos/services/entity_search_rows.h"

#include "services/reply_document.h"
#include "support/xml_parse_exception.h"
#include "support/xml_tree.h"

#include <QList>
#include <QXmlStreamReader>
#include <optional>

namespace {

constexpr int _deepestCarried = 3;

// One element of a reply read whole. Its text, and its descendants', is the
// range [textStart, textEnd) of the document's one text buffer. A row's
// values are the texts of its children, so rows nested in rows repeat text:
// documents nested deeper than XmlTree::maxDepth are refused.
struct Node {
    QString qualifiedName;
    QList<qsizetype> children;
    qsizetype textStart = 0;
    qsizetype textEnd = 0;
};

struct Document {
    QList<Node> nodes; // in document order
    QString text;

    QString innerText(const Node &node) const { return text.mid(node.textStart, node.textEnd - node.textStart); }
};

// Nothing when the text is not well-formed; `failure` then holds the reader.
std::optional<Document> _parse(const QString &xml, std::optional<XmlParseException> *failure = nullptr)
{
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    Document document;
    QList<qsizetype> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (open.size() >= XmlTree::maxDepth) {
                reader.raiseError(XmlTree::tooDeepMessage());
                break;
            }
            const qsizetype index = document.nodes.size();
            if (!open.isEmpty())
                document.nodes[open.last()].children.append(index);
            Node node;
            node.qualifiedName = reader.qualifiedName().toString();
            node.textStart = document.text.size();
            document.nodes.append(std::move(node));
            open.append(index);
            break;
        }
        case QXmlStreamReader::EndElement:
            document.nodes[open.takeLast()].textEnd = document.text.size();
            break;
        case QXmlStreamReader::Characters:
            if (!open.isEmpty())
                document.text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        if (failure)
            failure->emplace(reader);
        return std::nullopt;
    }
    return document;
}

bool _isEntityRow(const Document &document, const Node &node)
{
    bool code = false;
    bool named = false;
    for (const qsizetype child : node.children) {
        const QString name = ReplyDocument::localName(document.nodes[child].qualifiedName).toString().toLower();
        code = code || name == u"entidade" || name == u"entity";
        named = named || name == u"nome" || name == u"name" || name == u"contribuinte" || name == u"vatnumber"
            || name == u"nif";
    }
    return code && named;
}

Row _row(const Document &document, const Node &node)
{
    Row row;
    row.reserve(node.children.size());
    for (const qsizetype child : node.children) {
        const Node &field = document.nodes[child];
        row.append(ReplyDocument::localName(field.qualifiedName).toString(), document.innerText(field));
    }
    return row;
}

RowList _directRows(const Document &document)
{
    RowList rows;
    for (const Node &node : document.nodes) {
        if (node.qualifiedName == u"Table")
            rows.append(_row(document, node));
    }
    if (!rows.isEmpty())
        return rows;
    for (const Node &node : document.nodes) {
        if (node.qualifiedName == u"Empresa" && _isEntityRow(document, node))
            rows.append(_row(document, node));
    }
    return rows;
}

RowList _rowsFromDocument(const Document &document, int depth)
{
    RowList rows = _directRows(document);
    if (!rows.isEmpty() || depth >= _deepestCarried)
        return rows;
    for (const Node &node : document.nodes) {
        if (!node.children.isEmpty())
            continue;
        const QString carried = document.innerText(node).trimmed();
        if (!carried.startsWith(u'<') || !(carried.contains(u"<Table") || carried.contains(u"<Empresa")))
            continue;
        const std::optional<Document> inner = _parse(carried);
        if (!inner)
            continue;
        rows = _rowsFromDocument(*inner, depth + 1);
        if (!rows.isEmpty())
            return rows;
    }
    return {};
}

} // namespace

RowList entitySearchRows(const QString &reply)
{
    std::optional<XmlParseException> failure;
    const std::optional<Document> document = _parse(reply, &failure);
    if (!document)
        throw *failure;
    return _rowsFromDocument(*document, 0);
}
