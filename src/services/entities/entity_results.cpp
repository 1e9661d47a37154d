#include "services/entities/entity_results.h"

#include "services/entities/entity_display_values.h"

#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

bool _isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The end of the run of digits or of non-digits that starts at `from`.
qsizetype _runEnd(QStringView text, qsizetype from)
{
    const bool digits = _isAsciiDigit(text[from]);
    qsizetype end = from + 1;
    while (end < text.size() && _isAsciiDigit(text[end]) == digits)
        ++end;
    return end;
}

QStringView _withoutLeadingZeros(QStringView digits)
{
    qsizetype start = 0;
    while (start + 1 < digits.size() && digits[start] == u'0')
        ++start;
    return digits.mid(start);
}

char16_t _unaccented(char16_t c)
{
    switch (c) {
    case u'á':
    case u'à':
    case u'â':
    case u'ã':
    case u'ä':
    case u'å':
        return u'a';
    case u'é':
    case u'è':
    case u'ê':
    case u'ë':
        return u'e';
    case u'í':
    case u'ì':
    case u'î':
    case u'ï':
        return u'i';
    case u'ó':
    case u'ò':
    case u'ô':
    case u'õ':
    case u'ö':
        return u'o';
    case u'ú':
    case u'ù':
    case u'û':
    case u'ü':
        return u'u';
    case u'ç':
        return u'c';
    case u'ñ':
        return u'n';
    default:
        return c;
    }
}

using FoldBuffer = QVarLengthArray<char16_t, 256>;

// Runs in order. A run of other characters is written as it is, then a 0
// that sorts a shorter run first. A run of digits is written as a '0' (any
// digit orders the same against a character that is not one), the length
// of its value in two code units, then its digits without leading zeros:
// equal markers, then the shorter number first, then digit by digit. A key
// with fewer runs is a prefix of the longer one.
void _appendNaturalKey(QStringView folded, FoldBuffer &out)
{
    for (qsizetype at = 0; at < folded.size();) {
        const qsizetype end = _runEnd(folded, at);
        QStringView run = folded.mid(at, end - at);
        const bool digits = _isAsciiDigit(run[0]);
        if (digits) {
            run = _withoutLeadingZeros(run);
            const auto count = quint32(run.size());
            out.append(u'0');
            out.append(char16_t(count >> 16));
            out.append(char16_t(count & 0xFFFF));
        }
        out.append(run.utf16(), run.size());
        if (!digits)
            out.append(char16_t(0));
        at = end;
    }
}

// Lower-cases, trims and folds into a buffer, without allocating for the
// usual short Latin texts.
void _foldInto(QStringView text, FoldBuffer &out)
{
    text = text.trimmed();
    // Latin-1 letters lower-case one to one; other scripts take the full
    // mapping, which may change the length.
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    QString lowered;
    if (!latin1) {
        lowered = text.toString().toLower();
        text = lowered;
    }
    out.resize(text.size());
    char16_t *folded = out.data();
    qsizetype size = 0;
    bool inSpace = false;
    for (QChar c : text) {
        char16_t unit = c.unicode();
        if (latin1) {
            if (unit >= u'A' && unit <= u'Z')
                unit += 0x20;
            else if (unit >= 0x80)
                unit = char16_t(QChar::toLower(unit));
        }
        if (unit >= 0x0300 && unit <= 0x036F)
            continue;
        if (QChar::isSpace(unit)) {
            if (!inSpace)
                folded[size++] = u' ';
            inSpace = true;
            continue;
        }
        inSpace = false;
        folded[size++] = unit < 0xC0 ? unit : _unaccented(unit);
    }
    out.resize(size);
}

// Reads a few fields of many rows, each field the first of its names
// whose value is not blank. The rows' data lie apart in memory: a block of
// rows has its values located, and their texts asked of memory, before
// any is read, so that the waits for many rows overlap.
class FieldReader {
public:
    // Where a row holds a field: the first of its names with a value that
    // is not empty (blank or not), and that value; empty when none is.
    struct Located {
        QStringView raw;
        qsizetype name = 0;
    };

    FieldReader(const RowList &rows, const QList<QStringList> &fields) : _rows(rows), _fields(fields) { }

    // visit(row, located) for each row that keep(row) accepts, in order;
    // located[n] is where the row holds fields[n].
    template<typename Keep, typename Visit> void each(const Keep &keep, const Visit &visit) const
    {
        // Two blocks: the texts of one are on their way while the other is
        // read.
        Block blocks[2]{Block(_fields.size()), Block(_fields.size())};
        qsizetype next = 0;
        _fill(blocks[0], next, keep);
        for (int at = 0; blocks[at].taken > 0; at ^= 1) {
            _fill(blocks[at ^ 1], next, keep);
            const Block &block = blocks[at];
            for (qsizetype t = 0; t < block.taken; ++t)
                visit(block.numbers[std::size_t(t)], block.located.data() + t * block.width);
        }
    }

    // The row's field, trimmed: its located value, or when that is blank
    // the first later name's value that is not.
    QStringView value(quint32 row, qsizetype field, const Located &located) const
    {
        const QStringView found = located.raw.trimmed();
        if (!found.isEmpty() || located.raw.isEmpty())
            return found;
        const QStringList &names = _fields[field];
        for (qsizetype n = located.name + 1; n < names.size(); ++n) {
            const QStringView later = _rows.at(row).view(names[n]).trimmed();
            if (!later.isEmpty())
                return later;
        }
        return {};
    }

private:
    struct Block {
        static constexpr qsizetype size = 64;
        explicit Block(qsizetype fields) : width(std::max<qsizetype>(fields, 1)), located(std::size_t(size * width)) { }
        qsizetype width;
        std::vector<Located> located;
        std::array<quint32, size> numbers{};
        qsizetype taken = 0;
    };

    // The next rows that keep() accepts, from `next` on, located and their
    // texts asked for.
    template<typename Keep> void _fill(Block &block, qsizetype &next, const Keep &keep) const
    {
        block.taken = 0;
        for (; next < _rows.size() && block.taken < Block::size; ++next) {
            if (keep(quint32(next)))
                block.numbers[std::size_t(block.taken++)] = quint32(next);
        }
        // A large set is far larger than the caches: the first name's place
        // in each row of the block is read in a short loop first, whose
        // loads are independent and so come in side by side, and then the
        // rows are located from the cache.
        _touch(block);
        for (qsizetype t = 0; t < block.taken; ++t)
            _locate(_rows.at(block.numbers[std::size_t(t)]), block.located.data() + t * block.width);
        // Both ends: trimming reads them, and they often lie in two lines.
        for (qsizetype n = 0; n < block.taken * block.width; ++n) {
            const QStringView raw = block.located[std::size_t(n)].raw;
            if (!raw.isEmpty()) {
                __builtin_prefetch(raw.utf16());
                __builtin_prefetch(raw.utf16() + raw.size() - 1);
            }
        }
    }

    // The rows of one reply share their names: where each field's names
    // sit is found once, on the first row of a block, for every row of the
    // same names.
    void _shapeFrom(const Row &row) const
    {
        if (_shape && row.sharesNamesWith(*_shape))
            return;
        _shape = &row;
        _places.clear();
        for (const QStringList &names : _fields) {
            for (const QString &name : names)
                _places.push_back(row.indexOf(name));
        }
    }

    void _touch(const Block &block) const
    {
        if (block.taken == 0)
            return;
        _shapeFrom(_rows.at(block.numbers[0]));
        const qsizetype at = _places.empty() ? -1 : _places.front();
        if (at < 0)
            return;
        qsizetype sum = 0;
        for (qsizetype t = 0; t < block.taken; ++t) {
            const Row &row = _rows.at(block.numbers[std::size_t(t)]);
            if (row.sharesNamesWith(*_shape))
                sum += row.viewAt(at).size();
        }
        [[maybe_unused]] volatile qsizetype kept = sum; // the loads are the point: never dropped
    }

    void _locate(const Row &row, Located *located) const
    {
        const bool shaped = _shape && row.sharesNamesWith(*_shape);
        std::size_t place = 0;
        for (qsizetype field = 0; field < _fields.size(); ++field) {
            const QStringList &names = _fields[field];
            Located &at = located[field];
            at = {};
            for (qsizetype n = 0; n < names.size(); ++n, ++place) {
                if (!at.raw.isEmpty())
                    continue;
                if (!shaped)
                    at = {row.view(names[n]), n};
                else if (_places[place] >= 0)
                    at = {row.viewAt(_places[place]), n};
                else
                    at = {QStringView(), n};
            }
        }
    }

    const RowList &_rows;
    const QList<QStringList> &_fields;
    mutable const Row *_shape = nullptr;
    mutable std::vector<qsizetype> _places; // of every field's names, in turn, in _shape
};

// Every field the sort fields read, in the order _compose asks for them.
QList<QStringList> _fieldList(const EntitySortFields &fields)
{
    QList<QStringList> list;
    for (const EntitySortFields::Group &group : fields.groups)
        list += group.parts;
    return list;
}

// Writes the fields' text onto the end of `out`, value(n) giving the
// trimmed value of the n-th of _fieldList(fields).
template<typename Value> void _compose(const EntitySortFields &fields, const Value &value, FoldBuffer &out)
{
    qsizetype field = 0;
    for (const EntitySortFields::Group &group : fields.groups) {
        const qsizetype before = out.size();
        if (before > 0)
            out.append(u' ');
        const qsizetype start = out.size();
        for (qsizetype part = 0; part < group.parts.size(); ++part) {
            const QStringView found = value(field++);
            if (found.isEmpty())
                continue;
            if (out.size() > start)
                out.append(QStringView(group.separator).utf16(), group.separator.size());
            out.append(found.utf16(), found.size());
        }
        if (out.size() == start)
            out.resize(before);
    }
}

// Every key of a column, one after the other, each code unit as a byte
// when below 0xFF and as 0xFF and its two bytes otherwise: the bytes keep
// the units' order and prefixes, and a Latin key takes a byte a letter.
struct KeyTexts {
    // Written once, byte by byte: room is taken without clearing it.
    std::unique_ptr<quint8[]> text;
    std::size_t size = 0;
    std::size_t capacity = 0;
    std::vector<std::size_t> starts{0}; // row n's key is [starts[n], starts[n + 1])

    void reserve(std::size_t bytes)
    {
        if (bytes <= capacity)
            return;
        auto grown = std::make_unique_for_overwrite<quint8[]>(bytes);
        std::copy(text.get(), text.get() + size, grown.get());
        text = std::move(grown);
        capacity = bytes;
    }
    // Takes a key's code units.
    void append(const char16_t *units, std::size_t count)
    {
        if (size + 3 * count > capacity)
            reserve(std::max(size + 3 * count, 2 * capacity));
        quint8 *out = text.get() + size;
        for (const char16_t *unit = units; unit != units + count; ++unit) {
            if (*unit < 0xFF) {
                *out++ = quint8(*unit);
                continue;
            }
            *out++ = 0xFF;
            *out++ = quint8(*unit >> 8);
            *out++ = quint8(*unit & 0xFF);
        }
        size = std::size_t(out - text.get());
    }
    // Eight bytes of a row's key from `depth`, as a number in their order;
    // past the end they read 0.
    quint64 head(quint32 row, std::size_t depth) const
    {
        const std::size_t start = starts[row] + depth;
        const std::size_t end = starts[row + 1];
        quint64 head = 0;
        for (std::size_t i = start; i < start + 8; ++i)
            head = (head << 8) | (i < end ? text[i] : 0);
        return head;
    }
};

// One row in the ordering: its key's bytes at the depth being sorted.
struct Ordered {
    quint64 head;
    quint32 row;
    quint32 length;
};

// Sorts by head. Large groups go by bytes, least significant first, a
// byte that every head shares skipped: names share many of theirs (a
// whole head of a common first word), so a group takes few passes, none
// when its heads are all equal.
void _sortByHead(Ordered *first, Ordered *last, std::vector<Ordered> &scratch)
{
    const auto count = std::size_t(last - first);
    if (count < 512) {
        std::sort(first, last, [](const Ordered &a, const Ordered &b) { return a.head < b.head; });
        return;
    }
    std::array<std::array<quint32, 256>, 8> counts{};
    for (const Ordered *o = first; o != last; ++o) {
        for (std::size_t byte = 0; byte < 8; ++byte)
            ++counts[byte][(o->head >> (8 * byte)) & 0xFF];
    }
    scratch.resize(std::max(scratch.size(), count));
    Ordered *from = first;
    Ordered *to = scratch.data();
    for (std::size_t byte = 0; byte < 8; ++byte) {
        std::array<quint32, 256> &at = counts[byte];
        if (at[(first->head >> (8 * byte)) & 0xFF] == count)
            continue;
        quint32 sum = 0;
        for (quint32 &n : at)
            sum += std::exchange(n, sum);
        for (const Ordered *o = from; o != from + count; ++o)
            to[at[(o->head >> (8 * byte)) & 0xFF]++] = *o;
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + count, first);
}

// Orders rows whose keys agree before `depth` by the bytes from there,
// eight at a time: each group of equal bytes goes one level deeper, so a
// key is read once per level rather than once per comparison. Where every
// key of a group ends within the bytes read, the keys are equal but
// for their length: the shorter first, then row numbers, and `repeats`
// marks each place whose key equals the one before.
void _orderFrom(Ordered *first, Ordered *last, std::size_t depth, const KeyTexts &keys, Ordered *base,
                std::vector<quint8> &repeats, std::vector<Ordered> &scratch)
{
    _sortByHead(first, last, scratch);
    for (Ordered *group = first; group != last;) {
        Ordered *end = group + 1;
        std::size_t longest = group->length;
        while (end != last && end->head == group->head) {
            longest = std::max<std::size_t>(longest, end->length);
            ++end;
        }
        if (end - group > 1) {
            if (longest <= depth + 8) {
                std::sort(group, end, [](const Ordered &a, const Ordered &b) {
                    return a.length != b.length ? a.length < b.length : a.row < b.row;
                });
                for (Ordered *o = group + 1; o != end; ++o)
                    repeats[std::size_t(o - base)] = o->length == (o - 1)->length;
            } else {
                for (Ordered *o = group; o != end; ++o)
                    o->head = keys.head(o->row, depth + 8);
                _orderFrom(group, end, depth + 8, keys, base, repeats, scratch);
            }
        }
        group = end;
    }
}

} // namespace

namespace EntityResultFilters {

const QList<EntityResultFilter> &values()
{
    static const QList<EntityResultFilter> all{EntityResultFilter::all, EntityResultFilter::open,
                                               EntityResultFilter::debt, EntityResultFilter::overdue};
    return all;
}

QString label(EntityResultFilter filter)
{
    switch (filter) {
    case EntityResultFilter::all:
        return QStringLiteral("Tudo");
    case EntityResultFilter::open:
        return QStringLiteral("Abertos");
    case EntityResultFilter::debt:
        return QStringLiteral("Dívida");
    case EntityResultFilter::overdue:
        return QStringLiteral("Vencidos");
    }
    return {};
}

QString column(EntityResultFilter filter)
{
    switch (filter) {
    case EntityResultFilter::all:
        return {};
    case EntityResultFilter::open:
        return QStringLiteral("Documento_Aberto");
    case EntityResultFilter::debt:
        return QStringLiteral("Documento_Fechado");
    case EntityResultFilter::overdue:
        return QStringLiteral("Documento_Divida");
    }
    return {};
}

} // namespace EntityResultFilters

RowList filterEntitySearchResults(const RowList &rows, EntityResultFilter filter)
{
    if (filter == EntityResultFilter::all)
        return rows;
    const QString column = EntityResultFilters::column(filter);
    RowList kept;
    for (const Row &row : rows) {
        if (row.value(column).trimmed() == u"1")
            kept.append(row);
    }
    return kept;
}

// One column's keys for the rows of a set, put in order once: either
// direction then walks that order, and so does any chip when they cover
// every row.
struct EntityResultIndex::Keys {
    // Row numbers in ascending order of their keys, ties by row number,
    // then the rows whose keys are empty, by row number.
    std::vector<quint32> order;
    // Where each run of equal keys starts in `order`, then where the empty
    // keys start.
    std::vector<quint32> runs;

    // The filter bit of the rows these keys cover; 0 when they cover all.
    quint8 covers = 0;

    // The keys of the rows whose mark holds `bit`, of every row when 0.
    Keys(std::size_t count, const Texts &texts, quint8 bit) : covers(bit)
    {
        // The keys are kept only while ordering.
        KeyTexts keys;
        // Room no key set outgrows in practice: pages never written are never
        // touched, while growing would copy every key written so far.
        keys.reserve(count * 64);
        keys.starts.reserve(count + 1);
        std::vector<Ordered> sorted;
        sorted.reserve(count);
        std::vector<quint32> empty;
        FoldBuffer folded;
        FoldBuffer natural;
        texts(bit, [&](quint32 row, QStringView text) {
            // Rows left out have empty keys.
            keys.starts.resize(std::size_t(row) + 1, keys.size);
            _foldInto(text, folded);
            const std::size_t start = keys.size;
            natural.clear();
            _appendNaturalKey(QStringView(folded.constData(), folded.size()), natural);
            keys.append(natural.constData(), std::size_t(natural.size()));
            keys.starts.push_back(keys.size);
            const std::size_t length = keys.size - start;
            if (length == 0)
                empty.push_back(row);
            else
                sorted.push_back({keys.head(row, 0), row, quint32(std::min<std::size_t>(length, 0xFFFFFFFF))});
        });
        keys.starts.resize(count + 1, keys.size);
        std::vector<quint8> repeats(sorted.size());
        std::vector<Ordered> scratch;
        _orderFrom(sorted.data(), sorted.data() + sorted.size(), 0, keys, sorted.data(), repeats, scratch);
        order.reserve(count);
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (!repeats[i])
                runs.push_back(quint32(i));
            order.push_back(sorted[i].row);
        }
        runs.push_back(quint32(order.size()));
        order.insert(order.end(), empty.begin(), empty.end());
    }

    // Each row number in display order: descending takes the runs of equal
    // keys from the last, each in row order; empty keys stay last.
    template<typename Visit> void walk(bool ascending, const Visit &visit) const
    {
        if (ascending) {
            for (const quint32 row : order)
                visit(row);
            return;
        }
        for (std::size_t run = runs.size() - 1; run-- > 0;) {
            for (std::size_t i = runs[run]; i < runs[run + 1]; ++i)
                visit(order[i]);
        }
        for (std::size_t i = runs.back(); i < order.size(); ++i)
            visit(order[i]);
    }
};

EntityResultIndex::EntityResultIndex() = default;
EntityResultIndex::EntityResultIndex(RowList rows) : _rows(std::move(rows))
{ }
EntityResultIndex::~EntityResultIndex() = default;
EntityResultIndex::EntityResultIndex(EntityResultIndex &&) noexcept = default;
EntityResultIndex &EntityResultIndex::operator=(EntityResultIndex &&) noexcept = default;

quint8 EntityResultIndex::_bit(EntityResultFilter filter)
{
    if (filter == EntityResultFilter::all)
        return 0;
    const auto bit = quint8(1u << int(filter));
    if (!(_marked & bit)) {
        _marks.resize(std::size_t(_rows.size()));
        const QList<QStringList> fields{{EntityResultFilters::column(filter)}};
        qsizetype &kept = _keptCounts[std::size_t(filter)];
        FieldReader(_rows, fields).each([](quint32) { return true; }, [&](quint32 row, const FieldReader::Located *at) {
            if (at->raw == u"1" || at->raw.trimmed() == u"1") {
                _marks[row] |= bit;
                ++kept;
            }
        });
        _marked |= bit;
    }
    return bit;
}

const EntityResultIndex::Keys &EntityResultIndex::_keys(const QString &column, const Texts &texts, quint8 bit)
{
    // A keystroke under a chip orders only the rows the chip keeps; a
    // second chip on the same set orders them all, once.
    for (auto &[name, keys] : _columns) {
        if (name != column)
            continue;
        if (keys->covers != 0 && keys->covers != bit)
            keys = std::make_shared<const Keys>(std::size_t(_rows.size()), texts, 0);
        return *keys;
    }
    _columns.emplace_back(column, std::make_shared<const Keys>(std::size_t(_rows.size()), texts, bit));
    return *_columns.back().second;
}

EntityResultIndex::Order EntityResultIndex::order(const RowList &rows, const EntitySortFields &fields,
                                                 const std::atomic<bool> *stop)
{
    const Texts texts = _fieldTexts(rows, nullptr, fields);
    bool stopped = false;
    // A set already replaced stops within a thousand rows: the keys are
    // skipped, and so is most of the sorting.
    auto keys = std::make_shared<const Keys>(
        std::size_t(rows.size()),
        [&](quint8 bit, const std::function<void(quint32, QStringView)> &visit) {
            quint32 seen = 0;
            texts(bit, [&](quint32 row, QStringView text) {
                if (!stopped && stop && (++seen & 1023) == 0)
                    stopped = stop->load(std::memory_order_relaxed);
                if (!stopped)
                    visit(row, text);
            });
        },
        0);
    return stopped ? Order() : Order(std::move(keys));
}

void EntityResultIndex::adopt(const QString &column, Order order)
{
    if (!order || order->order.size() != std::size_t(_rows.size()))
        return;
    for (auto &[name, keys] : _columns) {
        if (name == column) {
            keys = std::move(order);
            return;
        }
    }
    _columns.emplace_back(column, std::move(order));
}

bool EntityResultIndex::hasOrder(const QString &column) const
{
    return std::any_of(_columns.cbegin(), _columns.cend(),
                       [&column](const auto &keys) { return keys.first == column && keys.second->covers == 0; });
}

EntityRows EntityResultIndex::_shown(EntityResultFilter filter, const QString &column, bool ascending,
                                     const Texts &texts)
{
    if (column.isEmpty() && filter == EntityResultFilter::all)
        return EntityRows(_rows);
    const quint8 bit = _bit(filter);
    QList<quint32> shown;
    shown.reserve(bit ? _keptCounts[std::size_t(filter)] : _rows.size());
    const auto show = [&](quint32 row) {
        if (!bit || (_marks[row] & bit))
            shown.append(row);
    };
    if (column.isEmpty()) {
        for (qsizetype i = 0; i < _rows.size(); ++i)
            show(quint32(i));
    } else {
        _keys(column, texts, bit).walk(ascending, show);
    }
    return EntityRows(_rows, std::move(shown));
}

EntityRows EntityResultIndex::shown(EntityResultFilter filter, const QString &column, bool ascending,
                                   const EntitySortText &write)
{
    return _shown(filter, column, ascending, [&](quint8 bit, const std::function<void(quint32, QStringView)> &visit) {
        const RowList &rows = _rows; // read only: never detached
        QString written;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (bit && !(_marks[std::size_t(i)] & bit))
                continue;
            written.truncate(0); // keeps its room
            write(rows.at(i), written);
            visit(quint32(i), written);
        }
    });
}

EntityRows EntityResultIndex::shown(EntityResultFilter filter, const QString &column, bool ascending,
                                   const EntitySortFields &fields)
{
    return _shown(filter, column, ascending, _fieldTexts(_rows, &_marks, fields));
}

EntityResultIndex::Texts EntityResultIndex::_fieldTexts(const RowList &rows, const std::vector<quint8> *marks,
                                                        const EntitySortFields &fields)
{
    return [&rows, marks, &fields](quint8 bit, const std::function<void(quint32, QStringView)> &visit) {
        const QList<QStringList> list = _fieldList(fields);
        const FieldReader reader(rows, list);
        FoldBuffer text;
        reader.each([&](quint32 row) { return !bit || ((*marks)[row] & bit); },
                    [&](quint32 row, const FieldReader::Located *located) {
                        text.clear();
                        _compose(fields, [&](qsizetype n) { return reader.value(row, n, located[n]); }, text);
                        visit(row, QStringView(text.constData(), text.size()));
                    });
    };
}

void EntitySortFields::append(const Row &row, QString &text) const
{
    const QList<QStringList> list = _fieldList(*this);
    FoldBuffer composed;
    _compose(*this, [&](qsizetype n) { return EntityDisplayValues::valueView(row, list[n]); }, composed);
    text.append(QStringView(composed.constData(), composed.size()));
}

RowList EntityResultIndex::display(EntityResultFilter filter, const QString &column, bool ascending,
                                   const EntitySortKey &key)
{
    return shown(filter, column, ascending, [&key](const Row &row, QString &text) { text += key(row); }).toList();
}

RowList EntityRows::toList() const
{
    if (_all)
        return _set;
    RowList list;
    list.reserve(_shown.size());
    for (const quint32 row : _shown)
        list.append(_set.at(qsizetype(row)));
    return list;
}

bool EntityRows::operator==(const EntityRows &other) const
{
    if (size() != other.size())
        return false;
    if (_set.constData() == other._set.constData() && _all == other._all && _shown == other._shown)
        return true;
    return std::equal(begin(), end(), other.begin());
}

RowList sortEntityResults(const RowList &rows, bool ascending, const EntitySortKey &key)
{
    EntityResultIndex index(rows);
    return index.display(EntityResultFilter::all, QStringLiteral("key"), ascending, key);
}

namespace EntityResultOrder {

QString _fold(QStringView text)
{
    FoldBuffer folded;
    _foldInto(text, folded);
    return QString(reinterpret_cast<const QChar *>(folded.constData()), folded.size());
}

int _naturalCompare(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const qsizetype aEnd = _runEnd(a, i);
        const qsizetype bEnd = _runEnd(b, j);
        QStringView aRun = a.mid(i, aEnd - i);
        QStringView bRun = b.mid(j, bEnd - j);
        if (_isAsciiDigit(aRun[0]) && _isAsciiDigit(bRun[0])) {
            aRun = _withoutLeadingZeros(aRun);
            bRun = _withoutLeadingZeros(bRun);
            if (aRun.size() != bRun.size())
                return aRun.size() < bRun.size() ? -1 : 1;
        }
        const int order = aRun.compare(bRun, Qt::CaseSensitive);
        if (order != 0)
            return order < 0 ? -1 : 1;
        i = aEnd;
        j = bEnd;
    }
    const bool aLeft = i < a.size();
    const bool bLeft = j < b.size();
    if (aLeft == bLeft)
        return 0;
    return aLeft ? 1 : -1;
}

QString _naturalKey(QStringView folded)
{
    FoldBuffer key;
    _appendNaturalKey(folded, key);
    return QString(reinterpret_cast<const QChar *>(key.constData()), key.size());
}

} // namespace EntityResultOrder
