#pragma once

#include <QExplicitlySharedDataPointer>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <iterator>
#include <utility>

// An ordered map from element name to text: one reply row, or the fields of
// a request. Insertion order is kept; setting a name that is already there
// keeps its first position and replaces the value.
//
// Stored compactly, because a list may hold 100,000 of them: the names live
// in a table shared by every row of the same shape (the rows of one reply,
// and the copies made of them), the values in one store shared by the rows
// read together (a row is a range of it) until a row changes, which then
// takes a store of its own. Values are handed out as new texts.
class Row {
public:
    using Entry = std::pair<QString, QString>;

    // Walks the entries in order; each is handed out by value.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Entry;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = Entry;

        const_iterator() = default;
        Entry operator*() const { return _row->_entry(_at); }
        // For `it->second`: the entry, held while the expression lasts.
        struct Arrow {
            Entry entry;
            const Entry *operator->() const { return &entry; }
        };
        Arrow operator->() const { return {_row->_entry(_at)}; }
        const_iterator &operator++()
        {
            ++_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator before = *this;
            ++_at;
            return before;
        }
        bool operator==(const const_iterator &other) const { return _at == other._at; }
        bool operator!=(const const_iterator &other) const { return _at != other._at; }

    private:
        friend class Row;
        const_iterator(const Row *row, qsizetype at) : _row(row), _at(at) { }
        const Row *_row = nullptr;
        qsizetype _at = 0;
    };
    using iterator = const_iterator;

    Row();
    Row(std::initializer_list<Entry> entries);
    Row(const Row &other);
    Row(Row &&other) noexcept;
    Row &operator=(const Row &other);
    Row &operator=(Row &&other) noexcept;
    ~Row();

    void insert(const QString &name, const QString &value);
    // Adds without looking for an earlier entry of the same name; for readers
    // that already know the name is new.
    void append(const QString &name, QStringView value);
    bool remove(QStringView name);
    void reserve(qsizetype size);
    // Gives back the room kept for growth; for readers, once a row is whole.
    void squeeze();

    bool contains(QStringView name) const { return _find(name) >= 0; }
    // Null text when absent, so callers can tell absent from empty.
    QString value(QStringView name) const;
    QString value(QStringView name, const QString &fallback) const;
    // The value in place, for readers of many rows that keep no text: valid
    // while the row lives unchanged; empty when absent.
    QStringView view(QStringView name) const;
    // "The first of these keys" comes in two rules; each caller names the one
    // it means.
    // The value of the first name the row holds, even when empty;
    // `whenAbsent` (a null text) when it holds none.
    QString firstPresent(std::initializer_list<QStringView> names, const QString &whenAbsent = QString()) const;
    QString firstPresent(const QStringList &names, const QString &whenAbsent = QString()) const;
    // The first value that is not blank, trimmed; empty text when none is.
    QString firstNonBlank(std::initializer_list<QStringView> names) const;
    QString firstNonBlank(const QStringList &names) const;

    // For readers of many rows of one shape: where a name sits (-1 when
    // absent), found once and used on every row that sharesNamesWith() the
    // first, and the value at that place, in place.
    qsizetype indexOf(QStringView name) const { return _find(name); }
    QStringView viewAt(qsizetype at) const { return _view(at); }
    // Whether both rows hold the same names in the same places, known
    // without comparing them: they share one table of names.
    bool sharesNamesWith(const Row &other) const
    {
        return _names && _names == other._names && size() == other.size();
    }

    qsizetype size() const { return _count; }
    bool isEmpty() const { return _count == 0; }
    QStringList keys() const;
    QList<Entry> entries() const;
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    QJsonObject toJson() const;
    static Row fromJson(const QJsonObject &object);

    bool operator==(const Row &other) const;

private:
    friend class RowBuilder;
    class NameTable;
    class Values;

    qsizetype _find(QStringView name) const;
    const QString &_name(qsizetype at) const;
    QStringView _view(qsizetype at) const;
    QString _value(qsizetype at) const;
    Entry _entry(qsizetype at) const { return {_name(at), _value(at)}; }
    void _appendValue(QStringView value);
    bool _ownsValues() const;
    // Makes the row's values a store of its own before it changes them.
    void _ownValues();
    template<typename List> QString _firstPresent(const List &names, const QString &whenAbsent) const;
    template<typename List> QString _firstNonBlank(const List &names) const;

    QExplicitlySharedDataPointer<NameTable> _names;
    QExplicitlySharedDataPointer<Values> _values;
    qsizetype _first = 0; // where the row's bounds begin in _values
    qsizetype _count = 0;
};

// Two pointers and two numbers: moved as bytes.
Q_DECLARE_TYPEINFO(Row, Q_RELOCATABLE_TYPE);

using RowList = QList<Row>;

// Builds rows value by value for readers of long replies, whose rows nearly
// all repeat the names of the row before: a row built after a shape row
// takes the shape's names, and shares them when it has them all. The rows
// one builder takes share its one store of values.
class RowBuilder {
public:
    RowBuilder();
    explicit RowBuilder(const Row &shape);
    ~RowBuilder();
    RowBuilder(RowBuilder &&other) noexcept;
    RowBuilder &operator=(RowBuilder &&other) noexcept;

    // Begins the next row, on the names of `shape`; the row before must
    // have been taken.
    void start(const Row &shape);

    qsizetype size() const { return _count; }
    // Whether the shape's next name is `name`; never once a name left it.
    bool follows(QStringView name) const;
    // A value for the shape's next name; only once follows() said so.
    void appendFollowing(QStringView value);
    // A value under a name of its own, which leaves the shape for good. A
    // name given again keeps its first place and takes the later value;
    // repeats are found once, when the row is taken.
    void appendNamed(const QString &name, QStringView value);
    // The same, for a reader that hands a value over in pieces: the text
    // is added as it comes, then closed under the shape's next name (only
    // once follows() said so) or a name of its own.
    void appendText(QStringView text);
    void closeFollowing();
    void closeNamed(const QString &name);
    // The text added since the last value closed, taken back out.
    qsizetype pendingSize() const;
    QString takePending();
    // The row so far.
    Row take();
    // Room for this much text in the store, for a reader that knows how
    // long its rows may be: a store grown step by step stands twice in
    // memory while it moves.
    void reserve(qsizetype text);
    // Gives back the store's room kept for growth; once no more rows come.
    void squeeze();

private:
    QStringView _valueAt(qsizetype at) const;

    Row _shape;
    QExplicitlySharedDataPointer<Row::Values> _store;
    qsizetype _first = 0; // where the row being built begins in the store
    qsizetype _count = 0;
    bool _open = false; // a row begun and not taken
    bool _ownNames = false;
    QStringList _names; // once the row left the shape
};
