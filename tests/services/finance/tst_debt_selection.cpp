// Debt amounts in exact cents, their two written forms, and the selection:
// typed amounts within the debt, spreading an amount, the rows prepared on
// the server and the opening balance's documents.
#include "services/finance/debt_selection.h"
#include "support/format_exception.h"
#include "support/money_text.h"

#include <QTest>
#include <limits>

// Checks the debt arithmetic from the text of an amount up to the rows prepared for payment.
// debtCents turns text into cents, debtDecimal and MoneyText write them back, and DebtSelection
// builds on such cents: it starts each row at its full debt, then takes ticks, typed parts and
// spread amounts. The opening balance is one system row that stands for older documents, which
// debtOpeningDocuments checks before paymentRows puts them in its place. Failures are
// FormatExceptions, which _failure turns into text so that one table can hold good and refused
// cases.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(RowList)

namespace {

// The message of the FormatException `action` throws, or "" when it throws
// nothing.
template<typename Action> QString _failure(Action action)
{
    // Other exception types pass through and fail the test, so they can't be mistaken for a
    // refusal.
    try {
        action();
    } catch (const FormatException &error) {
        return error.message();
    }
    return {};
}

// Sequence and date are fixed, so two rows made here differ as documents only by their number.
Row _debt(const QString &document, const QString &amount, const QString &system = "0")
{
    return Row{{"Documento", document}, {"Sequencia", "1"}, {"Data", "2024-01-10"}, {"Sistema", system},
               {"Valor_Divida", amount}};
}

// These are the messages the user reads, compared word for word, so a change of wording has to be
// made here too.
const QString _notANumber = QStringLiteral("Indique um valor numérico válido.");
const QString _outOfRange = QStringLiteral("O montante não pode exceder a dívida nem inverter o sinal.");
const QString _twice = QStringLiteral("Um documento foi incluído mais de uma vez. Reveja a seleção.");
const QString _searchAgain = QStringLiteral("Pesquise novamente antes de selecionar o saldo anterior.");
const QString _blockChanged
    = QStringLiteral("O saldo anterior mudou ou não corresponde aos documentos. Pesquise novamente.");
const QString _outsideBlock = QStringLiteral("A consulta devolveu documentos fora do bloco anterior ou repetidos.");

} // namespace

class TestDebtSelection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void debtCents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<bool>("refused");
        QTest::newRow("portuguese form") << "1.234,56" << qint64(123456) << false;
        QTest::newRow("point form") << "1234.56" << qint64(123456) << false;
        // Without a comma a single point marks the decimals: 1.234 is 1 and 23.4 hundredths, which
        // rounds to 123 cents.
        QTest::newRow("a lone point is decimal") << "1.234" << qint64(123) << false;
        QTest::newRow("third decimal below half") << "1.234.567,891" << qint64(123456789) << false;
        QTest::newRow("third decimal 5 rounds up") << "12,345" << qint64(1235) << false;
        // Rounds by size and puts the sign back afterwards: 267.5 becomes 268, then -268.
        QTest::newRow("negative half away from zero") << "-2,675" << qint64(-268) << false;
        QTest::newRow("negative half cent") << "-0,005" << qint64(-1) << false;
        // Only the third decimal, 4, decides. Rounding one digit at a time would first make 0,005
        // and from that a whole cent.
        QTest::newRow("fourth decimal never looked at") << "0,0049" << qint64(0) << false;
        QTest::newRow("blanks around and inside") << " - 5 " << qint64(-500) << false;
        QTest::newRow("no-break space") << QStringLiteral("1\u00a0234,50") << qint64(123450) << false;
        QTest::newRow("plus sign") << "+7" << qint64(700) << false;
        // No text counts as no amount, while a lone sign further down is refused.
        QTest::newRow("empty") << "" << qint64(0) << false;
        QTest::newRow("only spaces") << "   " << qint64(0) << false;
        QTest::newRow("minus zero") << "-0,00" << qint64(0) << false;
        QTest::newRow("largest cents") << "92233720368547758.07" << qint64(9223372036854775807) << false;
        QTest::newRow("one cent past qint64") << "92233720368547758.08" << qint64(0) << true;
        // The cents before rounding are the largest that fit, so the range has to be checked after
        // the rounded cent is added.
        QTest::newRow("rounding past qint64") << "92233720368547758.075" << qint64(0) << true;
        QTest::newRow("far past qint64") << "99999999999999999999999" << qint64(0) << true;
        // The most negative qint64 has no magnitude to negate: refused.
        QTest::newRow("smallest cents") << "-92233720368547758.08" << qint64(0) << true;
        QTest::newRow("smallest cents, grouped") << "-92.233.720.368.547.758,08" << qint64(0) << true;
        QTest::newRow("rounding onto the smallest") << "-92233720368547758.075" << qint64(0) << true;
        // The lowest amount accepted is the exact negative of the largest one.
        QTest::newRow("one cent above the smallest") << "-92233720368547758.07" << qint64(-9223372036854775807)
                                                     << false;
        QTest::newRow("one cent below qint64") << "-92233720368547758.09" << qint64(0) << true;
        QTest::newRow("rounding below qint64") << "-92233720368547758.085" << qint64(0) << true;
        QTest::newRow("letters") << "abc" << qint64(0) << true;
        QTest::newRow("two commas") << "1,2,3" << qint64(0) << true;
        QTest::newRow("point without digits after") << "12." << qint64(0) << true;
        QTest::newRow("no whole part") << ",5" << qint64(0) << true;
        QTest::newRow("exponent") << "1e3" << qint64(0) << true;
        // Several points could only be grouping, but that reading needs a comma; without one the
        // text is refused.
        QTest::newRow("two points without comma") << "1.234.567" << qint64(0) << true;
        // The point is dropped, which leaves 1,23450; the third decimal is 4, so the result is 123
        // cents, not 1234 and a half.
        QTest::newRow("with a comma every point is grouping") << "1,234.50" << qint64(123) << false;
        QTest::newRow("lone sign") << "-" << qint64(0) << true;
        // Unicode counts these as digits, so a general digit test would let them through.
        QTest::newRow("arabic-indic digits") << QStringLiteral("\u0661\u0662") << qint64(0) << true;
    }
    void debtCents()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QFETCH(bool, refused);
        if (refused) {
            // Both the function and this slot are named debtCents; the colons pick the function.
            QCOMPARE(_failure([&] { ::debtCents(text); }), _notANumber);
        } else {
            QCOMPARE(::debtCents(text), cents);
        }
    }

    // Each row holds two written forms of one amount: debtDecimal reads the sent column, and
    // inputForm uses the input column through inputForm_data.
    void debtDecimal_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("input");
        QTest::newRow("negative thousands") << qint64(-123456) << "-1234.56" << "-1.234,56";
        QTest::newRow("millions") << qint64(123456789) << "1234567.89" << "1.234.567,89";
        QTest::newRow("round thousand") << qint64(100000) << "1000.00" << "1.000,00";
        QTest::newRow("cents only") << qint64(5) << "0.05" << "0,05";
        // The whole part is zero and can't carry the minus, so the sign has to be written
        // separately.
        QTest::newRow("negative cents only") << qint64(-99) << "-0.99" << "-0,99";
        QTest::newRow("zero") << qint64(0) << "0.00" << "0,00";
        QTest::newRow("three digits") << qint64(-100) << "-1.00" << "-1,00";
        QTest::newRow("largest") << qint64(9223372036854775807) << "92233720368547758.07"
                                 << "92.233.720.368.547.758,07";
        // This value has no positive counterpart in a qint64, so it can't be written by negating
        // it first.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-92233720368547758.08"
                                  << "-92.233.720.368.547.758,08";
    }
    void debtDecimal()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, sent);
        QCOMPARE(::debtDecimal(cents), sent);
    }
    // The inputs are written in MoneyText's grouped form.
    void inputForm_data() { debtDecimal_data(); }
    // Writing and reading must agree, or an amount would change just by being shown and read
    // again. The smallest qint64 is left out because debtCents refuses it.
    void inputForm()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, input);
        QCOMPARE(MoneyText::formatCentsGrouped(cents), input);
        // What the input shows reads back to the same amount.
        if (cents != std::numeric_limits<qint64>::min())
            QCOMPARE(::debtCents(input), cents);
    }

    // The stored column is what must remain afterwards: the typed amount if it was accepted,
    // otherwise the full debt the row began with.
    void setAmount_data()
    {
        QTest::addColumn<QString>("debt");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("one cent over the debt") << "100,00" << "100,01" << _outOfRange << qint64(10000);
        // An amount must lie between zero and the debt, on the same side as the debt, so even one
        // cent of the other sign is refused.
        QTest::newRow("sign inverted") << "100,00" << "-0,01" << _outOfRange << qint64(10000);
        QTest::newRow("zero") << "100,00" << "0" << "" << qint64(0);
        QTest::newRow("the whole debt") << "100,00" << "100" << "" << qint64(10000);
        QTest::newRow("part") << "100,00" << "1.5" << "" << qint64(150);
        QTest::newRow("not a number") << "100,00" << "1,2,3" << _notANumber << qint64(10000);
        // For a credit the range runs from -50,00 up to zero.
        QTest::newRow("whole credit") << "-50,00" << "-50" << "" << qint64(-5000);
        QTest::newRow("past the credit") << "-50,00" << "-50,01" << _outOfRange << qint64(-5000);
        QTest::newRow("credit turned debt") << "-50,00" << "1" << _outOfRange << qint64(-5000);
    }
    void setAmount()
    {
        QFETCH(QString, debt);
        QFETCH(QString, typed);
        QFETCH(QString, failure);
        QFETCH(qint64, stored);
        DebtSelection selection({_debt("7", debt)});
        // Only ticked rows count in total(), so without this the last check would see 0.
        selection.selected().insert(0);
        QCOMPARE(_failure([&] { selection.setAmount(0, typed); }), failure);
        QCOMPARE(selection.amount(0), stored);
        QCOMPARE(selection.total(), stored);
    }

    void distribute_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<qint64>>("amounts");
        QTest::addColumn<qint64>("total");
        const RowList mixed{_debt("1", "100,00"), _debt("2", "-30,00"), _debt("3", "80,00")};
        // 150 less 100 leaves 50, the credit uses 30 of that by its size, and 20 is left for the
        // third row. The total keeps the signs: 100-30+20 = 90.
        QTest::newRow("credit uses the amount by its size")
            << mixed << "150" << "" << QList<int>{0, 1, 2} << QList<qint64>{10000, -3000, 2000} << qint64(9000);
        // The first debt uses up the 100, so the other rows stay unticked and show their full
        // amounts.
        QTest::newRow("negative amount spreads its size")
            << mixed << "-100" << "" << QList<int>{0} << QList<qint64>{10000, -3000, 8000} << qint64(10000);
        const RowList withSkipped{_debt("-1", "40,00", "1"), _debt("1", "0"), _debt("0", "5"), _debt("2", "20,00"),
                                  _debt("3", "10,00")};
        // Only rows 3 and 4 can be ticked. Row 0 still returns to its 40,00, although the test
        // typed 1 into it beforehand.
        QTest::newRow("more than every debt: system, zero and no-document rows stay out")
            << withSkipped << "1000" << "" << QList<int>{3, 4} << QList<qint64>{4000, 0, 500, 2000, 1000}
            << qint64(3000);
        QTest::newRow("zero refused") << mixed << "0,00" << "Indique um valor maior que zero." << QList<int>{}
                                      << QList<qint64>{10000, -3000, 8000} << qint64(0);
        QTest::newRow("not a number refused")
            << mixed << "x" << _notANumber << QList<int>{} << QList<qint64>{10000, -3000, 8000} << qint64(0);
        QTest::newRow("the most negative amount refused")
            << mixed << "-92.233.720.368.547.758,08" << _notANumber << QList<int>{}
            << QList<qint64>{10000, -3000, 8000} << qint64(0);
        // The amount is far larger than the debts together, so each is taken whole: 100-30+80 =
        // 150.
        QTest::newRow("the largest amount takes every debt")
            << mixed << "92.233.720.368.547.758,07" << "" << QList<int>{0, 1, 2}
            << QList<qint64>{10000, -3000, 8000} << qint64(15000);
    }
    void distribute()
    {
        QFETCH(RowList, rows);
        QFETCH(QString, amount);
        QFETCH(QString, failure);
        QFETCH(QList<int>, selected);
        QFETCH(QList<qint64>, amounts);
        QFETCH(qint64, total);
        DebtSelection selection(rows);
        // A tick and a typed part from before: a refused amount keeps them.
        selection.selected().insert(int(rows.size()) - 1);
        selection.setAmount(0, "1");
        // A refusal has to come before anything is changed, because the earlier tick and typed
        // amount are checked right after it.
        QCOMPARE(_failure([&] { selection.distribute(amount); }), failure);
        if (!failure.isEmpty()) {
            QCOMPARE(selection.amount(0), qint64(100));
            QCOMPARE(selection.selected().size(), std::size_t(1));
            return;
        }
        // The ticked rows are read in the set's own order, which must be ascending to match the
        // list.
        QCOMPARE(QList<int>(selection.selected().begin(), selection.selected().end()), selected);
        for (int i = 0; i < amounts.size(); ++i)
            QCOMPARE(selection.amount(i), amounts[i]);
        QCOMPARE(selection.total(), total);
    }

    void paymentRows_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<RowList>("block"); // the opening balance's documents, under row 0
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("sent"); // Documento=Selected_Amount, in order
        // The opening balance is a system row without a document number of its own; its 30,00 is
        // the sum of the two documents in the block.
        const Row opening{{"Documento", "-1"}, {"Sistema", "1"}, {"Valor_Divida", "30,00"}};
        const RowList grid{opening, _debt("12", "100,00"), _debt("11", "-20,50")};
        const RowList block{Row{{"Documento", "3"}, {"Data", "2023-05-01"}, {"Valor_Divida", "10.00"}},
                            Row{{"Documento", "4"}, {"Data", "2023-06-01"}, {"Valor_Divida", "20,00"}}};
        // Ticked as 2 then 1, but sent in grid order; row 1 goes out with the 40 typed into it,
        // not its 100,00.
        QTest::newRow("grid order, typed part, credit")
            << grid << QList<int>{2, 1} << RowList{} << "" << QStringList{"12=40.00", "11=-20.50"};
        // The two documents take the place of the opening row, each with its whole debt, ahead of
        // the ticked row below it.
        QTest::newRow("opening balance paid in full")
            << grid << QList<int>{0, 2} << block << "" << QStringList{"3=10.00", "4=20.00", "11=-20.50"};
        // The opening row can't be paid itself, so without its documents there is nothing to send
        // for it.
        QTest::newRow("opening balance not loaded") << grid << QList<int>{0} << RowList{} << _searchAgain
                                                    << QStringList{};
        // The block and the grid hold the same document, sequence and date, so paying both would
        // pay it twice.
        QTest::newRow("document both in the block and ticked")
            << RowList{opening, _debt("3", "10,00")} << QList<int>{0, 1}
            << RowList{Row{{"Documento", "3"}, {"Sequencia", "1"}, {"Data", "2024-01-10"}, {"Valor_Divida", "30"}}}
            << _twice << QStringList{};
        QTest::newRow("system document in the block")
            << grid << QList<int>{0} << RowList{Row{{"Documento", "3"}, {"Sistema", "1"}, {"Valor_Divida", "30"}}}
            << _searchAgain << QStringList{};
        // The sequence is part of what identifies a document, so two instalments of document 3 may
        // be paid together.
        QTest::newRow("same document, other instalment") << RowList{opening, _debt("3", "10,00")} << QList<int>{0, 1}
            << RowList{Row{{"Documento", "3"}, {"Sequencia", "2"}, {"Data", "2024-01-10"}, {"Valor_Divida", "30"}}}
            << "" << QStringList{"3=30.00", "3=10.00"};
    }
    void paymentRows()
    {
        QFETCH(RowList, rows);
        QFETCH(QList<int>, ticked);
        QFETCH(RowList, block);
        QFETCH(QString, failure);
        QFETCH(QStringList, sent);
        DebtSelection selection(rows);
        // Types a part only into the shared grid, recognised by its document 12; the other lists
        // keep their full amounts.
        if (rows.size() > 1 && rows[1].value(u"Documento") == u"12")
            selection.setAmount(1, "40");
        for (int index : ticked)
            selection.selected().insert(index);
        if (!block.isEmpty())
            selection.openingBlocks().insert(0, block);
        RowList prepared;
        // After a refusal prepared is still empty, which is why the failing rows expect an empty
        // list.
        QCOMPARE(_failure([&] { prepared = selection.paymentRows(); }), failure);
        QStringList written;
        for (const Row &row : prepared)
            written << row.value(u"Documento") + u'=' + row.value(u"Selected_Amount");
        QCOMPARE(written, sent);
    }

    // The period of the opening balance ends on the day before the start date.
    void debtOpeningPeriodEnd_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end"); // empty: refused
        QTest::newRow("leap year") << "2024-03-01" << "2024-02-29";
        QTest::newRow("common year") << "2023-03-01" << "2023-02-28";
        QTest::newRow("year start") << "2024-01-01" << "2023-12-31";
        QTest::newRow("first day allowed") << "1753-01-02" << "1753-01-01";
        QTest::newRow("no such day") << "2024-02-30" << "";
        QTest::newRow("other form") << "01/03/2024" << "";
        QTest::newRow("with a time") << "2024-03-01T10:00:00" << "";
        // The day before would fall below 1753-01-01, the earliest end accepted in the row named
        // first day allowed.
        QTest::newRow("earliest day") << "1753-01-01" << "";
        QTest::newRow("empty") << "" << "";
    }
    void debtOpeningPeriodEnd()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QString got;
        const QString failure = _failure([&] { got = ::debtOpeningPeriodEnd(start); });
        QCOMPARE(failure, end.isEmpty() ? QStringLiteral("O intervalo do saldo anterior não é válido.") : QString());
        QCOMPARE(got, end);
    }

    void debtOpeningDocuments_data()
    {
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("kept");
        const auto doc = [](const QString &number, const QString &date, const QString &amount) {
            return Row{{"Documento", number}, {"Data_Documento", date}, {"Valor_Divida", amount}};
        };
        const Row systemRow{{"Documento", "-1"}, {"Sistema", "1"}, {"Valor_Divida", "99"}};
        // 60,00 and 40.00 make the 100,00 of the opening row. The system row between them is
        // dropped, and its 99 is left out of the sum.
        QTest::newRow("documents that make the balance")
            << RowList{doc("5", "2023-12-01T00:00:00", "60,00"), systemRow, doc("6", "2023-12-31", "40.00")} << ""
            << QStringList{"5", "6"};
        QTest::newRow("empty reply") << RowList{} << _blockChanged << QStringList{};
        QTest::newRow("only system rows") << RowList{systemRow} << _blockChanged << QStringList{};
        // One cent short is enough to refuse the whole reply.
        QTest::newRow("another sum") << RowList{doc("5", "2023-12-01", "60,00"), doc("6", "2023-12-31", "39,99")}
                                     << _blockChanged << QStringList{};
        // The block must lie before the start day; the time of day doesn't matter, only that the
        // date is the start day itself.
        QTest::newRow("dated on the start day") << RowList{doc("5", "2024-01-01T08:00:00", "100")} << _outsideBlock
                                                << QStringList{};
        // The amounts add up to 100 and the dates differ, but the same number without a sequence
        // still counts as a repeat.
        QTest::newRow("repeated document") << RowList{doc("5", "2023-12-01", "50"), doc("5", "2023-12-02", "50")}
                                           << _outsideBlock << QStringList{};
        QTest::newRow("no date") << RowList{doc("5", "", "100")} << _outsideBlock << QStringList{};
        QTest::newRow("no document") << RowList{doc("0", "2023-12-01", "100")} << _outsideBlock << QStringList{};
        // The sum leaves the qint64 range at the second document, before the third takes one
        // amount off again. It is reported like any other sum that doesn't match.
        QTest::newRow("sum past the range") << RowList{doc("5", "2023-12-01", "92233720368547758.07"),
                                                       doc("6", "2023-12-02", "92233720368547758.07"),
                                                       doc("7", "2023-12-03", "-92233720368547758.07")}
                                            << _blockChanged << QStringList{};
    }
    void debtOpeningDocuments()
    {
        QFETCH(RowList, reply);
        QFETCH(QString, failure);
        QFETCH(QStringList, kept);
        const Row opening{{"Documento", "-1"}, {"Sistema", "1"}, {"Valor_Divida", "100,00"}};
        // Makes sure the row used below is recognised as an opening balance at all.
        QVERIFY(debtOpeningBalance(opening));
        RowList documents;
        QCOMPARE(_failure([&] { documents = ::debtOpeningDocuments(opening, reply, "2024-01-01"); }), failure);
        QStringList numbers;
        for (const Row &row : documents)
            numbers << row.value(u"Documento");
        QCOMPARE(numbers, kept);
    }

    void debtSubtotals_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QList<qint64>>("subtotals");
        // The balance runs 10, 15, then takes the server's 100 without adding that row's 7, and
        // goes on from there to 101.
        QTest::newRow("server subtotal resets the balance")
            << RowList{Row{{"Valor_Divida", "10,00"}}, Row{{"Valor_Divida", "5,00"}},
                       Row{{"Sub_Total", "100"}, {"Valor_Divida", "7,00"}}, Row{{"Valor_Divida", "1,00"}}}
            << QList<qint64>{1000, 1500, 10000, 10100};
        // In row 2 the blank Subtotal comes first and hides the SubTotal of 50, so the debt is
        // added: 2+3 = 5. In row 3 SubTotal is the only one, and its -1,5 replaces the balance.
        QTest::newRow("first name present decides, even blank")
            << RowList{Row{{"Valor_Divida", "2"}}, Row{{"Subtotal", " "}, {"SubTotal", "50"}, {"Valor_Divida", "3"}},
                       Row{{"SubTotal", "-1,5"}, {"Valor_Divida", "3"}}}
            << QList<qint64>{200, 500, -150};
        QTest::newRow("missing debt is zero") << RowList{Row{}, Row{{"Valor_Divida", "-4"}}}
                                              << QList<qint64>{0, -400};
        QTest::newRow("empty") << RowList{} << QList<qint64>{};
    }
    void debtSubtotals()
    {
        QFETCH(RowList, rows);
        QFETCH(QList<qint64>, subtotals);
        QCOMPARE(::debtSubtotals(rows), subtotals);
    }

    // The server's subtotal is the largest amount that fits, so one more cent overflows; the
    // message names the field being added.
    void subtotalPastTheRangeIsRefused()
    {
        const RowList rows{Row{{"Sub_Total", "92233720368547758.07"}}, Row{{"Valor_Divida", "0,01"}}};
        QCOMPARE(_failure([&] { ::debtSubtotals(rows); }),
                 QStringLiteral("O servidor devolveu um valor inválido em Valor_Divida."));
    }

    // A debt row whose amount does not read fails the whole search, naming
    // the field, instead of counting as 0.
    void unreadableAmountsFailTheSelection_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("field");
        QTest::newRow("debt") << Row{{"Documento", "1"}, {"Valor_Divida", "12,3,4"}} << "Valor_Divida";
        // The debt itself reads well, but a bad document total still refuses the row.
        QTest::newRow("document total") << Row{{"Documento", "1"}, {"Valor_Divida", "1"}, {"Valor_Total", "n/a"}}
                                        << "Valor_Total";
        QTest::newRow("server subtotal") << Row{{"Documento", "1"}, {"Valor_Divida", "1"}, {"Subtotal", "1e3"}}
                                         << "Subtotal";
        QTest::newRow("past qint64") << Row{{"Documento", "1"}, {"Valor_Divida", "99999999999999999999"}}
                                     << "Valor_Divida";
        QTest::newRow("the most negative amount")
            << Row{{"Documento", "1"}, {"Valor_Divida", "-92233720368547758.08"}} << "Valor_Divida";
        // Every sum the grid makes fits: the amounts' sizes must add up
        // within the range.
        QTest::newRow("debts that sum past the range")
            << Row{{"Documento", "1"}, {"Valor_Divida", "92233720368547758.07"}} << "Valor_Divida";
        // Added with their signs the two amounts would fit; it is 92233720368547758.04 and 5
        // without signs that go past the range.
        QTest::newRow("a debt and a credit whose sizes sum past the range")
            << Row{{"Documento", "1"}, {"Valor_Divida", "-92233720368547758.04"}} << "Valor_Divida";
        // The total can be read and the debts are only 5 and 1; it is refused because the total
        // and its row's debt together go past the range.
        QTest::newRow("a total past the range with its debt")
            << Row{{"Documento", "1"}, {"Valor_Divida", "1"}, {"Valor_Total", "92233720368547758.07"}}
            << "Valor_Total";
    }
    void unreadableAmountsFailTheSelection()
    {
        QFETCH(Row, row);
        QFETCH(QString, field);
        // The constructor itself must throw. The good row comes first, so the failure has to come
        // from the second one.
        const QString failure = _failure([&] { DebtSelection({_debt("2", "5"), row}); });
        QCOMPARE(failure, QStringLiteral("O servidor devolveu um valor inválido em %1.").arg(field));
    }
};

QTEST_GUILESS_MAIN(TestDebtSelection)
#include "tst_debt_selection.moc"
