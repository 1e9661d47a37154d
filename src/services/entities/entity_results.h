#pragma once

#include "models/row.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <atomic>
#include <iterator>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The filter chips of the entity list, in chip order. A row passes a filter
// other than `all` when the filter's column holds "1".
enum class EntityResultFilter { all, open, debt, overdue };

namespace EntityResultFilters {

const QList<EntityResultFilter> &values();
// The chip's label: a Portuguese source text, shown translated.
QString label(EntityResultFilter filter);
// The row column that selects a row; empty for `all`.
QString column(EntityResultFilter filter);

} // namespace EntityResultFilters

// `all` gives the list it was given (shared, not copied); any other filter
// the rows whose column, trimmed, is exactly "1", in order.
RowList filterEntitySearchResults(const RowList &rows, EntityResultFilter filter);

// The text a row is sorted by.
using EntitySortKey = std::function<QString(const Row &)>;

// Writes the text a row is sorted by onto the end of `text`: a key put
// together from several fields, without a text made for each row.
using EntitySortText = std::function<void(const Row &, QString &text)>;

// The text a row is sorted by, named by its fields so that a list of many
// rows finds each name once per shape of row: groups joined by a space,
// each group the parts that are not empty joined by its separator, each
// part the first of its names whose value is not blank, trimmed.
struct EntitySortFields {
    struct Group {
        QString separator;
        QList<QStringList> parts;
    };
    QList<Group> groups;

    // The text for one row.
    void append(const Row &row, QString &text) const;
};

// A new list of the rows in natural, case- and accent-insensitive order of
// their keys ("Item 1" < "item 2" < "Item 10"). Empty keys go last in both
// directions; equal keys keep their input order in both directions.
RowList sortEntityResults(const RowList &rows, bool ascending, const EntitySortKey &key);

// Rows of one result set in display order: the set, shared, and the row
// numbers shown, so that showing a sorted or filtered list copies no row.
// Copies share both.
class EntityRows {
public:
    // Walks the rows shown, each read in place.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = qsizetype;
        using pointer = const Row *;
        using reference = const Row &;

        const_iterator() = default;
        const Row &operator*() const { return _rows->at(_at); }
        const Row *operator->() const { return &_rows->at(_at); }
        const_iterator &operator++() { return ++_at, *this; }
        const_iterator operator++(int) { return {_rows, _at++}; }
        bool operator==(const const_iterator &other) const { return _at == other._at; }

    private:
        friend class EntityRows;
        const_iterator(const EntityRows *rows, qsizetype at) : _rows(rows), _at(at) { }
        const EntityRows *_rows = nullptr;
        qsizetype _at = 0;
    };
    using iterator = const_iterator;

    EntityRows() = default;
    // Every row of the set, in its order.
    explicit EntityRows(RowList set) : _set(std::move(set)), _all(true) { }
    // The rows of the set at these numbers, in this order.
    EntityRows(RowList set, QList<quint32> shown) : _set(std::move(set)), _shown(std::move(shown)) { }

    qsizetype size() const { return _all ? _set.size() : _shown.size(); }
    bool isEmpty() const { return size() == 0; }
    const Row &at(qsizetype i) const { return _all ? _set.at(i) : _set.at(qsizetype(_shown.at(i))); }
    const Row &operator[](qsizetype i) const { return at(i); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // The set the rows come from, the numbers of the rows shown (none when
    // every row is, in the set's order), and those rows as a list of their own.
    const RowList &set() const { return _set; }
    const QList<quint32> &numbers() const { return _shown; }
    RowList toList() const;

    // The same rows in the same order.
    bool operator==(const EntityRows &other) const;

private:
    RowList _set;
    QList<quint32> _shown;
    bool _all = false;
};

// One result set with the keys the list filters and sorts it by, each built
// once for the set and kept: the rows' filter marks (per filter, on first
// use) and each sort column's encoded keys (per column, on first use).
// Filtering and sorting then move row numbers only, and the rows shown are
// handed out as row numbers. Each column's keys are put in order once, so
// the other direction, or another chip, walks that order; a first order
// under a chip takes only the rows it keeps, and a second chip then all of
// them. Same order as filterEntitySearchResults and sortEntityResults.
class EntityResultIndex {
public:
    // One column's order over every row of a set.
    struct Keys;
    using Order = std::shared_ptr<const Keys>;

    EntityResultIndex();
    explicit EntityResultIndex(RowList rows);
    ~EntityResultIndex();
    EntityResultIndex(EntityResultIndex &&) noexcept;
    EntityResultIndex &operator=(EntityResultIndex &&) noexcept;

    const RowList &rows() const { return _rows; }

    // The rows the filter keeps, filtered, then sorted by `column` (whose
    // keys `key` gives) when one is named. Without a column and with `all`,
    // the set itself (shared, not copied).
    RowList display(EntityResultFilter filter, const QString &column, bool ascending, const EntitySortKey &key);
    // The same without copying a row, the keys' texts written by `write`.
    EntityRows shown(EntityResultFilter filter, const QString &column, bool ascending, const EntitySortText &write);
    // The same, the keys read from these fields of each row.
    EntityRows shown(EntityResultFilter filter, const QString &column, bool ascending,
                     const EntitySortFields &fields);

    // The order of every row of `rows` by these fields. It reads the rows
    // and nothing else, so it may be built on a worker thread while the
    // set is shown; a set of the same rows then takes it (adopt). Once
    // `stop` is set it gives up early and gives none.
    static Order order(const RowList &rows, const EntitySortFields &fields, const std::atomic<bool> *stop = nullptr);
    void adopt(const QString &column, Order order);
    // Whether the column's order over every row is at hand: a sort by it
    // then moves row numbers only.
    bool hasOrder(const QString &column) const;

private:
    quint8 _bit(EntityResultFilter filter);
    // `texts(bit, visit)` calls visit(row, text) for each row whose mark
    // holds `bit` (each row when 0), in row order.
    using Texts = std::function<void(quint8 bit, const std::function<void(quint32, QStringView)> &visit)>;
    const Keys &_keys(const QString &column, const Texts &texts, quint8 bit);
    // The texts of these fields of each row; `marks` is read only for a bit.
    static Texts _fieldTexts(const RowList &rows, const std::vector<quint8> *marks, const EntitySortFields &fields);
    EntityRows _shown(EntityResultFilter filter, const QString &column, bool ascending, const Texts &texts);

    RowList _rows;
    // One bit per filter in each row's mark, and which filters are known.
    std::vector<quint8> _marks;
    quint8 _marked = 0;
    std::array<qsizetype, 4> _keptCounts{};
    std::vector<std::pair<QString, Order>> _columns;
};

// The pieces of the order, for the catalogue's text columns and for tests.
namespace EntityResultOrder {

// Trimmed, lower case, the common Latin accents taken off (á→a ... ç→c,
// ñ→n), combining marks removed and white space runs made one space.
QString _fold(QStringView text);
// Negative, zero or positive. Runs of ASCII digits compare by value
// (leading zeros ignored), other runs code unit by code unit; with every
// common run equal, fewer runs come first.
int _naturalCompare(QStringView a, QStringView b);
// A key whose plain code-unit order is the natural order of the folded
// texts: comparing _naturalKey(a) with _naturalKey(b) gives the sign of
// _naturalCompare(a, b). Sorting compares these, so each comparison is a
// plain string comparison.
QString _naturalKey(QStringView folded);

} // namespace EntityResultOrder
