#include "services/entity_results.h"

#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <string_view>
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

// Runs in order. A run of other characters is written as it is, then a 0
// that sorts a shorter run first. A run of digits is written as a '0' (any
// digit orders the same against a character that is not one), the length
// of its value in two code units, then its digits without leading zeros:
// equal markers, then the shorter number first, then digit by digit. A key
// with fewer runs is a prefix of the longer one.
void _appendNaturalKey(QStringView folded, std::vector<char16_t> &out)
{
    for (qsizetype at = 0; at < folded.size();) {
        const qsizetype end = _runEnd(folded, at);
        QStringView run = folded.mid(at, end - at);
        const bool digits = _isAsciiDigit(run[0]);
        if (digits) {
            run = _withoutLeadingZeros(run);
            const auto count = quint32(run.size());
            out.push_back(u'0');
            out.push_back(char16_t(count >> 16));
            out.push_back(char16_t(count & 0xFFFF));
        }
        out.insert(out.end(), run.utf16(), run.utf16() + run.size());
        if (!digits)
            out.push_back(0);
        at = end;
    }
}

using FoldBuffer = QVarLengthArray<char16_t, 256>;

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

// The first sixteen code units of a key as numbers whose order is the
// keys' order, so most comparisons read no string.
struct KeyPrefix {
    std::array<quint64, 4> words{};

    explicit KeyPrefix(QStringView key)
    {
        const qsizetype count = std::min<qsizetype>(key.size(), 16);
        for (qsizetype i = 0; i < count; ++i)
            words[i / 4] |= quint64(key[i].unicode()) << (16 * (3 - i % 4));
    }
};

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

// The encoded keys of one column for every row of a set, in one buffer.
struct EntityResultIndex::Keys {
    struct Keyed {
        KeyPrefix prefix;
        qsizetype offset;
        qsizetype length;
        qsizetype index;
    };
    std::vector<Keyed> keyed; // by row number
    std::vector<char16_t> text;

    Keys(const RowList &rows, const EntitySortKey &key)
    {
        keyed.reserve(std::size_t(rows.size()));
        text.reserve(std::size_t(rows.size()) * 32); // grows, copying, only for long keys
        FoldBuffer folded;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            _foldInto(key(rows[i]), folded);
            const qsizetype offset = qsizetype(text.size());
            _appendNaturalKey(QStringView(folded.constData(), folded.size()), text);
            const qsizetype length = qsizetype(text.size()) - offset;
            keyed.push_back({KeyPrefix(QStringView(text.data() + offset, length)), offset, length, i});
        }
    }

    // `numbers` in natural order of their keys; empty keys last in both
    // directions, ties by row number, so any sort gives one result.
    void sort(std::vector<qsizetype> &numbers, bool ascending) const
    {
        // The keys of the rows shown, side by side, so the sort reads no
        // row and jumps nowhere.
        std::vector<Keyed> shown;
        shown.reserve(numbers.size());
        for (const qsizetype number : numbers)
            shown.push_back(keyed[std::size_t(number)]);
        const char16_t *all = text.data();
        const auto natural = [all](const Keyed &a, const Keyed &b) {
            for (std::size_t w = 0; w < a.prefix.words.size(); ++w) {
                if (a.prefix.words[w] != b.prefix.words[w])
                    return a.prefix.words[w] < b.prefix.words[w] ? -1 : 1;
            }
            // Equal first sixteen code units: the rest decides.
            const qsizetype skip = std::min<qsizetype>({a.length, b.length, 16});
            const std::u16string_view restA(all + a.offset + skip, std::size_t(a.length - skip));
            const std::u16string_view restB(all + b.offset + skip, std::size_t(b.length - skip));
            const int order = restA.compare(restB);
            return order < 0 ? -1 : order > 0 ? 1 : 0;
        };
        std::sort(shown.begin(), shown.end(), [ascending, &natural](const Keyed &a, const Keyed &b) {
            const bool aEmpty = a.length == 0;
            const bool bEmpty = b.length == 0;
            if (aEmpty != bEmpty)
                return bEmpty;
            int order = natural(a, b);
            if (!ascending)
                order = -order;
            if (order != 0)
                return order < 0;
            return a.index < b.index;
        });
        for (std::size_t i = 0; i < shown.size(); ++i)
            numbers[i] = shown[i].index;
    }
};

EntityResultIndex::EntityResultIndex() = default;
EntityResultIndex::EntityResultIndex(RowList rows) : _rows(std::move(rows)) { }
EntityResultIndex::~EntityResultIndex() = default;
EntityResultIndex::EntityResultIndex(EntityResultIndex &&) noexcept = default;
EntityResultIndex &EntityResultIndex::operator=(EntityResultIndex &&) noexcept = default;

std::vector<qsizetype> EntityResultIndex::_kept(EntityResultFilter filter)
{
    std::vector<qsizetype> numbers;
    numbers.reserve(std::size_t(_rows.size()));
    if (filter == EntityResultFilter::all) {
        for (qsizetype i = 0; i < _rows.size(); ++i)
            numbers.push_back(i);
        return numbers;
    }
    const auto bit = quint8(1u << int(filter));
    if (!(_marked & bit)) {
        _marks.resize(std::size_t(_rows.size()));
        const QString column = EntityResultFilters::column(filter);
        for (qsizetype i = 0; i < _rows.size(); ++i) {
            if (_rows[i].value(column).trimmed() == u"1")
                _marks[std::size_t(i)] |= bit;
        }
        _marked |= bit;
    }
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        if (_marks[std::size_t(i)] & bit)
            numbers.push_back(i);
    }
    return numbers;
}

const EntityResultIndex::Keys &EntityResultIndex::_keys(const QString &column, const EntitySortKey &key)
{
    for (const auto &[name, keys] : _columns) {
        if (name == column)
            return *keys;
    }
    _columns.emplace_back(column, std::make_unique<Keys>(_rows, key));
    return *_columns.back().second;
}

RowList EntityResultIndex::display(EntityResultFilter filter, const QString &column, bool ascending,
                                   const EntitySortKey &key)
{
    if (column.isEmpty() && filter == EntityResultFilter::all)
        return _rows;
    std::vector<qsizetype> numbers = _kept(filter);
    if (!column.isEmpty())
        _keys(column, key).sort(numbers, ascending);
    RowList shown;
    shown.reserve(qsizetype(numbers.size()));
    for (const qsizetype number : numbers)
        shown.append(_rows[number]);
    return shown;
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
    std::vector<char16_t> key;
    _appendNaturalKey(folded, key);
    return QString(reinterpret_cast<const QChar *>(key.data()), qsizetype(key.size()));
}

} // namespace EntityResultOrder
