#pragma once

#include "pos/models/pos_report_definition.h"
#include "pos/models/pos_report_row.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class PosText;

// The sales reports as the server computes them: reading the report reply
// into rows, picking each column's value by alias, turning document and
// payment codes into words, and the plain text lines printed on the
// thermal printer. The client adds nothing up: every figure is the server's
// text, in the server's order.
namespace PosReportFormat {

enum class ValueKind { normal, documentType, paymentType };

// One column of a report on screen: its label (already translated), its
// share of the width, the reply's element names tried in order and how its
// values become words.
struct Column {
    QString label;
    double weight = 1;
    QStringList aliases;
    ValueKind kind = ValueKind::normal;
};

// The rows of a Pos.Report reply, in document order. The first of these
// shapes that gives a row wins: "Empresa" elements, "Table" elements, the
// children of "Message" elements, and at last any element of two or more
// leaf children one of which is named like "total" or "documento". Names
// are read without their prefix. Throws XmlParseException when the reply
// is not well-formed (or nests too deep).
QList<PosReportRow> parseRows(const QString &reply);

// White-space runs made one blank, trimmed.
QString collapse(const QString &text);
// The first alias with a value: the exact key, then any key equal to it
// regardless of case; collapsed. Empty when none has one.
QString value(const Row &row, const QStringList &aliases);
// Upper case, Portuguese accents dropped, only A-Z and 0-9 kept.
QString normalizeToken(const QString &text);
// "Fatura S.", "N. Crédito", ... for a document type code or name; any
// other value unchanged.
QString documentText(const QString &value, const PosText &texts);
// "Dinheiro", "Cartão de débito", ... for a payment code or name; any other
// value unchanged.
QString paymentText(const QString &value, const PosText &texts);

// The columns of a report on screen; any id but "2", "3" and "4" is "1".
QList<Column> screenColumns(const QString &reportId, const PosText &texts);
// A cell as shown: the aliased value in words for its kind.
QString cellText(const Row &row, const Column &column, const PosText &texts);

// The company's tax number as a report prints it, a leading "PT" dropped:
// the one the server gave, else the company code when it reads as one (nine
// digits or more); empty when neither does, as a code such as "1" is no
// tax number.
QString companyTaxId(const QString &companyVat, const QString &companyCode);
// The company name, else its code.
QString companyLine(const QString &companyName, const QString &companyCode);
// "2026-03-05 09:07:02".
QString stamp(const QDateTime &when);

// round(width × share / 42), clamped to 3..width.
int proportionalWidth(int width, int share);

// What a printed report shows besides its rows.
struct PrintHeader {
    QString companyName;
    QString companyCode;
    QDateTime printedAt;
    QString companyVat; // the server's; empty when unknown
};

// The report as text lines of `width` characters: title, company, tax
// number (left out when unknown), "POS", date and time, the table between
// rules of hyphens.
QStringList printLines(const PosReportDefinition &report, const QList<PosReportRow> &rows,
                       const PrintHeader &header, int width, const PosText &texts);
// The table part alone: the header line and one line per row, or the
// no-results text.
QStringList tablePrintLines(const QString &reportId, const QList<PosReportRow> &rows, int width,
                            const PosText &texts);

} // namespace PosReportFormat
