#include "models/row.h"

#include <QHash>
#include <QJsonValue>
#include <QSharedData>

// The names of a row, in order, shared by the rows of one shape. A table
// shared by several rows never changes; a row that changes its names takes
// a table of its own, except that rows adding the same name to the same
// table share the one extended table.
class Row::NameTable : public QSharedData {
public:
    // Past this many names a lookup goes by hash rather than by walking them.
    static constexpr qsizetype hashedFrom = 24;

    NameTable() = default;
    NameTable(const NameTable &other) : QSharedData(), list(other.list), index(other.index) { }
    NameTable &operator=(const NameTable &) = delete;

    qsizetype find(QStringView name) const
    {
        if (!index.isEmpty())
            return index.value(name.toString(), -1);
        // Lengths first: most names differ in length, and that test is inline.
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i].size() == name.size() && list[i] == name)
                return i;
        }
        return -1;
    }

    // On a table nobody else holds.
    void append(const QString &name)
    {
        extended.reset();
        list.append(name);
        if (!index.isEmpty()) {
            if (!index.contains(name)) // a repeated name keeps its first place
                index.insert(name, list.size() - 1);
        } else if (list.size() >= hashedFrom)
            reindex();
    }

    void removeAt(qsizetype at)
    {
        extended.reset();
        list.removeAt(at);
        index.clear();
        if (list.size() >= hashedFrom)
            reindex();
    }

    QStringList list;
    QHash<QString, qsizetype> index; // each name's first place, once there are many
    // This table with one more name, as the last row that added one made it.
    QExplicitlySharedDataPointer<NameTable> extended;

    // Each name's first place; reserved once, so it never grows.
    void reindex()
    {
        index.clear();
        index.reserve(list.size());
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            index.insert(list[i], i);
    }
};

Row::Row() = default;
Row::Row(const Row &other) = default;
Row::Row(Row &&other) noexcept = default;
Row &Row::operator=(const Row &other) = default;
Row &Row::operator=(Row &&other) noexcept = default;
Row::~Row() = default;

Row::Row(std::initializer_list<Entry> entries)
{
    _ends.reserve(qsizetype(entries.size()));
    for (const auto &entry : entries)
        insert(entry.first, entry.second);
}

qsizetype Row::_find(QStringView name) const
{
    return _names ? _names->find(name) : -1;
}

const QString &Row::_name(qsizetype at) const
{
    return _names->list[at];
}

QStringView Row::_view(qsizetype at) const
{
    const qsizetype start = at > 0 ? qsizetype(_ends[at - 1]) : 0;
    return QStringView(_text).mid(start, qsizetype(_ends[at]) - start);
}

QString Row::_value(qsizetype at) const
{
    const QStringView view = _view(at);
    // Present but empty is an empty text, never a null one.
    if (view.isEmpty())
        return QString(QLatin1String(""));
    if (view.size() == _text.size())
        return _text; // the one value: shared, not copied
    return view.toString();
}

void Row::_appendValue(QStringView value)
{
    _text.append(value);
    _ends.append(quint32(_text.size()));
}

void Row::append(const QString &name, QStringView value)
{
    if (!_names) {
        _names = new NameTable;
    } else if (_names->ref.loadRelaxed() != 1) {
        // Shared: rows of one table adding the same name share its extension.
        const QExplicitlySharedDataPointer<NameTable> &next = _names->extended;
        if (next && next->list.size() == _names->list.size() + 1 && next->list.last() == name) {
            _names = next;
            _appendValue(value);
            return;
        }
        QExplicitlySharedDataPointer<NameTable> own(new NameTable(*_names));
        own->append(name);
        _names->extended = own;
        _names = own;
        _appendValue(value);
        return;
    }
    _names->append(name);
    _appendValue(value);
}

void Row::insert(const QString &name, const QString &value)
{
    const qsizetype at = _find(name);
    if (at < 0) {
        append(name, value);
        return;
    }
    const qsizetype start = at > 0 ? qsizetype(_ends[at - 1]) : 0;
    const qsizetype length = qsizetype(_ends[at]) - start;
    if (QStringView(_text).mid(start, length) == value)
        return;
    _text.replace(start, length, value);
    const qint64 grown = value.size() - length;
    for (qsizetype i = at; i < _ends.size(); ++i)
        _ends[i] = quint32(qint64(_ends[i]) + grown);
}

bool Row::remove(QStringView name)
{
    const qsizetype at = _find(name);
    if (at < 0)
        return false;
    const qsizetype start = at > 0 ? qsizetype(_ends[at - 1]) : 0;
    const qsizetype length = qsizetype(_ends[at]) - start;
    _names.detach();
    _names->removeAt(at);
    _text.remove(start, length);
    _ends.removeAt(at);
    for (qsizetype i = at; i < _ends.size(); ++i)
        _ends[i] = quint32(qsizetype(_ends[i]) - length);
    return true;
}

void Row::squeeze()
{
    _text.squeeze();
    _ends.squeeze();
}

QString Row::value(QStringView name) const
{
    const qsizetype at = _find(name);
    return at >= 0 ? _value(at) : QString();
}

QStringView Row::view(QStringView name) const
{
    const qsizetype at = _find(name);
    return at >= 0 ? _view(at) : QStringView();
}

QString Row::value(QStringView name, const QString &fallback) const
{
    const qsizetype at = _find(name);
    return at >= 0 ? _value(at) : fallback;
}

template<typename List> QString Row::_firstPresent(const List &names, const QString &whenAbsent) const
{
    for (QStringView name : names) {
        const qsizetype at = _find(name);
        if (at >= 0)
            return _value(at);
    }
    return whenAbsent;
}

template<typename List> QString Row::_firstNonBlank(const List &names) const
{
    for (QStringView name : names) {
        const qsizetype at = _find(name);
        if (at < 0)
            continue;
        const QStringView value = _view(at).trimmed();
        if (!value.isEmpty())
            return value.toString();
    }
    return {};
}

QString Row::firstPresent(std::initializer_list<QStringView> names, const QString &whenAbsent) const
{
    return _firstPresent(names, whenAbsent);
}

QString Row::firstPresent(const QStringList &names, const QString &whenAbsent) const
{
    return _firstPresent(names, whenAbsent);
}

QString Row::firstNonBlank(std::initializer_list<QStringView> names) const
{
    return _firstNonBlank(names);
}

QString Row::firstNonBlank(const QStringList &names) const
{
    return _firstNonBlank(names);
}

QStringList Row::keys() const
{
    return _names ? _names->list : QStringList();
}

QList<Row::Entry> Row::entries() const
{
    QList<Entry> out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(_entry(i));
    return out;
}

QJsonObject Row::toJson() const
{
    QJsonObject object;
    for (qsizetype i = 0; i < size(); ++i)
        object.insert(_name(i), _value(i));
    return object;
}

Row Row::fromJson(const QJsonObject &object)
{
    Row row;
    for (auto it = object.begin(); it != object.end(); ++it)
        row.insert(it.key(), it.value().isString() ? it.value().toString() : it.value().toVariant().toString());
    return row;
}

bool Row::operator==(const Row &other) const
{
    if (size() != other.size() || _ends != other._ends || _text != other._text)
        return false;
    return _names == other._names || isEmpty() || _names->list == other._names->list;
}

namespace {

// Room a built row's text may keep: giving back less than the allocator's
// smallest block (32 bytes) frees nothing, and would cost every row a
// reallocation.
constexpr qsizetype _textSlack = 8;

} // namespace

RowBuilder::RowBuilder(const Row &shape) : _shape(shape)
{
    _row._ends.reserve(shape.size());
    if (!shape._text.isEmpty())
        _row._text.reserve(shape._text.size() + _textSlack);
}

bool RowBuilder::follows(QStringView name) const
{
    const qsizetype at = _row.size();
    return !_ownNames && at < _shape.size() && _shape._name(at) == name;
}

void RowBuilder::appendNamed(const QString &name, QStringView value)
{
    if (!_ownNames) {
        _ownNames = true;
        _names.reserve(_row.size() + 16);
        for (qsizetype i = 0; i < _row.size(); ++i)
            _names.append(_shape._name(i));
    }
    _names.append(name);
    _row._appendValue(value);
}

void RowBuilder::appendFollowing(QStringView value)
{
    _row._appendValue(value);
}

Row RowBuilder::take()
{
    if (_row.isEmpty())
        return std::move(_row);
    if (_ownNames) {
        // One table for the names, its index built once at its full size;
        // a name seen twice shows as an index smaller than the list.
        QExplicitlySharedDataPointer<Row::NameTable> table(new Row::NameTable);
        table->list = std::move(_names);
        _ownNames = false;
        const qsizetype count = table->list.size();
        bool repeats = false;
        if (count >= Row::NameTable::hashedFrom) {
            table->reindex();
            repeats = table->index.size() != count;
        } else {
            for (qsizetype i = 1; i < count && !repeats; ++i)
                repeats = table->list.indexOf(table->list[i]) < i;
        }
        if (!repeats) {
            _row._names = table;
            _row.squeeze();
            return std::move(_row);
        }
        // Rare: each name at its first place with its last value.
        QHash<QString, qsizetype> last;
        last.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            last.insert(table->list[i], i);
        Row row;
        row.reserve(last.size());
        for (qsizetype i = 0; i < count; ++i) {
            const auto at = last.find(table->list[i]);
            if (at == last.end())
                continue; // placed already
            row.append(table->list[i], _row._view(*at));
            last.erase(at);
        }
        row.squeeze();
        _row = Row();
        return row;
    }
    if (_row.size() == _shape.size()) {
        _row._names = _shape._names;
    } else {
        // Fewer names than the shape: a table of its own.
        _row._names = new Row::NameTable;
        for (qsizetype i = 0; i < _row.size(); ++i)
            _row._names->append(_shape._name(i));
        _row._ends.squeeze();
    }
    // A row as long as the one before, or a little shorter, keeps its text
    // as reserved.
    if (_row._text.capacity() - _row._text.size() > _textSlack)
        _row._text.squeeze();
    return std::move(_row);
}
