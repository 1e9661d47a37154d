#pragma once

#include "models/row.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <set>

// The arithmetic of the debt-receipt module, in whole cents and never in
// floating point. Failures throw FormatException with a user text.

// Reads an amount typed in the Portuguese form ("1.234,56") or in the point
// form ("1234.56"); without a comma a point is the decimal mark, so "1.234"
// is 1,234 thousandths. Rounds to cents, halves away from zero. Not
// MoneyText's rule: ",5" and "1.234.567" are refused, and "1,234.50" is
// 1.2345 (with a comma, every point is grouping). The most negative qint64
// is refused with the rest past the range, so an amount always negates.
qint64 debtCents(const QString &text);
// The form sent to the server: "-1234.56", no grouping, no plus sign. The
// amount inputs are written with MoneyText::formatCentsGrouped.
QString debtDecimal(qint64 cents);

// A row the server computed for what was owed before the period.
bool debtOpeningBalance(const Row &row);
// The day before a "yyyy-MM-dd" start date, not before 1753-01-01.
QString debtOpeningPeriodEnd(const QString &startDate);
// The documents of an opening balance, checked against the balance: dated
// before the start, each once, summing to the balance exactly.
RowList debtOpeningDocuments(const Row &opening, const RowList &reply, const QString &startDate);
// The running balance after each row; a server subtotal resets it.
QList<qint64> debtSubtotals(const RowList &rows);

// Every amount a grid reads from a debt row, checked once when a search
// arrives: a value that does not read fails the whole search, naming the
// field, instead of counting as 0; so do amounts whose magnitudes add up
// past the qint64 range, so that no sum of the search can leave it.
void checkDebtRowAmounts(const RowList &rows);
// "Valor_Total", or "Valor_Divida" when the row has none, in cents.
qint64 debtDocumentValue(const Row &row);

// The rows of one debt search, the amount chosen on each, the ticked rows
// and the documents behind a ticked opening balance. Rows are known by
// their index in `rows()`.
class DebtSelection {
public:
    DebtSelection() = default;
    explicit DebtSelection(RowList rows);

    const RowList &rows() const { return _rows; }
    qsizetype size() const { return _rows.size(); }

    qint64 limit(int index) const;
    bool selectable(int index) const;
    qint64 amount(int index) const { return _amounts.value(index); }
    // Throws with debtCents's message or when the amount leaves the range
    // from 0 to the debt; the stored amount then stays.
    void setAmount(int index, const QString &text);
    // Ticks rows from the first until the amount (its absolute value) is
    // used up; the last row reached may be paid in part.
    void distribute(const QString &text);
    qint64 total() const;
    // The rows for "DebtReceipt.Prepare", in grid order.
    RowList paymentRows() const;

    std::set<int> &selected() { return _selected; }
    const std::set<int> &selected() const { return _selected; }
    QHash<int, RowList> &openingBlocks() { return _openingBlocks; }
    const QHash<int, RowList> &openingBlocks() const { return _openingBlocks; }

private:
    RowList _rows;
    // Per row: its debt, whether it is selectable, and its chosen amount.
    QList<qint64> _limits;
    QList<bool> _selectable;
    QList<qint64> _amounts;
    std::set<int> _selected;
    QHash<int, RowList> _openingBlocks;
};
