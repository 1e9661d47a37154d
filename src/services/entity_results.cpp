#include "services/entity_results.h"

#include <algorithm>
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
        if (QStringView(row.value(column)).trimmed() == u"1")
            kept.append(row);
    }
    return kept;
}

RowList sortEntityResults(const RowList &rows, bool ascending, const EntitySortKey &key)
{
    // Each key is worked out and folded once, not in every comparison.
    struct Keyed {
        QString key;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        keyed.push_back({EntityResultOrder::_fold(key(rows[i])), i});

    // A full order (ties by input position), so any sort gives one result.
    std::sort(keyed.begin(), keyed.end(), [ascending](const Keyed &a, const Keyed &b) {
        const bool aEmpty = a.key.isEmpty();
        const bool bEmpty = b.key.isEmpty();
        if (aEmpty != bEmpty)
            return bEmpty;
        int order = EntityResultOrder::_naturalCompare(a.key, b.key);
        if (!ascending)
            order = -order;
        if (order != 0)
            return order < 0;
        return a.index < b.index;
    });

    RowList sorted;
    sorted.reserve(rows.size());
    for (const Keyed &k : keyed)
        sorted.append(rows[k.index]);
    return sorted;
}

namespace EntityResultOrder {

QString _fold(QStringView text)
{
    const QString lowered = text.trimmed().toString().toLower();
    QString folded;
    folded.reserve(lowered.size());
    bool inSpace = false;
    for (QChar c : lowered) {
        const char16_t unit = c.unicode();
        if (unit >= 0x0300 && unit <= 0x036F)
            continue;
        if (c.isSpace()) {
            if (!inSpace)
                folded.append(u' ');
            inSpace = true;
            continue;
        }
        inSpace = false;
        folded.append(QChar(_unaccented(unit)));
    }
    return folded;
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

} // namespace EntityResultOrder
