#pragma once

#include "models/row.h"

#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>
#include <functional>
#include <optional>
#include <span>

// The one reader of point-of-sale replies. A reply is read as XML, element
// names without their prefix, together with the XML documents it carries,
// at most `Reading::deepest` levels down:
// - a text that begins with "&lt;" is escaped XML, unescaped and read;
// - the texts of the leaves named XML_... are joined and read as one
//   document, before the rest;
// - a leaf whose trimmed text `Reading::carries` accepts is read where it
//   stands (with `Reading::parentsCarry`, an element with children too).
// A document carrying a DTD does not read. What a row is, and how a failure
// is taken, is the caller's rule; whether the reply reports a failure is
// the judge's (pos_reply_judge.h).
namespace PosReplyReader {

inline constexpr int maxDepth = 8;

// After leading whitespace, the text begins with "&lt;".
bool isEscaped(QStringView text);
// The characters of an escaped XML text, its entities turned back.
// Throws XmlParseException.
QString unescape(const QString &escaped);
// A leaf whose joined text is one embedded document: its name begins
// with "XML_".
bool isXmlPart(QStringView localName);
// A leaf named ...Result, "string" or "return" whose trimmed text begins
// with "<" or "&lt;".
bool carriesXml(QStringView localName, QStringView text);
// A trimmed text that begins with "<" or "&lt;".
bool startsLikeXml(QStringView trimmed);
// A `Reading::carries` rule for readers that take any element's text as a
// possible document: it begins with "<" and holds ">", whatever the name;
// one that then does not read is taken as `Reading::failure` says.
bool carriesAnyDocument(QStringView localName, QStringView trimmed);
// The reply is a web page (a proxy's or the server's error page), not a
// point-of-sale answer: its document type or its first element is "html",
// in any case. Reads no further than that first element.
bool isPage(const QString &reply);

// A child element of an element that may be a row.
struct Field {
    const QString &name; // without prefix; the reading's own copy
    QStringView text; // all the text inside it, untrimmed
    bool leaf = true;
};

// An element, once read, with its child elements in order.
struct Element {
    QStringView name; // without prefix
    QStringView qualifiedName;
    std::span<const Field> fields;
    QStringView text; // all the text inside it, untrimmed
    // The names (without prefix) of the elements around it in its
    // document, outermost first.
    std::span<const QStringView> ancestors;
    // Set by the reader, for trimmedRow: the document's rows are built in
    // one store, each on the names of the row before.
    RowBuilder *rows = nullptr;
    Row *lastRow = nullptr;
};

// The fields' trimmed texts by name, a later one replacing an earlier; with
// `leavesOnly`, only the leaves that are not "XML_" parts. A row of the
// same names as the row before shares its names with it.
Row trimmedRow(const Element &element, bool leavesOnly = false);

enum class End {
    read,
    stopped, // Reading::end asked to stop
    notXml, // the reply itself (or its unescaped text) does not read
};

// How a document that does not read is taken.
enum class Failure {
    throws, // XmlParseException, the reply's or a carried document's
    replyThrows, // the reply's throws; a carried document is passed over
    reported, // End::notXml for the reply; a carried document is passed over
};

// Where the rows of carried documents go.
enum class Carried {
    inPlace, // every carried document is read where it stands among the rows
    whenNoRows, // only when a document gives no rows: the first carried one that gives any
};

struct Reading {
    // The row an element gives, or none.
    std::function<std::optional<Row>(const Element &)> row;
    // When a document gives rows from elements of this qualified name, only
    // those count.
    QString preferred;
    // Whether a leaf's trimmed text is a document to read as well ("XML_"
    // parts aside).
    std::function<bool(QStringView name, QStringView trimmed)> carries = [](QStringView name, QStringView trimmed) {
        return carriesXml(name, trimmed);
    };
    Carried carried = Carried::inPlace;
    // A leaf that gives a row may carry a document as well, read right
    // after that row (with Carried::inPlace).
    bool rowsCarry = false;
    // An element with children may carry a document as well: its whole
    // trimmed text, when `carries` accepts it and no child's trimmed text is
    // that same text (so a document is read once, where it stands, not again
    // at every element around it). It is read before the rows of the
    // element's children.
    bool parentsCarry = false;
    bool escaped = true; // texts beginning with "&lt;" are unescaped and read
    bool xmlParts = true; // "XML_" leaves are joined and read
    int deepest = maxDepth; // documents deeper than this are not read
    // Called where a document lies deeper; may throw.
    std::function<void()> tooDeep;
    // Elements nested deeper than this do not read; 0 for no limit.
    int deepestNesting = 0;
    Failure failure = Failure::throws;
    // Called with a document that holds a Fault element, once it has read;
    // may throw.
    std::function<void(const QString &document)> fault;
    // Called with each document once it has read (and passed the fault
    // check), before the documents it carries; may throw.
    std::function<void(const QString &document)> parsed;

    // What a walk sees, for readers that take the reply event by event.
    // The start of each document read; true ends the whole reading there.
    std::function<bool()> document;
    std::function<void(QStringView name, const QXmlStreamAttributes &attributes)> start;
    std::function<void(QStringView text)> text;
    std::function<bool(QStringView name)> end; // true ends the whole reading there
    // Each element without children, with its trimmed text; `plain` is
    // false for an "XML_" part and for a carried document.
    std::function<void(QStringView name, const QString &value, bool plain)> leaf;
};

struct Result {
    RowList rows;
    End end = End::read;
};

// A reading of the reply as written, for readers that take it as a plain
// XML document: no text is unescaped but by the XML reader itself, "XML_"
// parts are leaves like any other, no leaf carries a document until
// `carries` says so, and elements nested deeper than XmlTree::maxDepth do
// not read.
Reading asWritten();

Result read(const QString &reply, const Reading &reading);

} // namespace PosReplyReader
