#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <initializer_list>
#include <utility>

// An ordered map from element name to text: one reply row, or the fields of
// a request. Insertion order is kept; setting a name that is already there
// keeps its first position and replaces the value. Rows are small, so lookups
// are linear.
class Row {
public:
    using Entry = std::pair<QString, QString>;

    Row() = default;
    Row(std::initializer_list<Entry> entries);

    void insert(const QString &name, const QString &value);
    // Adds without looking for an earlier entry of the same name; for readers
    // that already know the name is new.
    void append(const QString &name, const QString &value) { _entries.append({name, value}); }
    bool remove(QStringView name);
    void reserve(qsizetype size) { _entries.reserve(size); }

    bool contains(QStringView name) const { return _find(name) >= 0; }
    // Null text when absent, so callers can tell absent from empty.
    QString value(QStringView name) const;
    QString value(QStringView name, const QString &fallback) const;
    // "The first of these keys" comes in two rules; each caller names the one
    // it means.
    // The value of the first name the row holds, even when empty;
    // `whenAbsent` (a null text) when it holds none.
    QString firstPresent(std::initializer_list<QStringView> names, const QString &whenAbsent = QString()) const;
    QString firstPresent(const QStringList &names, const QString &whenAbsent = QString()) const;
    // The first value that is not blank, trimmed; empty text when none is.
    QString firstNonBlank(std::initializer_list<QStringView> names) const;
    QString firstNonBlank(const QStringList &names) const;

    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    QStringList keys() const;
    const QList<Entry> &entries() const { return _entries; }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

    QJsonObject toJson() const;
    static Row fromJson(const QJsonObject &object);

    bool operator==(const Row &other) const { return _entries == other._entries; }

private:
    qsizetype _find(QStringView name) const;
    template<typename Names> QString _firstPresent(const Names &names, const QString &whenAbsent) const;
    template<typename Names> QString _firstNonBlank(const Names &names) const;
    QList<Entry> _entries;
};

using RowList = QList<Row>;
