/*
 * Reads debt amounts as whole cents and holds how much of each row is to be paid. Building a
 * selection first proves that the magnitudes of the rows' amounts add up within qint64, and later
 * sums and negations lean on that. Amounts are then set one at a time or spread from a single
 * figure, both of which validate before changing anything, so a refusal leaves the selection as it
 * was. The output replaces a chosen opening balance with its stored block of documents and checks
 * the combined list for repeats.
 */
#include "services/finance/debt_selection.h"

#include "services/finance/finance_amount.h"
#include "services/finance/finance_document.h"
#include "support/format_exception.h"
#include "support/money_text.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <limits>

namespace {

const QString _invalidNumber = QStringLiteral("Indique um valor numérico válido.");
const QString _invalidPeriod = QStringLiteral("O intervalo do saldo anterior não é válido.");
const QString _outsideBlock = QStringLiteral("A consulta devolveu documentos fora do bloco anterior ou repetidos.");
const QString _blockChanged
    = QStringLiteral("O saldo anterior mudou ou não corresponde aos documentos. Pesquise novamente.");
const QString _searchAgain = QStringLiteral("Pesquise novamente antes de selecionar o saldo anterior.");

QString _outOfRange(const QString &field)
{
    return QStringLiteral("O servidor devolveu um valor inválido em %1.").arg(field);
}

bool _system(const Row &row)
{
    return row.value(u"Sistema") == u"1";
}

qint64 _debt(const Row &row)
{
    return debtCents(row.value(u"Valor_Divida"));
}

// The first of the server's subtotal names the row holds, even when blank.
QString _serverSubtotal(const Row &row)
{
    return row.firstPresent({u"Sub_Total", u"Subtotal", u"SubTotal"});
}

} // namespace

qint64 debtCents(const QString &text)
{
    // Beyond a qint64 is refused, never wrapped; so is its most negative
    // value, whose magnitude has no qint64: every amount can be negated.
    const auto cents = readFinanceAmount(text, 2);
    if (!cents || *cents == std::numeric_limits<qint64>::min())
        throw FormatException(_invalidNumber);
    return *cents;
}

QString debtDecimal(qint64 cents)
{
    return MoneyText::formatCentsWithPoint(cents);
}

// True for a system row whose Documento is exactly "-1" and whose debt is not zero. A debt that
// does not read answers false instead of throwing, so the question can be put to a row that has
// not been checked.
bool debtOpeningBalance(const Row &row)
{
    if (!_system(row) || row.value(u"Documento") != u"-1")
        return false;
    try {
        return _debt(row) != 0;
    } catch (const FormatException &) {
        return false;
    }
}

// Gives the day before the search starts: "2024-03-01" becomes "2024-02-29".
QString debtOpeningPeriodEnd(const QString &startDate)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate start = QDate::fromString(startDate, Qt::ISODate);
    // The pattern and the round trip insist on zero-padded yyyy-MM-dd, because this date and the
    // documents' dates are compared as text.
    if (!start.isValid() || !shape.match(startDate).hasMatch()
        || start.toString(QStringLiteral("yyyy-MM-dd")) != startDate)
        throw FormatException(_invalidPeriod);
    const QString end = start.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    // Text order equals date order at this fixed width. A start of 1753-01-01 is refused, since
    // its eve falls below the bound.
    if (end < u"1753-01-01")
        throw FormatException(_invalidPeriod);
    return end;
}

// Accepts the reply whole or not at all. System rows are skipped; the others must name distinct
// documents dated before the start, and their debts must equal the opening balance to the cent.
// Debts of 100.00 and -30.00 fit an opening of 70.00 and nothing else.
RowList debtOpeningDocuments(const Row &opening, const RowList &reply, const QString &startDate)
{
    RowList accepted;
    QSet<QString> documents;
    qint64 sum = 0;
    for (const Row &row : reply) {
        if (_system(row))
            continue;
        // Cuts off a time part: "2024-01-31T00:00:00" becomes "2024-01-31".
        const QString date = row.value(u"Data_Documento").section(u'T', 0, 0);
        const QString document = row.value(u"Documento");
        const bool inBlock = financeNamesDocument(row) && !date.isEmpty()
            && QDate::fromString(date, Qt::ISODate).isValid() && date < startDate && !documents.contains(document);
        if (!inBlock)
            throw FormatException(_outsideBlock);
        documents.insert(document);
        // A sum past the range cannot be the balance.
        const auto next = addAmounts(sum, _debt(row));
        if (!next)
            throw FormatException(_blockChanged);
        sum = *next;
        accepted.append(row);
    }
    if (accepted.isEmpty() || sum != _debt(opening))
        throw FormatException(_blockChanged);
    return accepted;
}

QList<qint64> debtSubtotals(const RowList &rows)
{
    QList<qint64> subtotals;
    subtotals.reserve(rows.size());
    qint64 running = 0;
    for (const Row &row : rows) {
        const QString server = _serverSubtotal(row);
        if (!server.trimmed().isEmpty()) {
            running = debtCents(server);
        } else {
            const auto next = addAmounts(running, _debt(row));
            if (!next)
                throw FormatException(_outOfRange(QStringLiteral("Valor_Divida")));
            running = *next;
        }
        subtotals.append(running);
    }
    return subtotals;
}

void checkDebtRowAmounts(const RowList &rows)
{
    // The magnitudes of every amount add up within the range, so no sum
    // the grid or the selection makes of them can leave it.
    qint64 magnitudes = 0;
    for (const Row &row : rows) {
        QStringList fields{QStringLiteral("Valor_Divida"), QStringLiteral("Valor_Total")};
        // Same names in the same order as _serverSubtotal, stopping at the first one present, so
        // the value checked is the one debtSubtotals uses.
        for (const QString &name : {QStringLiteral("Sub_Total"), QStringLiteral("Subtotal"), QStringLiteral("SubTotal")}) {
            if (row.contains(name)) {
                fields.append(name);
                break;
            }
        }
        for (const QString &field : fields) {
            qint64 cents = 0;
            try {
                cents = debtCents(row.value(field));
            } catch (const FormatException &) {
                // The message from debtCents asks for a valid number; here the value came from the
                // server, so the error names its field instead.
                throw FormatException(_outOfRange(field));
            }
            const auto next = addAmounts(magnitudes, cents < 0 ? -cents : cents);
            if (!next)
                throw FormatException(_outOfRange(field));
            magnitudes = *next;
        }
    }
}

qint64 debtDocumentValue(const Row &row)
{
    return row.contains(u"Valor_Total") ? debtCents(row.value(u"Valor_Total")) : _debt(row);
}

// ---- DebtSelection ---------------------------------------------------------

DebtSelection::DebtSelection(RowList rows) : _rows(std::move(rows))
{
    // Has to pass before the selection is usable: total adds without overflow checks on the
    // strength of it.
    checkDebtRowAmounts(_rows);
    // Read once: spreading an amount walks every row.
    _limits.reserve(_rows.size());
    _selectable.reserve(_rows.size());
    for (const Row &row : std::as_const(_rows)) {
        _limits.append(_debt(row));
        // System rows are not selectable, so distribute passes over an opening balance;
        // paymentRows still expands one that is in the selection.
        _selectable.append(financeNamesDocument(row) && !_system(row));
    }
    // Each amount starts as the whole debt, so a row chosen without editing is paid in full.
    _amounts = _limits;
}

qint64 DebtSelection::limit(int index) const
{
    return _limits.at(index);
}

bool DebtSelection::selectable(int index) const
{
    return _selectable.at(index);
}

void DebtSelection::setAmount(int index, const QString &text)
{
    const qint64 cents = debtCents(text);
    const qint64 debt = limit(index);
    const bool inRange = debt >= 0 ? cents >= 0 && cents <= debt : cents >= debt && cents <= 0;
    if (!inRange)
        throw FormatException(QStringLiteral("O montante não pode exceder a dívida nem inverter o sinal."));
    _amounts[index] = cents;
}

// Fills rows in list order until the figure runs out, ignoring its sign. Spreading 120.00 over
// debts of 100.00, -50.00 and 30.00 gives 100.00 and -20.00; the third row stays unselected.
void DebtSelection::distribute(const QString &text)
{
    const qint64 read = debtCents(text);
    if (read == 0)
        throw FormatException(QStringLiteral("Indique um valor maior que zero."));
    // debtCents never gives the minimum qint64, so the magnitude fits.
    qint64 remaining = read < 0 ? -read : read;
    _selected.clear();
    for (int i = 0; i < _rows.size(); ++i) {
        const qint64 debt = _limits[i];
        // Set before the skip below, so a passed-over row returns to its full debt instead of
        // keeping an earlier edit.
        _amounts[i] = debt;
        if (!_selectable[i] || remaining == 0)
            continue;
        const qint64 part = qMin(remaining, debt < 0 ? -debt : debt);
        if (part == 0)
            continue;
        _amounts[i] = debt < 0 ? -part : part;
        _selected.insert(i);
        remaining -= part;
    }
}

qint64 DebtSelection::total() const
{
    // Each amount lies between 0 and its row's debt, and the debts' magnitudes
    // add up within the range (checkDebtRowAmounts): the sum fits.
    qint64 sum = 0;
    for (int index : _selected)
        sum += _amounts.value(index);
    return sum;
}

RowList DebtSelection::paymentRows() const
{
    RowList documents;
    for (int index : _selected) {
        const Row &row = _rows.at(index);
        if (debtOpeningBalance(row)) {
            const auto block = _openingBlocks.constFind(index);
            // Without a stored block the documents behind the balance are unknown, and the balance
            // row itself cannot be paid.
            if (block == _openingBlocks.constEnd())
                throw FormatException(_searchAgain);
            documents += *block;
        } else {
            Row document = row;
            document.insert(QStringLiteral("Selected_Amount"), debtDecimal(_amounts.value(index)));
            documents.append(document);
        }
    }
    RowList output;
    QSet<QString> keys;
    // The check runs on the expanded list, since a document may be chosen as a row and also sit in
    // a block.
    for (const Row &document : documents) {
        if (_system(document) || !financeNamesDocument(document))
            throw FormatException(_searchAgain);
        // Two instalments of one document differ in Sequencia, as in "FT 7|1|" and "FT 7|2|", so
        // both pass.
        const QString key = document.value(u"Documento") + u'|' + document.value(u"Sequencia", QStringLiteral("0"))
            + u'|' + document.value(u"Data", QString());
        if (keys.contains(key))
            throw FormatException(QStringLiteral("Um documento foi incluído mais de uma vez. Reveja a seleção."));
        keys.insert(key);
        Row out = document;
        // Rows chosen directly got their amount above; a block document without one is paid for
        // its whole debt.
        if (!out.contains(u"Selected_Amount"))
            out.insert(QStringLiteral("Selected_Amount"), debtDecimal(_debt(document)));
        output.append(out);
    }
    return output;
}
