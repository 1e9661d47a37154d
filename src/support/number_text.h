#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The client's one reader of decimal texts. Numbers travel as text with a
// comma or a point as decimal mark; with both present, the last one is the
// mark and the other groups thousands ("1.234,5" and "1,234.5" are both
// 1234.5). A screen whose rule differs uses one of the named variants
// below, never a reader of its own.
namespace NumberText {

// The text in plain form: blanks dropped, grouping marks removed and the
// decimal mark a point ("1.234,50" gives "1234.50"); "0" for a blank text.
// The characters are not checked.
QString plainForm(QStringView text);

// The number of a text, blanks ignored; nothing for a blank, unreadable or
// infinite text.
std::optional<double> read(QStringView text);

// With a comma, the comma is the decimal mark and every point groups
// ("1.234,5" is 1234.5, "1,2.3" is 1.23); without one, a point is the mark
// ("1.500" is 1.5). Blanks anywhere are dropped and a blank text is 0; what
// is left must be an optional sign, digits and optionally a point with
// digits: no exponent, no mark without digits on both sides. For typed
// values that must be exactly a number (the article's fields).
std::optional<double> readCommaDecimal(QStringView text);
// What readCommaDecimal reads: blanks dropped and, with a comma, every point
// removed and every comma a point; "0" for a blank text. The characters are
// not checked.
QString commaDecimalForm(QStringView text);
// The characters of commaDecimalForm appended to `out` (anything with
// append(QChar)), nothing for a blank text: for readers that build no text.
template<typename Out> void appendCommaDecimal(QStringView text, Out &out)
{
    const bool comma = text.contains(u',');
    for (const QChar c : text) {
        // QChar::isSpace also takes the no-break space.
        if (c.isSpace() || (comma && c == u'.'))
            continue;
        out.append(c == u',' ? QChar(u'.') : c);
    }
}

// Every comma is a point and a point never groups, so "12,5" is 12.5 but
// "1.234,5" is no number. Surrounding blanks are ignored, an exponent is
// accepted; nothing for a blank, unreadable or infinite text. For the lists
// that show a value as received when it does not read, and the supplier
// import's document values.
std::optional<double> readCommaAsPoint(QStringView text);

// What readCommaAsPoint reads, as it goes out: the text trimmed with every
// comma a point ("12,5" gives "12.5"); nothing when that is no number
// ("1.234,5" would go out as "1.234.5") or the text is blank. For typed
// numbers whose rule turns every comma into a point.
std::optional<QString> pointText(QStringView text);

// A point is the only decimal mark and nothing groups, so "12,5" is no
// number; surrounding blanks are ignored. For the dashboard's figures, which
// the server writes with a point.
std::optional<double> readWithPoint(QStringView text);

// Points are removed only from a whole grouped form ("1.234" and
// "-12.345,6"); then as readCommaAsPoint. For values written by the
// assistant, where "1.234" means a thousand and more.
std::optional<double> readGrouped(QStringView text);

} // namespace NumberText
