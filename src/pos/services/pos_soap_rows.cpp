/*
 * Reads point-of-sale replies in two ways: readPosSoapRows returns rows in document order, while
 * PosSoapXml::walk reports elements to a caller's Walker as it meets them. Both undo escaping,
 * join the XML_ parts and go down into carried documents, one depth level at a time. They part on
 * bad input: _read throws for malformed XML, a fault or too much depth, and walk answers with a
 * WalkEnd. In _read a stack of frames follows the open elements while a list of slots keeps each
 * result's place, and rows leave the slots only once their document has been read to its end.
 */
#include "pos/services/pos_soap_rows.h"

#include "services/reply_document.h"
#include "support/xml_parse_exception.h"

#include <QXmlStreamReader>
#include <vector>

namespace {

const char _tooDeep[] = "Resposta SOAP demasiado aninhada.";
const char _expired[] = "Sessão terminada. Volte a entrar no POS.";
const char _fault[] = "O servidor devolveu um erro SOAP.";

// The name alone decides: an element with an empty Talao leaf is still a row.
bool _isRow(const Row &row)
{
    for (const auto &[name, value] : row) {
        if (name == u"Referencia" || name == u"Talao" || name == u"Tipo_Documento" || name == u"Numero_Documento")
            return true;
    }
    return false;
}

// Rows repeat the same few names in the same order: one shared copy of
// each, found where the last one was.
class NameCache {
public:
    // The name's index and its shared text.
    std::pair<qsizetype, const QString &> intern(QStringView name)
    {
        const qsizetype count = _names.size();
        for (qsizetype i = 0; i < count; ++i) {
            // The search begins just after the last hit, so names repeating in order match at the
            // first comparison: with three names cached and _next at 3, (3 + 0) % 3 is 0, the
            // first name again. An empty cache never enters the loop, so count is not zero in the
            // division.
            const qsizetype at = (_next + i) % count;
            if (_names[at] == name) {
                _next = at + 1;
                return {at, _names[at]};
            }
        }
        // The returned reference points into _names, and a later append may move the list's
        // storage, so it must be used before the next intern call.
        _names.append(name.toString());
        _next = _names.size();
        return {count, _names.last()};
    }

private:
    // Names are added at the end and never removed, so an index keeps its meaning for the whole
    // reply; Frame::namesSeen depends on that.
    QList<QString> _names;
    qsizetype _next = 0;
};

// What an element gives, in document order: a row, or an embedded document
// to read where it stands. Kept from the element's start so that a parent
// row comes before the rows inside it.
struct Slot {
    // A slot is Pending only while its element is open. Nothing marks an element that gave no row
    // itself but has slots after it.
    enum class Kind { Pending, Nothing, Row, Embedded };
    Kind kind = Kind::Pending;
    Row row;
    QString embedded;
};

struct Frame {
    // An index into pending rather than a pointer, because the vector moves its slots as it grows.
    std::size_t slot = 0;
    bool hasChildren = false;
    QString text; // while a leaf
    Row leaves; // leaf children, by local name
    quint64 namesSeen = 0; // bit i: leaves holds the cached name i (i < 64)

    void addLeaf(std::pair<qsizetype, const QString &> name, const QString &value, qsizetype expected)
    {
        const auto [index, text] = name;
        // Shifting a 64-bit value by 64 or more is undefined, so names from index 64 on have no
        // bit and go through insert each time.
        if (index >= 64) {
            leaves.insert(text, value);
            return;
        }
        const quint64 bit = quint64(1) << index;
        if (namesSeen & bit) {
            leaves.insert(text, value); // a later one replaces the earlier
            return;
        }
        if (leaves.isEmpty())
            leaves.reserve(expected);
        // The bit records that the name is present, so a first occurrence is appended without
        // looking for an earlier one.
        namesSeen |= bit;
        leaves.append(text, value);
    }
};

// Joins the text of all elements at every level, so the session marker is found wherever in the
// fault it stands.
QString _innerText(const QString &xml)
{
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    QString text;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::Characters)
            text += reader.text();
    }
    return text;
}

void _read(const QString &text, int depth, RowList &out, NameCache &names)
{
    if (depth > PosSoapXml::maxDepth)
        throw FormatException(QString::fromUtf8(_tooDeep));
    // Unescaping uses up a level too: a Result leaf of the reply whose text still begins with
    // "&lt;" is read at depth 1 and its unescaped form at depth 2.
    if (PosSoapXml::isEscaped(text)) {
        _read(PosSoapXml::unescape(text), depth + 1, out, names);
        return;
    }

    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    std::vector<Frame> frames;
    std::vector<Slot> pending;
    QString xmlParts;
    bool hasXmlParts = false;
    bool fault = false;
    qsizetype rowSize = 4; // rows are alike: room for as many leaves as the last one had
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (!frames.empty())
                frames.back().hasChildren = true;
            if (ReplyDocument::localName(reader.qualifiedName()) == u"Fault")
                fault = true;
            // The frame notes the index its slot is about to get, so these two additions must stay
            // together and in this order.
            frames.push_back(Frame{pending.size()});
            pending.emplace_back();
            break;
        case QXmlStreamReader::Characters:
            // Text after the first child is skipped, and text before it goes unused once the
            // element has children.
            if (!frames.empty() && !frames.back().hasChildren) {
                QString &leafText = frames.back().text;
                // The reader may hand over one leaf's text in several runs, for instance around a
                // CDATA section, so later runs are appended.
                if (leafText.isNull())
                    leafText = reader.text().toString();
                else
                    leafText += reader.text();
            }
            break;
        case QXmlStreamReader::EndElement: {
            Frame frame = std::move(frames.back());
            frames.pop_back();
            const QStringView local = ReplyDocument::localName(reader.qualifiedName());
            if (!frame.hasChildren) {
                if (PosSoapXml::isXmlPart(local)) {
                    hasXmlParts = true;
                    // Added untrimmed, since a document may be split between two parts at a space
                    // that belongs to it.
                    xmlParts += frame.text;
                    pending.pop_back(); // a leaf's slot is always the last
                    break;
                }
                // Decided before the next line moves the text out of the frame.
                const bool embedded = PosSoapXml::carriesXml(local, frame.text);
                QString value = std::move(frame.text).trimmed();
                if (embedded) {
                    pending.back().kind = Slot::Kind::Embedded;
                    pending.back().embedded = value;
                } else {
                    pending.pop_back();
                }
                // An embedded document is also kept as a leaf of its parent, so its text appears
                // in the parent's row if that becomes one.
                if (!frames.empty())
                    frames.back().addLeaf(names.intern(local), value, rowSize);
            } else if (_isRow(frame.leaves)) {
                rowSize = frame.leaves.size();
                pending[frame.slot].kind = Slot::Kind::Row;
                pending[frame.slot].row = std::move(frame.leaves);
            } else if (frame.slot + 1 == pending.size()) {
                pending.pop_back();
            } else {
                // The slots of inner rows or documents follow this one, so it is marked rather
                // than erased from the middle.
                pending[frame.slot].kind = Slot::Kind::Nothing;
            }
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError())
        throw XmlParseException(reader);
    // Checked before anything of this document is appended to out. Malformed XML is reported ahead
    // of a fault.
    if (fault) {
        throw FormatException(QString::fromUtf8(_innerText(text).contains(u"POS_SESSION_EXPIRED") ? _expired : _fault));
    }
    // A blank embedded document holds no rows.
    if (hasXmlParts && !xmlParts.trimmed().isEmpty())
        _read(xmlParts, depth + 1, out, names);
    // Slots stand in start order: an outer row in slot 0 comes out before the row inside it in
    // slot 1, although the inner element ended first.
    for (Slot &slot : pending) {
        if (slot.kind == Slot::Kind::Row)
            out.append(std::move(slot.row));
        else if (slot.kind == Slot::Kind::Embedded)
            _read(slot.embedded, depth + 1, out, names);
    }
}

} // namespace

RowList readPosSoapRows(const QString &response)
{
    RowList rows;
    // One cache serves the reply and all documents inside it, so they share the same name texts.
    NameCache names;
    _read(response, 0, rows, names);
    return rows;
}

namespace PosSoapXml {

bool isEscaped(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    return text.mid(start).startsWith(u"&lt;");
}

// The wrapper element makes the text a document whose only content is characters, so the XML
// reader itself resolves the entities. One layer is undone: "&amp;lt;" comes out as "&lt;".
QString unescape(const QString &escaped)
{
    QString wrapped;
    // The 7 extra characters are the opening and closing wrapper tags, 3 and 4 long.
    wrapped.reserve(escaped.size() + 7);
    wrapped += QLatin1String("<r>");
    wrapped += escaped;
    wrapped += QLatin1String("</r>");
    QXmlStreamReader reader(wrapped);
    reader.setNamespaceProcessing(false);
    QString text;
    text.reserve(escaped.size());
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::Characters)
            text += reader.text();
    }
    if (reader.hasError())
        throw XmlParseException(reader);
    return text;
}

bool isXmlPart(QStringView localName)
{
    return localName.startsWith(u"XML_");
}

bool carriesXml(QStringView localName, QStringView text)
{
    if (!localName.endsWith(u"Result") && localName != u"string" && localName != u"return")
        return false;
    const QStringView trimmed = text.trimmed();
    return trimmed.startsWith(u'<') || trimmed.startsWith(u"&lt;");
}

WalkEnd walk(const QString &text, const Walker &walker, int depth)
{
    // Too much depth is not an error here, unlike in _read: the document is left unread and the
    // walk goes on.
    if (depth > maxDepth)
        return WalkEnd::read;
    if (isEscaped(text)) {
        try {
            return walk(unescape(text), walker, depth + 1);
        } catch (const XmlParseException &) {
            return WalkEnd::notXml;
        }
    }
    struct Frame {
        bool hasChildren = false;
        QString text;
    };
    // Called after any unescaping, so an escaped text and its plain form count as one document.
    walker.document();
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    std::vector<Frame> frames;
    QString xmlParts;
    QStringList carried;
    bool anyElement = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            anyElement = true;
            if (!frames.empty())
                frames.back().hasChildren = true;
            walker.start(ReplyDocument::localName(reader.qualifiedName()));
            frames.emplace_back();
            break;
        case QXmlStreamReader::Characters:
            walker.text(reader.text());
            if (!frames.empty() && !frames.back().hasChildren)
                frames.back().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            const QStringView name = ReplyDocument::localName(reader.qualifiedName());
            // Stopping here comes before the leaf call, so the element that ends the walk is not
            // reported as a leaf, and the documents collected so far are not walked.
            if (walker.end(name))
                return WalkEnd::stopped;
            const Frame frame = std::move(frames.back());
            frames.pop_back();
            if (frame.hasChildren)
                break;
            const QString value = frame.text.trimmed();
            bool plain = false;
            if (isXmlPart(name))
                xmlParts += frame.text;
            else if (walker.carries(name, value))
                carried.append(value);
            else
                plain = true;
            walker.leaf(name, value, plain);
            break;
        }
        default:
            break;
        }
    }
    // The callbacks have already run for whatever came before the error; a caller that gets notXml
    // must expect partial results.
    if (reader.hasError() || !anyElement)
        return WalkEnd::notXml;
    // Put in front so that the joined parts are walked before the other carried documents, as
    // _read does.
    if (!xmlParts.trimmed().isEmpty())
        carried.prepend(xmlParts);
    for (const QString &document : std::as_const(carried)) {
        // Only stopped is passed upward, so a request to end inside a carried document ends the
        // outer walks too.
        if (walk(document, walker, depth + 1) == WalkEnd::stopped)
            return WalkEnd::stopped;
    }
    return WalkEnd::read;
}

} // namespace PosSoapXml
