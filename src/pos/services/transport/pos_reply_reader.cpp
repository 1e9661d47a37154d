#include "pos/services/transport/pos_reply_reader.h"

#include "services/client/reply_document.h"
#include "support/xml_parse_exception.h"
#include "support/xml_reading.h"
#include "support/xml_tree.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <unordered_set>
#include <vector>

namespace PosReplyReader {

namespace {

// Replies repeat the same few names: one shared copy of each, found by
// hash, so a reply of many different names still reads in linear time.
class NameCache {
public:
    // Stands, at the same address, as long as the cache.
    const QString &intern(QStringView name)
    {
        const auto found = _names.find(name);
        if (found != _names.end())
            return *found;
        return *_names.insert(name.toString()).first;
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(QStringView name) const noexcept { return qHash(name); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    std::unordered_set<QString, Hash, Equal> _names;
};

// Hands a text to a reader a piece at a time. A whole reply given at once
// is copied twice more (to UTF-8 and decoded back), which for a large reply
// costs as much memory traffic as the reading itself.
class Feed {
public:
    using Step = QXmlStreamReader::TokenType (*)(QXmlStreamReader &);

    Feed(QXmlStreamReader &reader, QStringView text, Step step = XmlReading::next)
        : _reader(reader), _text(text), _step(step)
    {
        _more();
    }

    // The next token, handing over more of the text where the reader ran
    // out of it.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = _step(_reader);
            if (_reader.error() != QXmlStreamReader::PrematureEndOfDocumentError || _fed >= _text.size())
                return token;
            _more();
        }
    }

private:
    void _more()
    {
        qsizetype size = std::min<qsizetype>(_piece, _text.size() - _fed);
        // Never split a surrogate pair: each piece is whole UTF-8.
        if (size > 0 && _fed + size < _text.size() && _text[_fed + size - 1].isHighSurrogate())
            ++size;
        // As text, not bytes: the reader then keeps to it whatever encoding
        // a declaration names (a carried document's "utf-16" above all).
        _reader.addData(_text.mid(_fed, size).toString());
        _fed += size;
    }

    static constexpr qsizetype _piece = 16 * 1024;
    QXmlStreamReader &_reader;
    QStringView _text;
    Step _step;
    qsizetype _fed = 0;
};

// What an element gives, in document order: a row, or a carried document.
// Kept from the element's start, so that a row comes before the rows
// carried inside it.
struct Slot {
    enum class Kind { Pending, Nothing, Row, Carried };
    Kind kind = Kind::Pending;
    bool preferred = false;
    bool rowCarries = false; // a Row that carries a document too
    Row row;
    QString carried;
};

struct Child {
    const QString *name; // interned: stands as long as the reading
    qsizetype start = 0;
    qsizetype end = 0;
    bool leaf = true;
};

struct Frame {
    std::size_t slot = 0;
    qsizetype start = 0; // of its text in the document's text
    bool hasChildren = false;
    std::size_t firstChild = 0; // its children, from here to the end of the children's stack
    const QString *name = nullptr; // interned
};

class Engine {
public:
    explicit Engine(const Reading &reading) : _reading(reading) { }

    End document(const QString &text, int depth, RowList &out, bool carried);

private:
    End _failed(const QXmlStreamReader &reader, bool carried) const
    {
        if (_reading.failure == Failure::throws || (!carried && _reading.failure == Failure::replyThrows))
            throw XmlParseException(reader);
        return End::notXml;
    }
    std::optional<Row> _row(const QString &text, std::span<const Child> children, qsizetype start,
                            QStringView qualifiedName, std::span<const QStringView> ancestors, RowBuilder &rows,
                            Row &lastRow);
    // Whether the element may still carry a document: it gave nothing, or a
    // row that may carry one too.
    bool _mayCarry(const Slot &slot) const
    {
        return slot.kind == Slot::Kind::Pending || (slot.kind == Slot::Kind::Row && _reading.rowsCarry);
    }
    // Takes the element's trimmed text as the document it carries, when it
    // may carry one and `carries` accepts it.
    bool _carry(Slot &slot, QStringView name, QStringView trimmed) const
    {
        if (!_mayCarry(slot) || !_reading.carries(name, trimmed))
            return false;
        slot.rowCarries = slot.kind == Slot::Kind::Row;
        if (slot.kind == Slot::Kind::Pending)
            slot.kind = Slot::Kind::Carried;
        slot.carried = trimmed.toString();
        return true;
    }

    const Reading &_reading;
    NameCache _names;
    std::vector<Field> _fields; // one element's, reused from element to element
};

std::optional<Row> Engine::_row(const QString &text, std::span<const Child> children, qsizetype start,
                                QStringView qualifiedName, std::span<const QStringView> ancestors, RowBuilder &rows,
                                Row &lastRow)
{
    _fields.clear();
    for (const Child &child : children)
        _fields.push_back({*child.name, QStringView(text).mid(child.start, child.end - child.start), child.leaf});
    return _reading.row(Element{ReplyDocument::localName(qualifiedName), qualifiedName, _fields,
                                QStringView(text).mid(start), ancestors, &rows, &lastRow});
}

End Engine::document(const QString &text, int depth, RowList &out, bool carried)
{
    if (depth > _reading.deepest) {
        if (_reading.tooDeep)
            _reading.tooDeep();
        return End::read;
    }
    if (_reading.escaped && isEscaped(text)) {
        QString plain;
        try {
            plain = unescape(text);
        } catch (const XmlParseException &) {
            if (_reading.failure == Failure::throws || (!carried && _reading.failure == Failure::replyThrows))
                throw;
            return End::notXml;
        }
        return document(plain, depth + 1, out, carried);
    }
    if (_reading.document && _reading.document())
        return End::stopped;

    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    Feed feed(reader, text);
    QString all; // every text of the document, in order
    all.reserve(text.size()); // never longer than the document: grows at no step
    std::vector<Frame> frames;
    std::vector<Child> children; // of the open elements, innermost last
    std::vector<QStringView> path; // the open elements' interned names, outermost first
    std::vector<Slot> pending;
    QString xmlParts;
    bool hasXmlParts = false;
    bool fault = false;
    bool anyElement = false;
    bool anyRow = false;
    bool anyPreferred = false;
    RowBuilder rowBuilder;
    Row lastRow;
    while (!reader.atEnd()) {
        switch (feed.next()) {
        case QXmlStreamReader::StartElement: {
            if (_reading.deepestNesting > 0 && qsizetype(frames.size()) >= _reading.deepestNesting) {
                reader.raiseError(XmlTree::tooDeepMessage());
                break;
            }
            anyElement = true;
            if (!frames.empty())
                frames.back().hasChildren = true;
            const QStringView name = ReplyDocument::localName(reader.qualifiedName());
            if (name == u"Fault")
                fault = true;
            if (_reading.start)
                _reading.start(name, reader.attributes());
            const QString &interned = _names.intern(name);
            frames.push_back(Frame{pending.size(), all.size(), false, children.size(), &interned});
            path.push_back(interned);
            pending.emplace_back();
            break;
        }
        case QXmlStreamReader::Characters:
            if (_reading.text)
                _reading.text(reader.text());
            if (!frames.empty())
                all += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            const QStringView qualifiedName = reader.qualifiedName();
            const QStringView name = ReplyDocument::localName(qualifiedName);
            if (_reading.end && _reading.end(name))
                return End::stopped;
            const Frame frame = frames.back();
            frames.pop_back();
            path.pop_back();
            const std::span<const Child> own(children.data() + frame.firstChild, children.size() - frame.firstChild);
            Slot &slot = pending[frame.slot];
            if (_reading.row) {
                if (std::optional<Row> row = _row(all, own, frame.start, qualifiedName, path, rowBuilder, lastRow)) {
                    slot.kind = Slot::Kind::Row;
                    slot.row = *std::move(row);
                    slot.preferred = !_reading.preferred.isEmpty() && qualifiedName == _reading.preferred;
                    anyRow = true;
                    anyPreferred = anyPreferred || slot.preferred;
                }
            }
            if (!frame.hasChildren) {
                const QStringView raw = QStringView(all).mid(frame.start);
                const QStringView value = raw.trimmed();
                bool plain = false;
                if (_reading.xmlParts && isXmlPart(name)) {
                    hasXmlParts = true;
                    xmlParts += raw;
                } else if (!_carry(slot, name, value)) {
                    plain = true;
                }
                if (_reading.leaf)
                    _reading.leaf(name, value.toString(), plain);
            } else if (_reading.parentsCarry && _mayCarry(slot)) {
                const QStringView trimmed = QStringView(all).mid(frame.start).trimmed();
                const auto holdsIt = [&all, trimmed](const Child &child) {
                    return QStringView(all).mid(child.start, child.end - child.start).trimmed() == trimmed;
                };
                if (std::none_of(own.begin(), own.end(), holdsIt))
                    _carry(slot, name, trimmed);
            }
            children.resize(frame.firstChild);
            if (!frames.empty())
                children.push_back({frame.name, frame.start, all.size(), !frame.hasChildren});
            if (slot.kind == Slot::Kind::Pending) {
                if (frame.slot + 1 == pending.size())
                    pending.pop_back(); // nothing opened after it holds a place
                else
                    slot.kind = Slot::Kind::Nothing;
            }
            break;
        }
        default:
            break;
        }
    }
    if (!anyElement && !reader.hasError())
        reader.raiseError(QStringLiteral("No element."));
    if (reader.hasError())
        return _failed(reader, carried);
    if (fault && _reading.fault)
        _reading.fault(text);
    if (_reading.parsed)
        _reading.parsed(text);

    const auto rowCounts = [anyPreferred](const Slot &slot) { return !anyPreferred || slot.preferred; };
    if (_reading.carried == Carried::whenNoRows && anyRow) {
        for (Slot &slot : pending) {
            if (slot.kind == Slot::Kind::Row && rowCounts(slot))
                out.append(std::move(slot.row));
        }
        return End::read;
    }
    if (hasXmlParts && !xmlParts.trimmed().isEmpty()) {
        if (document(xmlParts, depth + 1, out, true) == End::stopped)
            return End::stopped;
    }
    for (Slot &slot : pending) {
        if (slot.kind == Slot::Kind::Row && rowCounts(slot)) {
            out.append(std::move(slot.row));
            if (slot.rowCarries && document(slot.carried, depth + 1, out, true) == End::stopped)
                return End::stopped;
        } else if (slot.kind == Slot::Kind::Carried) {
            const qsizetype before = out.size();
            if (document(slot.carried, depth + 1, out, true) == End::stopped)
                return End::stopped;
            if (_reading.carried == Carried::whenNoRows && out.size() > before)
                break;
        }
    }
    return End::read;
}

} // namespace

bool isEscaped(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    return text.mid(start).startsWith(u"&lt;");
}

QString unescape(const QString &escaped)
{
    QString wrapped;
    wrapped.reserve(escaped.size() + 7);
    wrapped += QLatin1String("<r>");
    wrapped += escaped;
    wrapped += QLatin1String("</r>");
    QXmlStreamReader reader(wrapped);
    reader.setNamespaceProcessing(false);
    QString text;
    text.reserve(escaped.size());
    while (!reader.atEnd()) {
        if (XmlReading::next(reader) == QXmlStreamReader::Characters)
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

bool startsLikeXml(QStringView trimmed)
{
    return trimmed.startsWith(u'<') || trimmed.startsWith(u"&lt;");
}

bool carriesAnyDocument(QStringView, QStringView trimmed)
{
    return trimmed.startsWith(u'<') && trimmed.contains(u'>');
}

bool isPage(const QString &reply)
{
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    // Only the start is looked at: the rest is never handed over. A DTD is
    // seen, not refused, so that a page's doctype names it.
    Feed feed(reader, reply, [](QXmlStreamReader &r) { return r.readNext(); });
    while (!reader.atEnd()) {
        switch (feed.next()) {
        case QXmlStreamReader::DTD:
            // Only the name is looked at; nothing of the DTD is expanded.
            return reader.dtdName().compare(u"html", Qt::CaseInsensitive) == 0;
        case QXmlStreamReader::StartElement:
            return ReplyDocument::localName(reader.qualifiedName()).compare(u"html", Qt::CaseInsensitive) == 0;
        default:
            break;
        }
    }
    return false;
}

bool carriesXml(QStringView localName, QStringView text)
{
    if (!localName.endsWith(u"Result") && localName != u"string" && localName != u"return")
        return false;
    return startsLikeXml(text.trimmed());
}

Row trimmedRow(const Element &element, bool leavesOnly)
{
    const auto takes = [leavesOnly](const Field &field) {
        return !leavesOnly || (field.leaf && !isXmlPart(field.name));
    };
    if (!element.rows) {
        Row row;
        row.reserve(qsizetype(element.fields.size()));
        for (const Field &field : element.fields) {
            if (takes(field))
                row.insert(field.name, field.text.trimmed().toString());
        }
        return row;
    }
    RowBuilder &builder = *element.rows;
    builder.start(*element.lastRow);
    for (const Field &field : element.fields) {
        if (!takes(field))
            continue;
        if (builder.follows(field.name))
            builder.appendFollowing(field.text.trimmed());
        else
            builder.appendNamed(field.name, field.text.trimmed());
    }
    Row row = builder.take();
    *element.lastRow = row;
    return row;
}

Reading asWritten()
{
    Reading reading;
    reading.carries = [](QStringView, QStringView) { return false; };
    reading.escaped = false;
    reading.xmlParts = false;
    reading.deepestNesting = XmlTree::maxDepth;
    return reading;
}

Result read(const QString &reply, const Reading &reading)
{
    Result result;
    Engine engine(reading);
    result.end = engine.document(reply, 0, result.rows, false);
    return result;
}

} // namespace PosReplyReader
