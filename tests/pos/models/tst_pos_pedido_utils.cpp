// Ticket line order, display rows with their detail notes, and which lines
// a partial close may take.
#include "pos/models/pos_pedido_utils.h"

#include <QTest>

namespace {

// "numero|documento" per line; the reference carries the input position.
QList<LinhaPos> _numbered(const QStringList &numbers)
{
    // Each line's reference is its input position, so an expected order such as "3,1,0,2" reads as
    // input positions in output order.
    QList<LinhaPos> lines;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const QStringList parts = numbers[i].split(u'|');
        LinhaPos line;
        // value() gives an empty text when the part is missing, so "10" makes a line without a
        // document line number.
        line.Numero_Linha = parts.value(0);
        line.Numero_Linha_Documento = parts.value(1);
        line.Referencia = QString::number(i);
        lines.append(line);
    }
    return lines;
}

// Reduces a list to its references, so that one text comparison checks the whole order.
QString _positions(const QList<LinhaPos> &lines)
{
    QStringList out;
    for (const LinhaPos &line : lines)
        out.append(line.Referencia);
    return out.join(u',');
}

// Fills the fields that grouping reads, as raw text, so the tests can pass blanks, mixed
// separators and unreadable numbers.
LinhaPos _line(const QString &numero, const QString &referencia, const QString &descricao, const QString &quantidade,
               const QString &valor, const QString &total, const QString &flavours = {})
{
    LinhaPos line;
    line.Numero_Linha = numero;
    line.Referencia = referencia;
    line.Descricao = descricao;
    line.Quantidade = quantidade;
    line.Valor = valor;
    line.Valor_Linha_Total = total;
    line.Flavours = flavours;
    return line;
}

} // namespace

// Builds ticket lines from text and runs them through ordering, grouping and the partial-close
// check. The quantities and totals stay text in the lines, so much of what is tested is how that
// text is read and written back.
class TestPosPedidoUtils : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lines are ordered by line number, then by document line; lines without a readable number
    // come last, in input order.
    void ordersLines_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("order");
        QTest::newRow("numbers, then document lines, unnumbered last")
            << QStringList{"10", "2|5", "", "2|3"} << "3,1,0,2";
        // With one of two document lines unreadable there is nothing to compare, so the pair stays
        // as it came.
        QTest::newRow("unreadable document line keeps input order") << QStringList{"3|x", "3|1"} << "0,1";
        QTest::newRow("blanks around a number") << QStringList{" 7 |2", "7|1"} << "1,0";
        // Signs are part of the number: -1, 3 and +4 come first in that order, then the unreadable
        // "abc".
        QTest::newRow("signed numbers") << QStringList{"+4", "-1", "abc", "3"} << "1,3,0,2";
        QTest::newRow("unnumbered lines keep their order") << QStringList{"|9", "x|1", ""} << "0,1,2";
        // Readable document lines are ordered among their own places; the
        // unreadable one stays where it was.
        QTest::newRow("mixed document lines") << QStringList{"5|2", "5|x", "5|1"} << "2,1,0";
        // Ties keep their input order, so the sort has to be stable.
        QTest::newRow("equal document lines keep order") << QStringList{"1|4", "1|4", "1|3"} << "2,0,1";
    }
    void ordersLines()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QString, order);
        const QList<LinhaPos> input = _numbered(numbers);
        QCOMPARE(_positions(ordenarLinhasPorNumero(input)), order);
        // Ordering returns a new list; the input is compared with a freshly built one to show that
        // it was not sorted in place.
        QCOMPARE(_positions(input), _positions(_numbered(numbers))); // the input is left alone
    }

    // One ticket with every kind of line. Grouping depends on the order, since an unnumbered line
    // without value joins the row before it.
    void groupsLinesWithTheirDetails()
    {
        const QList<LinhaPos> lines{
            _line(" 1 ", "CAF", "Café", "2", "0,80", "1,60", "Curto; Sem açúcar\n-"),
            _line("1", "CAF", "Leite à parte", "1", "0", "0"), // same number: a detail
            _line("", "OBS", "Bem quente", "1", "0,00", "0"), // unnumbered, no value: detail of the latest row
            _line("", "OBS", "Bem quente", "1", "0", "0"), // the same note once
            _line("2", "TOS", "Tosta mista", "1.5", "3.20", "1.234,50"),
            _line("", "AGU", "Água", "1", "1,00", "1,00"), // unnumbered with a price: its own row
            _line("3", "BOL", "Bolo", "0", "2,00", "0"), // quantity 0: hidden with its details
            _line("3", "BOL", "Com natas", "1", "0", "0"),
            _line("4", "DEV", "Devolução", "-1", "1,00", "-0,01"),
        };
        const QList<LinhaUI> rows = agruparLinhas(lines);
        // The first row's notes start with its flavours, split at ";" and at the line break with
        // the "-" dropped; the detail lines follow, with the repeated one left out. Nine lines
        // leave three rows: "Com natas" disappears with its hidden parent and does not slip into
        // the row before it.
        const QList<LinhaUI> expected{
            {"CAF", "Café", "2", "1,60", "Curto\nSem açúcar\nLeite à parte\nBem quente"},
            {"TOS", "Tosta mista", "1,500", "1234,50", ""},
            {"AGU", "Água", "1", "1,00", ""},
        };
        QCOMPARE(rows, expected);
    }

    // An unnumbered line without value is normally a detail; with no row to attach to it becomes
    // one itself, so the note is not lost.
    void firstLineWithoutValueFormsItsOwnRow()
    {
        const QList<LinhaUI> rows = agruparLinhas({_line("", "OBS", "Nota", "1", "0", "0", "-")});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].descricao, QStringLiteral("Nota"));
        QCOMPARE(rows[0].detalhe, QString()); // "-" is no note
        // A quantity of zero hides the line even when it would have started the list.
        QVERIFY(agruparLinhas({_line("", "OBS", "Nota", "0", "0", "0")}).isEmpty());
    }

    // A detail without a description is shown by its reference, and its own flavours follow it in
    // the parent's notes.
    void detailFallsBackToReference()
    {
        const QList<LinhaUI> rows = agruparLinhas(
            {_line("1", "A", "Prato", "1", "5", "5"), _line("1", "MOLHO", "", "1", "0", "0", "picante")});
        QCOMPARE(rows[0].detalhe, QStringLiteral("MOLHO\npicante"));
    }

    // Whole quantities are shown without decimals, others with three; totals have two. Either
    // separator is understood on input, and the output has a comma and no grouping.
    void formatsQuantitiesAndTotals_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("shownQuantity");
        QTest::addColumn<QString>("shownTotal");
        // A tiny remainder counts as rounding noise, so the quantity is shown as "2" and not as
        // "2,000".
        QTest::newRow("almost whole") << "2,0000000001"
                                      << "12.5"
                                      << "2"
                                      << "12,50";
        QTest::newRow("point decimal") << "1.5"
                                       << "1234.5"
                                       << "1,500"
                                       << "1234,50";
        // When both separators appear, the last one is the decimal: the point is dropped here, and
        // the comma is dropped in the mirrored row at the end.
        QTest::newRow("thousands point") << "1.234,5"
                                         << "1.234,50"
                                         << "1234,500"
                                         << "1234,50";
        // The whole part is zero and cannot carry the sign, so the minus has to be written
        // separately. A negative total does not hide a row; the quantity is what decides.
        QTest::newRow("negative cent") << "1"
                                       << "-0,01"
                                       << "1"
                                       << "-0,01";
        // A total that cannot be read is shown as zero and the row stays.
        QTest::newRow("unreadable total") << "3"
                                          << "n/a"
                                          << "3"
                                          << "0,00";
        QTest::newRow("thousands comma, decimal point") << "1"
                                                        << "1,234.50"
                                                        << "1"
                                                        << "1234,50";
    }
    void formatsQuantitiesAndTotals()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, total);
        QFETCH(QString, shownQuantity);
        QFETCH(QString, shownTotal);
        const QList<LinhaUI> rows = agruparLinhas({_line("1", "R", "D", quantity, "1", total)});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].quantidade, shownQuantity);
        QCOMPARE(rows[0].total, shownTotal);
    }

    // A line counts when its quantity is above zero and either its value or its total is not zero.
    void tellsPartialCloseLines_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("counts");
        QTest::newRow("no quantity") << "0"
                                     << "2"
                                     << "2,00" << false;
        QTest::newRow("no value, zero total") << "1"
                                              << "0"
                                              << "0,00" << false;
        // The total alone is enough, and the next row shows the same for the value alone with the
        // total left blank.
        QTest::newRow("no value, a total") << "1"
                                           << "0"
                                           << "2,00" << true;
        QTest::newRow("a value, no total") << "1"
                                           << "0,50"
                                           << "" << true;
        // The quantity is tested for being above zero, not merely different from it, so a return
        // is left out although it has a value.
        QTest::newRow("negative quantity") << "-1"
                                           << "2"
                                           << "-2" << false;
        // Unreadable text counts as a quantity of zero, so the line is left out without an error.
        QTest::newRow("unreadable quantity") << "um"
                                             << "2"
                                             << "2" << false;
    }
    void tellsPartialCloseLines()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, value);
        QFETCH(QString, total);
        QFETCH(bool, counts);
        QCOMPARE(linhaContaParaParcial(_line("1", "R", "D", quantity, value, total)), counts);
    }
};

QTEST_GUILESS_MAIN(TestPosPedidoUtils)
#include "tst_pos_pedido_utils.moc"
