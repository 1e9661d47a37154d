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

// The values of the rows read together, one after the other in one text.
// Rows only ever add to the end of a store they share, so a row's range
// never moves; a row that changes takes a store of its own first.
class Row::Values : public QSharedData {
public:
    QString text;
    // For each row, where it begins in the text, then where each of its
    // values ends.
    QList<quint32> bounds;
};

Row::Row() = default;
Row::Row(const Row &other) = default;
Row::Row(Row &&other) noexcept = default;
Row &Row::operator=(const Row &other) = default;
Row &Row::operator=(Row &&other) noexcept = default;
Row::~Row() = default;

Row::Row(std::initializer_list<Entry> entries)
{
    reserve(qsizetype(entries.size()));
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
    const quint32 *bounds = _values->bounds.constData() + _first + at;
    return QStringView(_values->text).mid(qsizetype(bounds[0]), qsizetype(bounds[1] - bounds[0]));
}

QString Row::_value(qsizetype at) const
{
    const QStringView view = _view(at);
    // Present but empty is an empty text, never a null one.
    if (view.isEmpty())
        return QString(QLatin1String(""));
    if (view.size() == _values->text.size())
        return _values->text; // the one value: shared, not copied
    return view.toString();
}

bool Row::_ownsValues() const
{
    if (!_values || _values->ref.loadRelaxed() != 1 || _first != 0)
        return false;
    const QList<quint32> &bounds = _values->bounds;
    return bounds.size() == _count + 1 && bounds[0] == 0 && qsizetype(bounds[_count]) == _values->text.size();
}

void Row::_ownValues()
{
    if (_ownsValues())
        return;
    QExplicitlySharedDataPointer<Values> own(new Values);
    own->bounds.reserve(_count + 1);
    own->bounds.append(0);
    if (_values) {
        const quint32 *bounds = _values->bounds.constData() + _first;
        own->text = QStringView(_values->text).mid(qsizetype(bounds[0]), qsizetype(bounds[_count] - bounds[0])).toString();
        for (qsizetype i = 1; i <= _count; ++i)
            own->bounds.append(bounds[i] - bounds[0]);
    }
    _values = std::move(own);
    _first = 0;
}

void Row::_appendValue(QStringView value)
{
    _ownValues();
    _values->text.append(value);
    _values->bounds.append(quint32(_values->text.size()));
    ++_count;
}

void Row::reserve(qsizetype size)
{
    _ownValues();
    _values->bounds.reserve(size + 1);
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
    if (_view(at) == value)
        return;
    _ownValues();
    QList<quint32> &bounds = _values->bounds;
    const qsizetype start = qsizetype(bounds[at]);
    const qsizetype length = qsizetype(bounds[at + 1]) - start;
    _values->text.replace(start, length, value);
    const qint64 grown = value.size() - length;
    for (qsizetype i = at + 1; i <= _count; ++i)
        bounds[i] = quint32(qint64(bounds[i]) + grown);
}

bool Row::remove(QStringView name)
{
    const qsizetype at = _find(name);
    if (at < 0)
        return false;
    _ownValues();
    QList<quint32> &bounds = _values->bounds;
    const qsizetype start = qsizetype(bounds[at]);
    const qsizetype length = qsizetype(bounds[at + 1]) - start;
    _names.detach();
    _names->removeAt(at);
    _values->text.remove(start, length);
    bounds.removeAt(at + 1);
    --_count;
    for (qsizetype i = at + 1; i <= _count; ++i)
        bounds[i] = quint32(qsizetype(bounds[i]) - length);
    return true;
}

void Row::squeeze()
{
    // A store shared with other rows is squeezed by whoever built it.
    if (!_ownsValues())
        return;
    _values->text.squeeze();
    _values->bounds.squeeze();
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
    if (_count != other._count)
        return false;
    for (qsizetype i = 0; i < _count; ++i) {
        if (_view(i) != other._view(i))
            return false;
    }
    return _names == other._names || isEmpty() || _names->list == other._names->list;
}

namespace {

// Room a row's text may keep: giving back less than the allocator's
// smallest block (32 bytes) frees nothing, and would cost every row a
// reallocation.
constexpr qsizetype _textSlack = 8;

} // namespace

RowBuilder::RowBuilder() : _store(new Row::Values)
{
    start(Row());
}

// One row after its shape: room for as much text as the shape holds.
RowBuilder::RowBuilder(const Row &shape) : _store(new Row::Values)
{
    _store->bounds.reserve(shape.size() + 1);
    if (!shape.isEmpty()) {
        const QList<quint32> &bounds = shape._values->bounds;
        _store->text.reserve(qsizetype(bounds[shape._first + shape._count] - bounds[shape._first]) + _textSlack);
    }
    start(shape);
}

RowBuilder::~RowBuilder() = default;
RowBuilder::RowBuilder(RowBuilder &&other) noexcept = default;
RowBuilder &RowBuilder::operator=(RowBuilder &&other) noexcept = default;

void RowBuilder::start(const Row &shape)
{
    Row::Values &store = *_store;
    if (_open) {
        // The row begun before and never taken leaves nothing behind.
        store.text.truncate(qsizetype(store.bounds[_first]));
        store.bounds.resize(_first);
    }
    _shape = shape;
    _first = store.bounds.size();
    store.bounds.append(quint32(store.text.size()));
    _count = 0;
    _open = true;
    _ownNames = false;
    _names.clear();
}

bool RowBuilder::follows(QStringView name) const
{
    return !_ownNames && _count < _shape.size() && _shape._name(_count) == name;
}

QStringView RowBuilder::_valueAt(qsizetype at) const
{
    const quint32 *bounds = _store->bounds.constData() + _first + at;
    return QStringView(_store->text).mid(qsizetype(bounds[0]), qsizetype(bounds[1] - bounds[0]));
}

void RowBuilder::appendNamed(const QString &name, QStringView value)
{
    appendText(value);
    closeNamed(name);
}

void RowBuilder::appendFollowing(QStringView value)
{
    appendText(value);
    closeFollowing();
}

void RowBuilder::appendText(QStringView text)
{
    _store->text.append(text);
}

void RowBuilder::closeFollowing()
{
    _store->bounds.append(quint32(_store->text.size()));
    ++_count;
}

void RowBuilder::closeNamed(const QString &name)
{
    if (!_ownNames) {
        _ownNames = true;
        _names.reserve(_count + 16);
        for (qsizetype i = 0; i < _count; ++i)
            _names.append(_shape._name(i));
    }
    _names.append(name);
    closeFollowing();
}

qsizetype RowBuilder::pendingSize() const
{
    return _store->text.size() - qsizetype(_store->bounds.constLast());
}

QString RowBuilder::takePending()
{
    const qsizetype start = qsizetype(_store->bounds.constLast());
    QString pending = _store->text.sliced(start);
    _store->text.truncate(start);
    return pending;
}

void RowBuilder::reserve(qsizetype text)
{
    _store->text.reserve(text);
}

void RowBuilder::squeeze()
{
    _store->text.squeeze();
    _store->bounds.squeeze();
}

Row RowBuilder::take()
{
    if (!_open)
        return Row();
    _open = false;
    Row::Values &store = *_store;
    if (_count == 0) {
        store.bounds.removeLast();
        return Row();
    }
    Row row;
    row._values = _store;
    row._first = _first;
    row._count = _count;
    if (_ownNames) {
        // One table for the names, its index built once at its full size;
        // a name seen twice shows as an index smaller than the list.
        QExplicitlySharedDataPointer<Row::NameTable> table(new Row::NameTable);
        table->list = std::move(_names);
        _names = QStringList();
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
            row._names = table;
            return row;
        }
        // Rare: each name at its first place with its last value, in a
        // store of the row's own; the shared store gives the row back.
        QHash<QString, qsizetype> last;
        last.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            last.insert(table->list[i], i);
        Row own;
        own.reserve(last.size());
        for (qsizetype i = 0; i < count; ++i) {
            const auto at = last.find(table->list[i]);
            if (at == last.end())
                continue; // placed already
            own.append(table->list[i], _valueAt(*at));
            last.erase(at);
        }
        own.squeeze();
        row = Row();
        store.text.truncate(qsizetype(store.bounds[_first]));
        store.bounds.resize(_first);
        return own;
    }
    if (_count == _shape.size()) {
        row._names = _shape._names;
    } else {
        // Fewer names than the shape: a table of its own.
        row._names = new Row::NameTable;
        for (qsizetype i = 0; i < _count; ++i)
            row._names->append(_shape._name(i));
    }
    // A builder's first row, as one row after its shape, keeps no more room
    // than a little.
    if (_first == 0 && store.text.capacity() - store.text.size() > _textSlack)
        squeeze();
    return row;
}
