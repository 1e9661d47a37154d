#include "services/client/reply_document.h"

#include <QBuffer>
#include <algorithm>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtDebug>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Gathers rows while a reader walks a document: every element whose name the
// filter accepts and that has child elements becomes a row of that name,
// in the order the elements start. Rows may nest.
//
// Linear in the document, at a flat cost per byte however wide a row or
// however many result sets: a child's value is copied once, straight into
// its row's store as it comes (or, where rows nest, the range of one shared
// buffer, copied into its row when the child ends); a row that
// repeats the names of the row before (nearly every row) shares them, and
// one that does not lists its names and finds repeats once, when it ends,
// with an index built at its full size. Only rows nested inside rows copy
// text again per level, so that copying has a budget, and a document past
// it is refused.
class RowCollector {
public:
    // Rows of the one name given, or of every result set ("Empresa",
    // "Empresa1", ...) when it is empty; `room` is the text their values
    // may take, when known.
    RowCollector(QStringView name, qsizetype budget, qsizetype room = 0) : _name(name), _budget(budget), _room(room) { }

    void start(QStringView name, int depth)
    {
        if (!_open.empty() && _open.back().depth == depth - 1)
            _startChild(_open.back(), name);
        if (_name.isEmpty() ? !ReplyDocument::isResultSetName(name) : name != _name)
            return;
        const qsizetype set = _setOf(name);
        Set &target = _sets[std::size_t(set)];
        // A set's first row follows the last row of any set: many small
        // sets of one shape then share one name table.
        const std::size_t level = _open.size();
        if (_builders.size() == level) {
            _builders.emplace_back();
            // Rows not nested in rows hold at most a character per byte of
            // the reply: room untouched is never mapped, and given back once
            // the rows are read.
            if (level == 0)
                _builders[0].reserve(_room);
        }
        _builders[level].start(target.lastDone >= 0 ? target.rows.at(target.lastDone) : _lastDone());
        OpenRow &row = _open.emplace_back();
        row.depth = depth;
        row.set = set;
        row.slot = target.rows.size();
        target.rows.append(Row());
    }

    void text(QStringView text)
    {
        if (_openChildren == 0)
            return;
        if (_direct)
            _builders[_directLevel].appendText(text);
        else
            _characters += text;
    }

    void end(int depth)
    {
        if (!_open.empty() && _open.back().depth == depth) {
            OpenRow &row = _open.back();
            Row done = _builder().take();
            Set &target = _sets[std::size_t(row.set)];
            if (done.isEmpty()) {
                ++target.dropped;
            } else {
                target.rows[row.slot] = std::move(done);
                target.lastDone = row.slot;
                _lastSet = row.set;
            }
            _open.pop_back();
        }
        if (!_open.empty() && _open.back().depth == depth - 1 && _open.back().inChild)
            _endChild(_open.back());
    }

    // False once nested rows copied more text than the budget allows.
    bool withinBudget() const { return _copied <= _budget; }

    // Accepted names in the order of their first appearance, whether or not
    // they made rows.
    const QStringList &names() const { return _names; }

    // The rows gathered, one list per name in the order of names();
    // elements without children are dropped.
    QList<RowList> takeRows()
    {
        for (RowBuilder &builder : _builders)
            builder.squeeze();
        QList<RowList> out;
        out.reserve(qsizetype(_sets.size()));
        for (Set &set : _sets) {
            if (set.dropped == 0) {
                out.append(std::move(set.rows));
                continue;
            }
            RowList rows;
            rows.reserve(set.rows.size() - set.dropped);
            for (Row &row : set.rows) {
                if (!row.isEmpty())
                    rows.append(std::move(row));
            }
            out.append(std::move(rows));
        }
        return out;
    }

    // Where each name's rows are in takeRows().
    ReplyDocument::SetIndex takeIndex() { return std::move(_index); }

    // The rows of the one name asked for.
    RowList takeRows(QStringView name)
    {
        const qsizetype set = _index.find(name);
        return set < 0 ? RowList() : takeRows().value(set);
    }

private:
    // Each built on the names of the row before while they follow them,
    // by the builder of its level.
    struct OpenRow {
        int depth = 0;
        qsizetype set = 0;
        qsizetype slot = 0;
        // The open child: its name when it left that shape, and where its
        // text begins in the buffer.
        bool inChild = false;
        bool following = false;
        QString childName;
        qsizetype valueStart = 0;
    };
    struct Set {
        RowList rows; // a slot stays empty when its element had no children
        qsizetype dropped = 0;
        qsizetype lastDone = -1; // the slot of its last row with children
    };

    qsizetype _setOf(QStringView name)
    {
        // Rows of one name nearly always follow each other.
        if (_last >= 0 && _names[_last] == name)
            return _last;
        _last = _index.findOrAdd(name);
        if (std::size_t(_last) == _sets.size()) {
            _names.append(name.toString());
            _sets.emplace_back();
        }
        return _last;
    }

    // The last row with children of any set; kept as a place rather than
    // a copy, as every row would otherwise copy itself twice.
    const Row &_lastDone() const
    {
        static const Row none;
        return _lastSet < 0 ? none : _sets[std::size_t(_lastSet)].rows.at(_sets[std::size_t(_lastSet)].lastDone);
    }

    // The builder of the innermost open row.
    RowBuilder &_builder() { return _builders[_open.size() - 1]; }

    void _startChild(OpenRow &row, QStringView name)
    {
        row.following = _builder().follows(name);
        if (!row.following)
            row.childName = name.toString();
        row.inChild = true;
        if (_openChildren == 0) {
            // The one open value goes straight into its row's store: its
            // text is copied once.
            _direct = true;
            _directLevel = _open.size() - 1;
        } else if (_direct) {
            // A value opens inside it (rows nested in rows): its text so far
            // moves to the shared buffer, where it started, and both go on
            // from there.
            _characters = _builders[_directLevel].takePending();
            _direct = false;
        }
        // Children open inside each other share the buffer: each value is
        // the range from its start to its end.
        row.valueStart = _characters.size();
        ++_openChildren;
    }

    void _endChild(OpenRow &row)
    {
        if (_direct) {
            // The one open value, already in its row's store.
            RowBuilder &builder = _builder();
            _copied += builder.pendingSize();
            if (row.following)
                builder.closeFollowing();
            else
                builder.closeNamed(std::exchange(row.childName, QString()));
            row.inChild = false;
            --_openChildren;
            _direct = false;
            return;
        }
        const QStringView text = QStringView(_characters).mid(row.valueStart);
        if (row.following)
            _builder().appendFollowing(text);
        else
            _builder().appendNamed(std::exchange(row.childName, QString()), text);
        _copied += text.size();
        row.inChild = false;
        if (--_openChildren == 0)
            _characters.truncate(0); // keeps its room for the next child
    }

    QStringView _name;
    qsizetype _budget = 0;
    qsizetype _room = 0;
    qsizetype _copied = 0;
    QStringList _names;
    ReplyDocument::SetIndex _index;
    qsizetype _last = -1;
    std::vector<Set> _sets;
    qsizetype _lastSet = -1; // the set of the last row with children
    std::vector<OpenRow> _open; // innermost last
    // One per level of rows nested in rows, each filling one store of
    // values for the rows it builds: a row costs no buffers of its own.
    std::vector<RowBuilder> _builders;
    QString _characters; // text since the outermost open child began
    int _openChildren = 0;
    // While only one child is open, its text goes to the store of its row's
    // builder rather than through _characters.
    bool _direct = false;
    std::size_t _directLevel = 0;
};

// Text that rows may copy out of a reply: each character once, twice where
// rows nest, and no more.
qsizetype _copyBudget(const QByteArray &body)
{
    return 2 * body.size() + 4096;
}

// Whether the body must be decoded before it is read: the reader would
// otherwise follow a byte-order mark or an encoding the XML declaration
// names, and a reply is UTF-8 whatever it says.
bool _namesAnotherEncoding(const QByteArray &body)
{
    if (body.startsWith("\xFE\xFF") || body.startsWith("\xFF\xFE") || (body.size() > 1 && (!body[0] || !body[1])))
        return true;
    if (!body.startsWith("<?xml"))
        return false;
    const qsizetype end = body.indexOf("?>");
    const QByteArray declaration = body.left(end < 0 ? 200 : end).toLower();
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return false;
    const QByteArray rest = declaration.mid(at + 8);
    return !rest.contains("utf-8") && !rest.contains("utf8");
}

} // namespace

// Both run for every element of a reply: plain loops over short names.
QStringView ReplyDocument::localName(QStringView qualifiedName)
{
    for (qsizetype i = 1; i < qualifiedName.size(); ++i) {
        if (qualifiedName[i] == u':')
            return qualifiedName.mid(i + 1);
    }
    return qualifiedName;
}

bool ReplyDocument::isResultSetName(QStringView name)
{
    static constexpr char16_t prefix[] = u"Empresa";
    constexpr qsizetype length = std::size(prefix) - 1;
    if (name.size() < length)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (i < length ? c != prefix[i] : (c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

namespace {

// The slot of a result set's number: 0 for "Empresa", n + 1 for "Empresa<n>"
// written without leading zeros ("Empresa0" is 0, "Empresa00" has no slot);
// -1 for any other name.
qsizetype _numberSlot(QStringView name)
{
    static constexpr qsizetype prefix = 7; // "Empresa"
    if (!ReplyDocument::isResultSetName(name))
        return -1;
    const QStringView digits = name.mid(prefix);
    if (digits.isEmpty())
        return 0;
    if (digits.size() > 9 || (digits.size() > 1 && digits.front() == u'0'))
        return -1;
    qsizetype number = 0;
    for (const QChar digit : digits)
        number = number * 10 + (digit.unicode() - u'0');
    return number + 1;
}

} // namespace

qsizetype ReplyDocument::SetIndex::find(QStringView name) const
{
    return _find(name, _numberSlot(name));
}

qsizetype ReplyDocument::SetIndex::findOrAdd(QStringView name)
{
    const qsizetype slot = _numberSlot(name);
    const qsizetype at = _find(name, slot);
    return at >= 0 ? at : _add(name, slot);
}

qsizetype ReplyDocument::SetIndex::_find(QStringView name, qsizetype slot) const
{
    if (slot >= 0 && std::size_t(slot) < _byNumber.size() && _byNumber[std::size_t(slot)] > 0)
        return _byNumber[std::size_t(slot)] - 1;
    // A numbered name is in the hash only when its number was too far.
    if (_byName.isEmpty() || (slot >= 0 && _farNumbers == 0))
        return -1;
    return _byName.value(name.toString(), -1);
}

qsizetype ReplyDocument::SetIndex::_add(QStringView name, qsizetype slot)
{
    const qsizetype at = _size++;
    if (slot >= 0 && slot < 2 * _size + 64) {
        if (std::size_t(slot) >= _byNumber.size())
            _byNumber.resize(std::max(std::size_t(slot) + 1, 2 * _byNumber.size()), 0);
        _byNumber[std::size_t(slot)] = at + 1;
    } else {
        _byName.insert(name.toString(), at);
        if (slot >= 0)
            ++_farNumbers;
    }
    return at;
}

// A reader over the body. Given a byte array, the XML reader decodes all of
// it into one text before reading, which reads a page of a list quicker;
// a longer reply would stand beside that text, at twice its size, and
// reads slower for it (twice as slow at 3 MB, measured), so it goes
// through a device, decoded a few kilobytes at a time.
class ReplyDocument::Reader {
public:
    static constexpr qsizetype wholeUpTo = 64 * 1024;

    explicit Reader(const QByteArray &bytes)
    {
        xml.setNamespaceProcessing(false);
        if (bytes.size() <= wholeUpTo) {
            xml.addData(bytes); // shared, not copied
            return;
        }
        _bytes.emplace();
        _bytes->setData(bytes); // shared, not copied
        _bytes->open(QIODevice::ReadOnly);
        xml.setDevice(&*_bytes);
    }
    explicit Reader(const QString &text) : xml(text) { xml.setNamespaceProcessing(false); }

private:
    std::optional<QBuffer> _bytes; // made only for a long reply

public:
    QXmlStreamReader xml;
};

std::unique_ptr<ReplyDocument::Reader> ReplyDocument::_reader() const
{
    // Most replies are read straight from their bytes, which the reader
    // checks as UTF-8 itself.
    return _decoded.isNull() ? std::make_unique<Reader>(_body) : std::make_unique<Reader>(_decoded);
}

std::optional<ReplyDocument> ReplyDocument::parse(const QByteArray &body)
{
    ReplyDocument document;
    document._body = body;
    if (_namesAnotherEncoding(body)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        document._decoded = decoder.decode(body);
        if (decoder.hasError())
            return std::nullopt;
    }

    RowCollector collector({}, _copyBudget(body), body.size());
    const std::unique_ptr<Reader> source = document._reader();
    QXmlStreamReader *reader = &source->xml;
    int depth = 0;
    bool envelope = false;
    bool hasBody = false; // a Body directly inside the Envelope
    int faultDepth = 0; // depth of the first Fault while inside it
    int faultStringDepth = 0; // depth of its first faultstring while inside it
    bool faultStringSeen = false;
    while (!reader->atEnd()) {
        switch (reader->readNext()) {
        case QXmlStreamReader::DTD:
            // SOAP messages carry no DTD; its entities are never expanded.
            return std::nullopt;
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = localName(reader->qualifiedName());
            if (depth == 1) {
                envelope = name == u"Envelope";
                if (!envelope)
                    return std::nullopt; // an HTML page, or any other document
            } else if (depth == 2 && name == u"Body") {
                hasBody = true;
            }
            if (!document._hasFault && name == u"Fault") {
                document._hasFault = true;
                faultDepth = depth;
            } else if (faultDepth && !faultStringSeen && name == u"faultstring") {
                faultStringSeen = true;
                faultStringDepth = depth;
            }
            collector.start(name, depth);
            break;
        }
        case QXmlStreamReader::Characters:
            if (faultStringDepth)
                document._faultString += reader->text();
            collector.text(reader->text());
            break;
        case QXmlStreamReader::EndElement:
            collector.end(depth);
            if (!collector.withinBudget())
                return std::nullopt;
            if (depth == faultStringDepth)
                faultStringDepth = 0;
            if (depth == faultDepth)
                faultDepth = 0;
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader->hasError() || !envelope || !hasBody)
        return std::nullopt;
    document._faultString = document._faultString.trimmed();
    document._resultSetNames = collector.names();
    document._resultSets = collector.takeRows();
    document._resultSetIndex = collector.takeIndex();
    return document;
}

void ReplyDocument::dropText()
{
    _body = QByteArray();
    _decoded = QString();
}

RowList ReplyDocument::rows(QStringView name) const
{
    if (isResultSetName(name)) {
        const qsizetype set = _resultSetIndex.find(name);
        return set < 0 ? RowList() : _resultSets[set];
    }
    if (_body.isNull())
        return {};

    RowCollector collector(name, _copyBudget(_body));
    const std::unique_ptr<Reader> source = _reader();
    QXmlStreamReader *reader = &source->xml;
    int depth = 0;
    while (!reader->atEnd()) {
        switch (reader->readNext()) {
        case QXmlStreamReader::StartElement:
            collector.start(localName(reader->qualifiedName()), ++depth);
            break;
        case QXmlStreamReader::Characters:
            collector.text(reader->text());
            break;
        case QXmlStreamReader::EndElement:
            collector.end(depth--);
            if (!collector.withinBudget()) {
                qWarning("reply rows of %s nest past the copy budget; none are read", qPrintable(name.toString()));
                return {};
            }
            break;
        default:
            break;
        }
    }
    return collector.takeRows(name);
}
