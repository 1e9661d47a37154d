// Numbers typed in an article and the checks its values pass before a save.
#include "services/catalog/catalog_validation.h"
#include "services/values/record_flag.h"

#include <QTest>

using OptionalNumber = std::optional<double>;
using OptionalText = std::optional<QString>;
// QTest keeps each data cell by its Qt meta type, so the two optional types are declared here
// before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(OptionalNumber)
Q_DECLARE_METATYPE(OptionalText)

namespace {

// The tests compare messages whole, so a changed word or accent in the validator's text fails
// here. These two are shared by several tests, and the others are written where they are used.
const QString invalid = QStringLiteral("Indique um valor numérico válido.");
const QString stock = QStringLiteral("Limites de stock inválidos: Mínimo ≤ Ponto de Encomenda < Máximo. "
                                     "Pode deixar os três em zero.");

} // namespace

// QTest runs each slot once for every row its _data partner adds. An empty optional means opposite
// things here: from catalogNumber it says the text is no number, while from the three error
// functions it says the input is accepted.
class TestCatalogValidation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Blank text reads as zero, not as a failure, so only text that cannot be a number expects an
    // empty optional.
    void number_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalNumber>("expected");
        QTest::newRow("empty") << "" << OptionalNumber(0.0);
        QTest::newRow("blanks") << "  \t " << OptionalNumber(0.0);
        // Blanks go from the middle as well as the ends: " 1 234,5 " is read as 1234,5.
        QTest::newRow("blanks inside") << " 1 234,5 " << OptionalNumber(1234.5);
        QTest::newRow("portuguese") << "1.234,56" << OptionalNumber(1234.56);
        // Without a comma a single point is the decimal mark, so "1.500" is 1.5 and not 1500. A
        // second point leaves no valid reading, and "1.234.567" is refused.
        QTest::newRow("point without comma") << "1.500" << OptionalNumber(1.5);
        QTest::newRow("two points") << "1.234.567" << OptionalNumber();
        // With a comma, every point groups, wherever it stands.
        QTest::newRow("point after the comma") << "1,2.3" << OptionalNumber(1.23);
        // The point is dropped and the comma becomes the decimal mark, which turns "1,234.5" into
        // 1.2345 rather than 1234.5.
        QTest::newRow("english grouping") << "1,234.5" << OptionalNumber(1.2345);
        QTest::newRow("two commas") << "1,2,3" << OptionalNumber();
        // Digits are needed on both sides of the decimal mark: ",5" fails here and "5." fails in
        // the next row.
        QTest::newRow("leading comma") << ",5" << OptionalNumber();
        QTest::newRow("trailing point") << "5." << OptionalNumber();
        QTest::newRow("exponent") << "1e5" << OptionalNumber();
        QTest::newRow("plus") << "+3" << OptionalNumber(3.0);
        QTest::newRow("minus") << "-0,5" << OptionalNumber(-0.5);
        QTest::newRow("letters") << "abc" << OptionalNumber();
    }
    void number()
    {
        QFETCH(QString, text);
        QFETCH(OptionalNumber, expected);
        // QCOMPARE's tolerance for doubles does not reach inside an optional, so the values must
        // be exactly equal.
        QCOMPARE(catalogNumber(text), expected);
    }

    // The key chooses the rule and the text is what was typed. Rows sit in pairs on either side of
    // a limit where they can, so moving a limit breaks one of them.
    void fieldError_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalText>("expected");
        const OptionalText none;
        const OptionalText negative(QStringLiteral("Este valor não pode ser negativo."));
        const OptionalText price(QStringLiteral("O preço de venda deve estar entre 0 e 999999,99."));
        const OptionalText decimals(QStringLiteral("Indique no máximo duas casas decimais."));
        // Volume takes up to five decimals and thirteen integer digits; one more of either gives
        // the general number message.
        QTest::newRow("volume 6 decimals") << "Volume" << "1,123456" << OptionalText(invalid);
        QTest::newRow("volume 5 decimals") << "Volume" << "1,12345" << none;
        QTest::newRow("volume 13 integer digits") << "Volume" << "1234567890123" << none;
        QTest::newRow("volume 14 integer digits") << "Volume" << "12345678901234" << OptionalText(invalid);
        QTest::newRow("box 15 digits") << "Caixa_Saida" << "123456789012345" << OptionalText(invalid);
        // The digits typed are counted, not the size of the value: this is only -1, yet its
        // padding makes it too long.
        QTest::newRow("box leading zeros count") << "Caixa_Saida" << "-000000000000001" << OptionalText(invalid);
        QTest::newRow("price at the top") << "Preco_Venda" << "999999,99" << none;
        // The value has three decimals and is also above the top. The range message is the one
        // expected, so the range decides here.
        QTest::newRow("price above") << "Preco_Venda" << "999999,991" << price;
        // A negative price gets the price's own range message, not the general one that Tara gets
        // below.
        QTest::newRow("price negative") << "Preco_Venda" << "-1" << price;
        QTest::newRow("price unreadable") << "Preco_Venda" << "1,2,3" << OptionalText(invalid);
        QTest::newRow("withholding 51")
            << "Retencao_Fonte" << "51" << OptionalText(QStringLiteral("A retenção na fonte deve estar entre 0 e 50%."));
        // Stock on hand may go below zero, unlike the tare in the next row.
        QTest::newRow("stock on hand negative") << "Existencias" << "-5" << none;
        QTest::newRow("tare negative") << "Tara" << "-5" << negative;
        // 12,345 is well under the 999,99 maximum, so only its third decimal can fail it.
        QTest::newRow("margin three decimals") << "Margem" << "12,345" << decimals;
        QTest::newRow("margin 1000") << "Margem" << "1000" << OptionalText(QStringLiteral("A margem máxima é 999,99%."));
        QTest::newRow("discount 90") << "Desconto_Maximo" << "90" << none;
        // The limit itself passes, as the row for 90 shows; 90,01 is the next value with two
        // decimals.
        QTest::newRow("discount 90,01")
            << "Desconto_Maximo" << "90,01" << OptionalText(QStringLiteral("O desconto máximo é 90%."));
        QTest::newRow("discount 0,1") << "Desconto_Maximo" << "0,1" << none;
        QTest::newRow("blank is zero") << "Margem" << " " << none;
        // These two keys have no rule, so even letters or a negative number pass.
        QTest::newRow("points not validated") << "Pontos" << "abc" << none;
        QTest::newRow("commission not validated") << "Comissao" << "-1" << none;
    }
    void fieldError()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(OptionalText, expected);
        QCOMPARE(catalogFieldError(key, text), expected);
    }

    void stockLimits_data()
    {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<OptionalText>("expected");
        // Three zeros break the strict half of the rule, since 0 < 0 is false, and pass only as
        // the stated exception. Blanks count as zeros.
        QTest::newRow("all zero") << "0" << "0" << "0" << OptionalText();
        QTest::newRow("all blank") << "" << "" << "" << OptionalText();
        QTest::newRow("zero, zero, five") << "0" << "0" << "5" << OptionalText();
        QTest::newRow("point equals minimum") << "1" << "1" << "2" << OptionalText();
        // 1 ≤ 2 holds but 2 < 2 does not: the point may equal the minimum, never the maximum.
        QTest::newRow("point equals maximum") << "1" << "2" << "2" << OptionalText(stock);
        QTest::newRow("point below minimum") << "2" << "1" << "5" << OptionalText(stock);
        // -1 ≤ 0 < 5 is in order, so this row fails only because a limit is negative.
        QTest::newRow("negative minimum") << "-1" << "0" << "5" << OptionalText(stock);
        // An unreadable limit is reported as a bad number, before the order of the three is
        // judged.
        QTest::newRow("minimum unreadable") << "x" << "0" << "0" << OptionalText(invalid);
    }
    void stockLimits()
    {
        QFETCH(QString, minimum);
        QFETCH(QString, point);
        QFETCH(QString, maximum);
        QFETCH(OptionalText, expected);
        const Row values{{"Stock_Minimo", minimum}, {"Ponto_Encomenda", point}, {"Stock_Maximo", maximum}};
        QCOMPARE(catalogStockError(values), expected);
        // A missing key counts as blank.
        if (minimum.isEmpty() && point.isEmpty() && maximum.isEmpty())
            QCOMPARE(catalogStockError(Row{}), expected);
    }

    // The first failing field in the values' order decides; a service article
    // skips its Extended numbers and the stock rule.
    void saveError()
    {
        // Three faults at once: a negative price, a margin with three decimals and stock limits
        // out of order (5 ≤ 1 is false). The steps below mend them one at a time to show which is
        // reported next.
        const Row values{{"Descricao", "Café"},     {"Preco_Venda", "-1"},    {"Margem", "12,345"},
                         {"Stock_Minimo", "5"},     {"Ponto_Encomenda", "1"}, {"Stock_Maximo", "2"}};
        QCOMPARE(catalogSaveError(values, false),
                 OptionalText(QStringLiteral("O preço de venda deve estar entre 0 e 999999,99.")));
        Row fixedPrice = values;
        fixedPrice.insert("Preco_Venda", "1,5");
        QCOMPARE(catalogSaveError(fixedPrice, false), OptionalText(QStringLiteral("Indique no máximo duas casas decimais.")));
        fixedPrice.insert("Margem", "12");
        // 5, 1 and 2 each pass alone, so the stock rule speaks only once no single field fails.
        QCOMPARE(catalogSaveError(fixedPrice, false), OptionalText(stock));
        Row service = values;
        service.insert("Preco_Venda", "1,5");
        // Only the price was mended; the margin and the stock limits are still wrong and are
        // ignored for a service.
        QCOMPARE(catalogSaveError(service, true), OptionalText());
    }

    // One reader of yes/no flags for lists and editors.
    void recordFlag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whenBlank");
        QTest::addColumn<bool>("expected");
        // In the rows with text, whenBlank is the opposite of the expected result, so a reader
        // that wrongly fell back on the default would fail.
        QTest::newRow("1") << "1" << false << true;
        QTest::newRow("TRUE") << "TRUE" << false << true;
        QTest::newRow("Sim with blanks") << " Sim " << false << true;
        QTest::newRow("blank takes default on") << "  " << true << true;
        QTest::newRow("null takes default off") << QString() << false << false;
        QTest::newRow("0") << "0" << true << false;
        QTest::newRow("False") << "False" << true << false;
        // Unknown text is not blank: it reads as false even when the default is true.
        QTest::newRow("other text") << "yes" << true << false;
    }
    void recordFlag()
    {
        QFETCH(QString, text);
        QFETCH(bool, whenBlank);
        QFETCH(bool, expected);
        QCOMPARE(readRecordFlag(text, whenBlank), expected);
    }
};

QTEST_GUILESS_MAIN(TestCatalogValidation)
#include "tst_catalog_validation.moc"
