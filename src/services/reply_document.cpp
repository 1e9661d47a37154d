#include "services/reply_document.h"

#include <QStringDecoder>
#include <QXmlStreamReader>
#include <functional>

namespace {

// Gathers rows while a reader walks a document: every element whose name the
// filter accepts and that has child elements becomes a row of that name,
// in the order the elements start. Rows may nest.
class _RowCollector {
public:
    explicit _RowCollector(std::function<bool(QStringView)> accepts) : _accepts(std::move(accepts)) { }

    void start(QStringView name, int depth)
    {
        for (_OpenRow &row : _open) {
            if (row.depth != depth - 1)
                continue;
            // Reuse the row above's key text where the shape repeats, which
            // is nearly always.
            const Row &previous = _sets[row.set].lastDone;
            const qsizetype at = row.row.size();
            if (row.aligned && at < previous.size() && previous.entries()[at].first == name) {
                row.key = previous.entries()[at].first;
            } else {
                row.key = name.toString();
                row.aligned = false;
            }
            row.value = QString();
            row.inChild = true;
        }
        if (!_accepts(name))
            return;
        qsizetype set = _names.size();
        while (--set >= 0 && _names[set] != name) {
        }
        if (set < 0) {
            set = _names.size();
            _names.append(name.toString());
            _sets.append(_Set());
        }
        _Set &target = _sets[set];
        _OpenRow row;
        row.depth = depth;
        row.set = set;
        row.slot = target.rows.size();
        row.row.reserve(target.lastDone.size());
        target.rows.append(Row());
        target.kept.append(false);
        _open.append(std::move(row));
    }

    void text(QStringView text)
    {
        for (_OpenRow &row : _open) {
            if (!row.inChild)
                continue;
            if (!row.value.isNull()) {
                row.value += text;
                continue;
            }
            // Columns often repeat the row above (flags, places, dates):
            // share that text instead of allocating it again.
            const Row &previous = _sets[row.set].lastDone;
            const qsizetype at = row.row.size();
            if (row.aligned && at < previous.size() && previous.entries()[at].second == text)
                row.value = previous.entries()[at].second;
            else
                row.value = text.toString();
        }
    }

    void end(int depth)
    {
        for (_OpenRow &row : _open) {
            if (row.inChild && row.depth == depth - 1) {
                if (row.value.isNull())
                    row.value = QLatin1String("");
                // A repeated child keeps its first place and takes the later value.
                if (row.aligned)
                    row.row.append(row.key, row.value);
                else
                    row.row.insert(row.key, row.value);
                row.inChild = false;
            }
        }
        if (!_open.isEmpty() && _open.last().depth == depth) {
            _OpenRow row = _open.takeLast();
            if (!row.row.isEmpty()) {
                _Set &target = _sets[row.set];
                target.lastDone = row.row;
                target.rows[row.slot] = std::move(row.row);
                target.kept[row.slot] = true;
            }
        }
    }

    // Accepted names in the order of their first appearance, whether or not
    // they made rows.
    const QStringList &names() const { return _names; }

    // The rows gathered, by name; elements without children are dropped.
    QHash<QString, RowList> take()
    {
        QHash<QString, RowList> out;
        for (qsizetype i = 0; i < _names.size(); ++i) {
            _Set &set = _sets[i];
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
    struct _OpenRow {
        int depth = 0;
        qsizetype set = 0;
        qsizetype slot = 0;
        bool inChild = false;
        bool aligned = true; // every key so far matched the row above's, in place
        QString key;
        QString value;
        Row row;
    };
    struct _Set {
        RowList rows;
        QList<bool> kept; // a slot stays only if its element had children
        Row lastDone; // the shape the next row most likely repeats
    };

    std::function<bool(QStringView)> _accepts;
    QStringList _names;
    QList<_Set> _sets;
    QList<_OpenRow> _open;
};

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

    _RowCollector collector(&ReplyDocument::isResultSetName);
    QXmlStreamReader reader(document._text);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    int faultDepth = 0; // depth of the first Fault while inside it
    int faultStringDepth = 0; // depth of its first faultstring while inside it
    bool faultStringSeen = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = localName(reader.qualifiedName());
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
    if (reader.hasError())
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

    _RowCollector collector([name](QStringView element) { return element == name; });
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
            break;
        default:
            break;
        }
    }
    return collector.take().value(name.toString());
}
