/*
 * Keeps named text values as a list of pairs, in the order in which each name first arrived. Reads
 * and changes go through _find, a linear search by exact name that gives -1 when the name is
 * absent. The constructor and fromJson both add through insert, the one place here that appends,
 * and that is what keeps a name from occurring twice.
 */
#include "services/row.h"

#include <QJsonValue>

Row::Row(std::initializer_list<Entry> entries)
{
    _entries.reserve(qsizetype(entries.size()));
    for (const auto &entry : entries)
        insert(entry.first, entry.second);
}

qsizetype Row::_find(QStringView name) const
{
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries[i].first == name)
            return i;
    }
    return -1;
}

// A known name keeps its place and takes the new value: building from {a,1}, {b,2}, {a,3} gives
// a=3, b=2.
void Row::insert(const QString &name, const QString &value)
{
    const qsizetype at = _find(name);
    if (at >= 0)
        _entries[at].second = value;
    else
        _entries.append({name, value});
}

bool Row::remove(QStringView name)
{
    const qsizetype at = _find(name);
    if (at < 0)
        return false;
    _entries.removeAt(at);
    return true;
}

QString Row::value(QStringView name) const
{
    const qsizetype at = _find(name);
    return at >= 0 ? _entries[at].second : QString();
}

QString Row::value(QStringView name, const QString &fallback) const
{
    const qsizetype at = _find(name);
    return at >= 0 ? _entries[at].second : fallback;
}

// Presence alone counts, so an empty value ends the search: with a="" and b="x", asking for a then
// b gives "" here but "x" from _firstNonBlank.
template<typename Names> QString Row::_firstPresent(const Names &names, const QString &whenAbsent) const
{
    for (QStringView name : names) {
        const qsizetype at = _find(name);
        if (at >= 0)
            return _entries[at].second;
    }
    return whenAbsent;
}

template<typename Names> QString Row::_firstNonBlank(const Names &names) const
{
    for (QStringView name : names) {
        const qsizetype at = _find(name);
        if (at < 0)
            continue;
        const QString value = _entries[at].second.trimmed();
        if (!value.isEmpty())
            return value;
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
    QStringList out;
    out.reserve(_entries.size());
    for (const auto &entry : _entries)
        out.append(entry.first);
    return out;
}

QJsonObject Row::toJson() const
{
    QJsonObject object;
    for (const auto &entry : _entries)
        object.insert(entry.first, entry.second);
    return object;
}

// QJsonObject iterates in key order, so a row sent through toJson and back comes out sorted by
// name, not in its insertion order. Values other than strings pass through QVariant: 5 becomes
// "5", true becomes "true", and null, an array or an object becomes an empty text.
Row Row::fromJson(const QJsonObject &object)
{
    Row row;
    for (auto it = object.begin(); it != object.end(); ++it)
        row.insert(it.key(), it.value().isString() ? it.value().toString() : it.value().toVariant().toString());
    return row;
}
