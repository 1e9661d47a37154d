/*
 * Converts text to and from three single-byte printer code pages, each given as a table for bytes
 * 0x80 to 0xFF. encode and canPrint both run _encode, which copies plain ASCII straight through
 * and otherwise hands each composed character to _append. That tries the page's own byte, then a
 * plain substitute, then the character's decomposed parts, and last '?'. decode reads the tables
 * forward, while _reverse holds them inverted for encoding.
 */
#include "pos/services/printing/escpos_code_page.h"

#include <QHash>
#include <algorithm>
#include <array>

namespace {

using HighHalf = std::array<char16_t, 128>; // bytes 0x80 to 0xFF; 0 where the table has nothing

// Position carries the meaning in these tables: entry i belongs to byte 0x80 + i. Dropping an
// entry would shift all later ones and still compile, with a zero filled in at the end.
const HighHalf _pc437{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

const HighHalf _cp858{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x20AC, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// A zero entry, such as the one for byte 0x81, is decoded as '?' and stays out of the reverse map,
// so encode does not produce that byte.
const HighHalf _wpc1252{
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

const HighHalf &_high(EscPosCodePage page)
{
    switch (page) {
    case EscPosCodePage::pc437:
        return _pc437;
    case EscPosCodePage::cp858:
        return _cp858;
    case EscPosCodePage::wpc1252:
        break;
    }
    return _wpc1252;
}

// Gives the byte for a character of the upper half. The maps are function statics, so all three
// are built on the first call, whichever page is asked for, and then reused.
const QHash<char16_t, char> &_reverse(EscPosCodePage page)
{
    static const auto build = [](const HighHalf &high) {
        QHash<char16_t, char> map;
        for (int i = 0; i < 128; ++i) {
            // Without this test the NUL character would be given the byte of an empty entry.
            if (high[i])
                map.insert(high[i], char(0x80 + i));
        }
        return map;
    };
    static const QHash<char16_t, char> pc437 = build(_pc437);
    static const QHash<char16_t, char> cp858 = build(_cp858);
    static const QHash<char16_t, char> wpc1252 = build(_wpc1252);
    switch (page) {
    case EscPosCodePage::pc437:
        return pc437;
    case EscPosCodePage::cp858:
        return cp858;
    case EscPosCodePage::wpc1252:
        break;
    }
    return wpc1252;
}

// Typographic characters and letters without a decomposition, with the
// plain ASCII text that stands for them.
const QHash<char16_t, const char *> &_nearest()
{
    // Consulted only after the page's own characters: U+20AC is a single byte in cp858 but becomes
    // "EUR" in pc437. The texts go to the output without further conversion, so they must stay
    // printable ASCII.
    static const QHash<char16_t, const char *> map{
        {u'\u2018', "'"},  {u'\u2019', "'"},   {u'\u201A', "'"},  {u'\u201B', "'"},   {u'\u2032', "'"},
        {u'\u00B4', "'"},  {u'\u201C', "\""},  {u'\u201D', "\""}, {u'\u201E', "\""},  {u'\u201F', "\""},
        {u'\u2033', "\""}, {u'\u00AB', "\""},  {u'\u00BB', "\""}, {u'\u2039', "<"},   {u'\u203A', ">"},
        {u'\u2010', "-"},  {u'\u2011', "-"},   {u'\u2012', "-"},  {u'\u2013', "-"},   {u'\u2014', "-"},
        {u'\u2015', "-"},  {u'\u2212', "-"},   {u'\u00AD', "-"},  {u'\u2026', "..."}, {u'\u2022', "."},
        {u'\u00B7', "."},  {u'\u20AC', "EUR"}, {u'\u2122', "TM"}, {u'\u00A9', "(C)"}, {u'\u00AE', "(R)"},
        {u'\u2264', "<="}, {u'\u2265', ">="},  {u'\u2260', "!="}, {u'\u00D7', "x"},   {u'\u00F7', "/"},
        {u'\u0141', "L"},  {u'\u0142', "l"},   {u'\u0110', "D"},  {u'\u0111', "d"},   {u'\u0131', "i"},
        {u'\u00D8', "O"},  {u'\u00F8', "o"},   {u'\u0152', "OE"}, {u'\u0153', "oe"},  {u'\u00C6', "AE"},
        {u'\u00E6', "ae"}, {u'\u00DF', "ss"},  {u'\u00D0', "D"},  {u'\u00F0', "d"},   {u'\u00DE', "Th"},
        {u'\u00FE', "th"}, {u'\u00AA', "a"},   {u'\u00BA', "o"},  {u'\u00B0', "o"},   {u'\u00A0', " "},
    };
    return map;
}

// Characters that become one ordinary space when the page has no byte for them; a tab is among
// them and is not expanded to a column.
bool _isSpace(char16_t c)
{
    return c == u'\u00A0' || (c >= u'\u2000' && c <= u'\u200A') || c == u'\u202F' || c == u'\u205F' || c == u'\u3000'
        || c == u'\t';
}

// Zero-width characters and direction marks, dropped without counting as a loss because they show
// nothing.
bool _isInvisible(char16_t c)
{
    return (c >= u'\u200B' && c <= u'\u200F') || c == u'\uFEFF' || c == u'\u2060';
}

// The byte of a character the table has itself.
std::optional<char> _direct(char16_t c, EscPosCodePage page)
{
    // These bytes are the same in all three pages. 0x7F is left out and ends as '?'.
    if (c >= 0x20 && c < 0x7F)
        return char(c);
    const auto &reverse = _reverse(page);
    const auto it = reverse.constFind(c);
    if (it != reverse.constEnd())
        return *it;
    return std::nullopt;
}

// Appends the character, its nearest equivalent or '?'; false for '?'.
bool _append(QByteArray &out, char32_t c, EscPosCodePage page, int depth = 0)
{
    // The tables and maps are keyed by 16-bit units, so a character above U+FFFF goes straight to
    // decomposition.
    if (c < 0x10000) {
        const char16_t unit = char16_t(c);
        if (const auto byte = _direct(unit, page)) {
            out.append(*byte);
            return true;
        }
        if (_isInvisible(unit))
            return true;
        if (_isSpace(unit)) {
            out.append(' ');
            return true;
        }
        if (QChar::category(c) == QChar::Mark_NonSpacing)
            return true; // an accent left over after its letter
        const auto near = _nearest().constFind(unit);
        if (near != _nearest().constEnd()) {
            out.append(*near);
            return true;
        }
    }
    // Breaks a character into simpler ones and tries each in turn. U+0101, which none of the pages
    // has, splits into the letter a and the accent U+0304: the letter is written, the accent is
    // dropped, and the result is true. The depth limit bounds the recursion.
    if (depth < 3) {
        const QString decomposition = QChar::decomposition(c);
        if (!decomposition.isEmpty()) {
            bool all = true;
            // The call stands before "&& all" so that it runs even after a failed part; the other
            // way round, the remaining parts would be lost.
            for (const char32_t part : decomposition.toUcs4())
                all = _append(out, part, page, depth + 1) && all;
            return all;
        }
    }
    out.append('?');
    return false;
}

// Appends the bytes to out, or only tests the text when out is null. False means at least one '?'
// was written.
bool _encode(QByteArray *out, QStringView text, EscPosCodePage page)
{
    // An empty text passes this test too: it gives no bytes and counts as printable.
    const bool plain = std::all_of(text.begin(), text.end(),
                                   [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
    if (plain) {
        if (out)
            out->append(text.toLatin1());
        return true;
    }
    // Composing first lets a letter typed with a separate accent find its own byte: e followed by
    // U+0301 becomes U+00E9, which all three pages have. Uncomposed, the accent would be dropped
    // and a bare e printed.
    const QString composed = text.toString().normalized(QString::NormalizationForm_C);
    QByteArray scratch;
    QByteArray &bytes = out ? *out : scratch;
    bytes.reserve(bytes.size() + composed.size());
    bool all = true;
    // Going by whole code points makes a surrogate pair one character, so an unprintable one gives
    // a single '?' and not two.
    for (const char32_t c : composed.toUcs4()) {
        // Line feeds and carriage returns are dropped as well, and the result stays true, so line
        // breaks cannot be sent through encode.
        if (c < 0x20 && c != u'\t')
            continue; // control characters would be commands to the printer
        if (!_append(bytes, c, page))
            all = false;
    }
    return all;
}

} // namespace

namespace EscPosCodePages {

// fromTableNumber searches these numbers, so each page needs a different one.
int tableNumber(EscPosCodePage page)
{
    switch (page) {
    case EscPosCodePage::pc437:
        return 0;
    case EscPosCodePage::cp858:
        return 19;
    case EscPosCodePage::wpc1252:
        break;
    }
    return 16;
}

std::optional<EscPosCodePage> fromTableNumber(int number)
{
    // Asks tableNumber for each page, so both directions agree: 19 gives cp858 and 1 gives none. A
    // new page must be added to this list to be found.
    for (EscPosCodePage page : {EscPosCodePage::pc437, EscPosCodePage::cp858, EscPosCodePage::wpc1252}) {
        if (tableNumber(page) == number)
            return page;
    }
    return std::nullopt;
}

QString name(EscPosCodePage page)
{
    switch (page) {
    case EscPosCodePage::pc437:
        return QStringLiteral("PC437");
    case EscPosCodePage::cp858:
        return QStringLiteral("CP858");
    case EscPosCodePage::wpc1252:
        break;
    }
    return QStringLiteral("WPC1252");
}

// Never fails: what the page cannot show is in the bytes as '?', and canPrint tells beforehand
// whether that happens.
QByteArray encode(QStringView text, EscPosCodePage page)
{
    QByteArray out;
    _encode(&out, text, page);
    return out;
}

// Gives one character for each byte. Substitutes are not turned back: a U+20AC encoded for pc437
// is read as "EUR".
QString decode(QByteArrayView bytes, EscPosCodePage page)
{
    const HighHalf &high = _high(page);
    QString out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        // Where char is signed, byte 0x80 would be -128 and pass for ASCII without this
        // conversion.
        const uchar b = uchar(byte);
        if (b < 0x80)
            out.append(QChar(b));
        else
            out.append(high[b - 0x80] ? QChar(high[b - 0x80]) : QChar(u'?'));
    }
    return out;
}

// True means that no '?' is needed, not that the text prints unchanged: U+20AC counts as printable
// in pc437 through its substitute.
bool canPrint(QStringView text, EscPosCodePage page)
{
    return _encode(nullptr, text, page);
}

} // namespace EscPosCodePages
