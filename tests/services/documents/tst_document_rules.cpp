// The document screens' checks and display texts: the line number rules,
// dates and times, payment inputs and reasons, amounts shown.
#include "services/documents/document_rules.h"
#include "texts/pos_locale_controller.h"

#include <QTest>

using namespace DocumentRules;

// Runs the rules of the document screens as plain functions from text to text: checks give a
// message or nothing, display functions give what is shown. Checks that return an optional message
// are compared through value_or, so an empty error column means the input is accepted. The pickers
// receive the current day and time as arguments, which keeps their results independent of the
// clock. The language is set once before the first test, and the Portuguese messages rely on it.
class TestDocumentRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this slot by its name, once and before the others. Without it the expected
    // messages and number formats would depend on the language of the device running the tests.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void numberRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString quantityInvalid = "Número inválido (máx. 7,3 dígitos)";
        QTest::newRow("quantity zero") << "Quantidade" << "0" << "O valor deve ser diferente de zero";
        // Eight digits before the comma, one more than the seven allowed. The three-decimal limit
        // is crossed by 1,2345 below.
        QTest::newRow("quantity eight digits") << "Quantidade" << "12345678" << quantityInvalid;
        QTest::newRow("quantity comma decimal") << "Quantidade" << "1,5" << "";
        QTest::newRow("quantity negative") << "Quantidade" << "-2" << "";
        // A blank counts as empty, and a quantity is required. An empty discount passes, as a
        // later case shows.
        QTest::newRow("quantity empty") << "Quantidade" << " " << "Obrigatório";
        QTest::newRow("quantity four decimals") << "Quantidade" << "1,2345" << quantityInvalid;
        // Grouping is refused in a typed quantity, although DocumentRecord::number reads such text
        // as a number.
        QTest::newRow("quantity grouped") << "Quantidade" << "1.234,5" << quantityInvalid;
        QTest::newRow("discount 100") << "Desconto" << "100" << "";
        // One hundredth above the limit. The format is fine, so the message is the one about the
        // range and not the one about digits.
        QTest::newRow("discount above 100") << "Desconto" << "100,01" << "A percentagem deve estar entre 0 e 100";
        QTest::newRow("discount negative") << "Desconto" << "-1" << "A percentagem deve estar entre 0 e 100";
        QTest::newRow("discount empty") << "Desconto" << "" << "";
        QTest::newRow("price ten decimals") << "Preco" << "1,0123456789" << "";
        // Ten decimals pass in the case above and the eleventh fails, which fixes the limit
        // exactly.
        QTest::newRow("price eleven decimals") << "Preco" << "1,01234567891"
                                               << "Número inválido (máx. 11,10 dígitos)";
        QTest::newRow("price zero") << "Preco" << "0" << "";
        QTest::newRow("price letters") << "Preco" << "abc" << "Número inválido (máx. 11,10 dígitos)";
    }

    void numberRules()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, error);
        // An accepted text gives no value, and value_or turns that into the empty text of the
        // table.
        QCOMPARE(decimalError(text, lineRule(key)).value_or(QString()), error);
        // Screens keep room for every text a rule may give: none is missing.
        if (!error.isEmpty())
            QVERIFY2(decimalErrors(lineRule(key)).contains(error), qPrintable(decimalErrors(lineRule(key)).join(u'|')));
    }

    void datesAndTimes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString badDate = "Use uma data válida (aaaa-mm-dd)";
        const QString badTime = "Use uma hora válida (hh:mm)";
        // The shape is right but the day does not exist, so matching the pattern alone would not
        // be enough.
        QTest::newRow("not a calendar date") << "date" << "2024-02-30" << badDate;
        QTest::newRow("letter after a date") << "date" << "2024-02-03x" << badDate;
        QTest::newRow("day first") << "date" << "03-02-2024" << badDate;
        QTest::newRow("leap day") << "date" << " 2024-02-29 " << "";
        QTest::newRow("empty optional date") << "date" << "" << "";
        QTest::newRow("empty required date") << "required" << "" << "Obrigatório";
        QTest::newRow("hour 24") << "time" << "24:00" << badTime;
        // The hour needs two digits. The time picker therefore writes 07:05, which this check
        // accepts.
        QTest::newRow("one-digit hour") << "time" << "7:05" << badTime;
        QTest::newRow("last minute") << "time" << "23:59" << "";
        // Seconds are accepted although the message asks for hh:mm.
        QTest::newRow("with seconds") << "time" << "23:59:59" << "";
        QTest::newRow("empty time") << "time" << "" << "";
    }

    void datesAndTimes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, error);
        // The kind column picks the function. Of the two date kinds, "required" differs only in
        // turning an empty text into an error.
        const auto found = kind == u"time" ? timeError(text) : dateError(text, kind == u"required");
        QCOMPARE(found.value_or(QString()), error);
    }

    void paymentInputs_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<bool>("valid");
        QTest::newRow("negative amount") << "2024-03-05" << "-5,00" << "NU" << "" << true;
        // Every comma a point: a grouped amount would go out as "1.234.50".
        QTest::newRow("grouped amount") << "2024-03-05" << "1.234,50" << "NU" << "" << false;
        QTest::newRow("amount with a point") << "2024-03-05" << "1234.50" << "NU" << "" << true;
        // Less than a cent, yet not zero: the check looks at the value as typed and not at rounded
        // cents, so this passes while "0" does not.
        QTest::newRow("amount below a cent") << "2024-03-05" << "-0,004" << "NU" << "" << true;
        QTest::newRow("zero") << "2024-03-05" << "0" << "NU" << "" << false;
        QTest::newRow("letters") << "2024-03-05" << "abc" << "NU" << "" << false;
        QTest::newRow("no amount") << "2024-03-05" << "" << "NU" << "" << false;
        QTest::newRow("no method") << "2024-03-05" << "5" << "" << "" << false;
        QTest::newRow("bad date") << "2024-13-01" << "5" << "NU" << "" << false;
        // Fifty characters are the longest deposit number accepted, and the next case with 51 is
        // refused.
        QTest::newRow("deposit of 50") << "2024-03-05" << "5" << "NU" << QString(50, u'9') << true;
        QTest::newRow("deposit of 51") << "2024-03-05" << "5" << "NU" << QString(51, u'9') << false;
    }

    void paymentInputs()
    {
        QFETCH(QString, date);
        QFETCH(QString, amount);
        QFETCH(QString, method);
        QFETCH(QString, deposit);
        QFETCH(bool, valid);
        // The answer is a bare yes or no with no cause given. Each refused case therefore has
        // exactly one bad input, so a failure points to its rule.
        QCOMPARE(paymentInputsValid(date, amount, method, deposit), valid);
    }

    // The header numbers that go out with a point: blank or a number passes,
    // anything else is named.
    void headerNumbers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank") << "Peso_Bruto" << "  " << "";
        QTest::newRow("comma") << "DescontoGeral2" << "5,5" << "";
        // The message names the field by its label on the screen, "Peso bruto", and not by its
        // key.
        QTest::newRow("grouped weight") << "Peso_Bruto" << "1.234,5" << "Indique um número válido em Peso bruto.";
        QTest::newRow("volumes in words") << "Volumes" << "três" << "Indique um número válido em Volumes.";
        // The same text that fails as a weight passes here, since this key is not among the
        // numbers checked.
        QTest::newRow("a text that is no header number") << "Numeracao_Volumes" << "1.234,5" << "";
    }
    void headerNumbers()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, error);
        // Two valid numbers stand beside the tested key, one of them with a comma, so the check
        // must pass over them and name the right field.
        const Row record{{"DescontoGeral1", "10"}, {"Peso_Liquido", "1,5"}, {key, text}};
        QCOMPARE(headerNumberError(record).value_or(QString()), error);
    }

    void reasons()
    {
        // Six characters with the blanks but four without, so blanks do not help to reach the
        // minimum of five.
        QVERIFY(!reasonAccepted(" abcd "));
        QVERIFY(reasonAccepted("abcde"));
        QVERIFY(!reasonAccepted(QString(51, u'x')));
    }

    void companyHeaderAsPlainLines()
    {
        // Tags count in either case, and both the end of a paragraph and a line break start a new
        // line. The entities become a plain space and an ampersand.
        QCOMPARE(plainHeaderLines("<p>Loja&nbsp;Lda</p><P>Rua&amp;Filhos<BR/>Lisboa</P>"),
                 (QStringList{"Loja Lda", "Rua&Filhos", "Lisboa"}));
        // Blank input gives no lines at all, not one empty line.
        QCOMPARE(plainHeaderLines("  "), QStringList());
    }

    // Where the pickers open, and what a picked value writes.
    void pickerStarts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        const QDate today(2026, 12, 16);
        QTest::newRow("iso") << " 2024-03-05 " << QDate(2024, 3, 5);
        // The day comes first, so this is 5 March and not 3 May.
        QTest::newRow("day first") << "05/03/2024" << QDate(2024, 3, 5);
        QTest::newRow("day first, spaced") << "05 / 03 / 2024" << QDate(2024, 3, 5);
        QTest::newRow("a word") << "amanhã" << today;
        // An impossible day falls back to today and does not roll over to 1 March.
        QTest::newRow("no such day") << "2024-02-30" << today;
        QTest::newRow("empty") << "" << today;
    }
    void pickerStarts()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // The date passed as today must equal the one in the table, or the fallback cases fail.
        QCOMPARE(pickerStartDate(text, QDate(2026, 12, 16)), date);
    }
    void timePickerStarts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");
        QTest::newRow("hours and minutes") << "07:05" << QTime(7, 5);
        QTest::newRow("with seconds") << " 23:59:30 " << QTime(23, 59);
        // The current time is 18:41:12. A missing or unreadable minute is taken from it while the
        // given hour stays, so "9" opens at 9:41.
        QTest::newRow("one number is the hour") << "9" << QTime(9, 41);
        QTest::newRow("minute not a number") << "10:xx" << QTime(10, 41);
        QTest::newRow("empty") << "" << QTime(18, 41);
        // Neither part is in range, so both come from the current time, without its seconds.
        QTest::newRow("no such time") << "25:70" << QTime(18, 41);
    }
    void timePickerStarts()
    {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        QCOMPARE(pickerStartTime(text, QTime(18, 41, 12)), time);
        // Independent of the table row: picked values are padded with zeros to the forms that the
        // date and time checks accept.
        QCOMPARE(pickedTimeText(QTime(7, 5)), "07:05");
        QCOMPARE(pickedDateText(QDate(2024, 3, 5)), "2024-03-05");
    }

    // The loading and delivery summary: an address by its code in any case
    // and blanks, the code itself when no entry has it, a dash for nothing.
    void deliverySummary_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("address");
        QTest::newRow("same code") << "M1" << "Armazém central";
        QTest::newRow("case and blanks") << " m1 " << "Armazém central";
        QTest::newRow("the first match") << "M2" << "Loja";
        // An unknown code is shown in the trimmed, lower-cased form used for comparing, not as
        // typed.
        QTest::newRow("unknown code, lower-cased") << "X9" << "x9";
        QTest::newRow("empty") << "" << "—";
    }
    void deliverySummary()
    {
        QFETCH(QString, code);
        QFETCH(QString, address);
        // The entry " m2" matches once trimmed and lower-cased, and it stands before the exact
        // "M2". The first match wins, so M2 gives Loja.
        const QList<LookupEntry> entries{{"M1", "Armazém central"}, {" m2", "Loja"}, {"M2", "Outra loja"}};
        QCOMPARE(deliveryAddress(entries, code), address);
    }
    void deliveryMoments()
    {
        QCOMPARE(deliveryMoment("2024-05-01", "10:30"), "2024-05-01 10:30");
        QCOMPARE(deliveryMoment("2024-05-01", ""), "2024-05-01");
        // Only the parts that are filled are joined, each trimmed, so a lone time has no leading
        // blank. The dash appears when both are empty.
        QCOMPARE(deliveryMoment("", " 10:30"), "10:30");
        QCOMPARE(deliveryMoment("", ""), "—");
    }

    void displayTexts()
    {
        QCOMPARE(displayPositive("-2"), "2,00");
        // Unreadable text shows a dash and not 0,00, so it cannot be mistaken for an amount. A
        // minus sign is dropped, even from "-0".
        QCOMPARE(displayPositive("abc"), "—");
        QCOMPARE(displayPositive(""), "—");
        QCOMPARE(displayPositive("-0"), "0,00");
        // Thousands are grouped with a no-break space, which keeps the amount on one line.
        QCOMPARE(displayPositive("1.234,5"), QStringLiteral("1\u00A0234,50"));
        // The language is recognised with an underscore or a hyphen after it. Languages without a
        // text of their own, such as ru here, get the English one.
        QCOMPARE(lineProductTitle("pt_BR"), "Qtd. × preço");
        QCOMPARE(lineProductTitle("ru"), "Qty. × price");
        QCOMPARE(lineProductTitle("es-ES"), "Cant. × precio");
        QCOMPARE(deleteLineTooltip("ptm"), "Eliminar linha");
        QCOMPARE(deleteLineTooltip("zz"), "Delete line");
    }
};

QTEST_GUILESS_MAIN(TestDocumentRules)
#include "tst_document_rules.moc"
