#include "services/reply_document.h"

#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtDebug>
#include <functional>

namespace {

// Gathers rows while a reader walks a document: every element whose name the
// filter accepts and that has child elements becomes a row of that name,
// in the order the elements start. Rows may nest.
//
// Linear in the document: a child's value is the range of one buffer of
// character data, copied once when the child ends; keys are looked up by
// hash once a row stops repeating the shape of the one before it. Only
// nesting rows inside rows copies text again per level, so that copying has
// a budget, and a document past it is refused.
class RowCollector {
public:
    RowCollector(std::function<bool(QStringView)> accepts, qsizetype budget)
        : _accepts(std::move(accepts)), _budget(budget)
    { }

    void start(QStringView name, int depth)
    {
        if (!_open.isEmpty() && _open.last().depth == depth - 1)
            _startChild(_open.last(), name);
        if (!_accepts(name))
            return;
        auto set = _index.constFind(name.toString());
        if (set == _index.constEnd()) {
            set = _index.insert(name.toString(), _sets.size());
            _names.append(name.toString());
            _sets.append(Set());
        }
        Set &target = _sets[*set];
        OpenRow row;
        row.depth = depth;
        row.set = *set;
        row.slot = target.rows.size();
        row.shape = target.lastDone;
        row.entries.reserve(row.shape.size());
        target.rows.append(Row());
        target.kept.append(false);
        _open.append(std::move(row));
    }

    void text(QStringView text)
    {
        if (_openChildren > 0)
            _characters += text;
    }

    void end(int depth)
    {
        if (!_open.isEmpty() && _open.last().depth == depth) {
            OpenRow row = _open.takeLast();
            if (!row.entries.isEmpty()) {
                Row done;
                done.reserve(row.entries.size());
                for (const Row::Entry &entry : std::as_const(row.entries))
                    done.append(entry.first, entry.second);
                Set &target = _sets[row.set];
                target.lastDone = done;
                target.rows[row.slot] = std::move(done);
                target.kept[row.slot] = true;
            }
        }
        if (!_open.isEmpty() && _open.last().depth == depth - 1 && _open.last().inChild)
            _endChild(_open.last());
    }

    // False once nested rows copied more text than the budget allows.
    bool withinBudget() const { return _copied <= _budget; }

    // Accepted names in the order of their first appearance, whether or not
    // they made rows.
    const QStringList &names() const { return _names; }

    // The rows gathered, by name; elements without children are dropped.
    QHash<QString, RowList> take()
    {
        QHash<QString, RowList> out;
        for (qsizetype i = 0; i < _names.size(); ++i) {
            Set &set = _sets[i];
            if (!set.kept.contains(false)) {
                out.insert(_names[i], std::move(set.rows));
                continue;
            }
            RowList rows;
            for (qsizetype j = 0; j < set.rows.size(); ++j) {
                if (set.kept[j])
                    rows.append(std::move(set.rows[j]));
            }
            out.insert(_names[i], std::move(rows));
        }
        return out;
    }

private:
    struct OpenRow {
        int depth = 0;
        qsizetype set = 0;
        qsizetype slot = 0;
        bool inChild = false;
        qsizetype valueStart = 0; // where the open child's text begins in the buffer
        qsizetype at = 0; // the open child's entry
        Row shape; // the row before, as this one started: its shape most likely repeats
        bool aligned = true; // every key so far matched the shape's, in place
        QList<Row::Entry> entries;
        QHash<QString, qsizetype> keys; // built once the row leaves the shape
    };
    struct Set {
        RowList rows;
        QList<bool> kept; // a slot stays only if its element had children
        Row lastDone;
    };

    void _startChild(OpenRow &row, QStringView name)
    {
        const qsizetype at = row.entries.size();
        if (row.aligned && at < row.shape.size() && row.shape.entries()[at].first == name) {
            // The shape's keys are distinct, so an aligned row has no repeat.
            row.entries.append({row.shape.entries()[at].first, QString()});
            row.at = at;
        } else {
            if (row.aligned) {
                row.aligned = false;
                for (qsizetype i = 0; i < row.entries.size(); ++i)
                    row.keys.insert(row.entries[i].first, i);
            }
            // A repeated child keeps its first place and takes the later value.
            const QString key = name.toString();
            const auto known = row.keys.constFind(key);
            if (known != row.keys.constEnd()) {
                row.at = *known;
            } else {
                row.at = row.entries.size();
                row.keys.insert(key, row.at);
                row.entries.append({key, QString()});
            }
        }
        row.inChild = true;
        row.valueStart = _characters.size();
        ++_openChildren;
    }

    void _endChild(OpenRow &row)
    {
        const QStringView value = QStringView(_characters).mid(row.valueStart);
        QString &slot = row.entries[row.at].second;
        // Columns often repeat the row above (flags, places, dates): share
        // that text instead of allocating it again.
        if (row.aligned && row.at < row.shape.size() && row.shape.entries()[row.at].second == value) {
            slot = row.shape.entries()[row.at].second;
        } else if (value.isEmpty()) {
            slot = QLatin1String("");
        } else {
            slot = value.toString();
            _copied += value.size();
        }
        row.inChild = false;
        if (--_openChildren == 0)
            _characters.truncate(0);
    }

    std::function<bool(QStringView)> _accepts;
    qsizetype _budget = 0;
    qsizetype _copied = 0;
    QStringList _names;
    QHash<QString, qsizetype> _index;
    QList<Set> _sets;
    QList<OpenRow> _open;
    QString _characters; // text since the outermost open child began
    int _openChildren = 0;
};

// Text that rows may copy out of a reply: each character once, twice where
// rows nest, and no more.
qsizetype _copyBudget(const QString &text)
{
    return 2 * text.size() + 4096;
}

} // namespace

QStringView ReplyDocument::localName(QStringView qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(u':');
    return colon > 0 ? qualifiedName.mid(colon + 1) : qualifiedName;
}

bool ReplyDocument::isResultSetName(QStringView name)
{
    if (!name.startsWith(u"Empresa"))
        return false;
    for (QChar c : name.mid(7)) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

std::optional<ReplyDocument> ReplyDocument::parse(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    ReplyDocument document;
    document._text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;

    RowCollector collector(&ReplyDocument::isResultSetName, _copyBudget(document._text));
    QXmlStreamReader reader(document._text);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    bool envelope = false;
    bool hasBody = false; // a Body directly inside the Envelope
    int faultDepth = 0; // depth of the first Fault while inside it
    int faultStringDepth = 0; // depth of its first faultstring while inside it
    bool faultStringSeen = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // SOAP messages carry no DTD; its entities are never expanded.
            return std::nullopt;
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = localName(reader.qualifiedName());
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
                document._faultString += reader.text();
            collector.text(reader.text());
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
    if (reader.hasError() || !envelope || !hasBody)
        return std::nullopt;
    document._faultString = document._faultString.trimmed();
    document._resultSetNames = collector.names();
    document._resultSets = collector.take();
    return document;
}

RowList ReplyDocument::rows(QStringView name) const
{
    if (isResultSetName(name))
        return _resultSets.value(name.toString());

    RowCollector collector([name](QStringView element) { return element == name; }, _copyBudget(_text));
    QXmlStreamReader reader(_text);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            collector.start(localName(reader.qualifiedName()), ++depth);
            break;
        case QXmlStreamReader::Characters:
            collector.text(reader.text());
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
    return collector.take().value(name.toString());
}
