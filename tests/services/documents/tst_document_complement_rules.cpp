// The complementary panels' rules: the loading and delivery moment, the
// installment checks in their order, and the tax and installment cells.
#include "services/documents/document_complement_rules.h"
#include "texts/pos_locale_controller.h"

#include <QTest>

Q_DECLARE_METATYPE(Row)

namespace {

// An installment record that passes every check; rows override its values.
Row _duplicates(std::initializer_list<std::pair<const char *, const char *>> changes)
{
    // The value, 100,00, lies between the minimum of 1,00 and the total of 1.234,50, so a row
    // fails only through the fields it changes.
    Row record{{"Duplicata_Quantidade", "2"}, {"Duplicata_Inicio", "2024-05-01"}, {"Duplicata_Espacamento", "15"},
               {"Duplicata_Protesto", "4"},   {"Duplicata_Valor", "100,00"},      {"Total", "1.234,50"}};
    for (const auto &[key, value] : changes)
        record.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return record;
}

} // namespace

class TestDocumentComplementRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected messages are Portuguese, so the language is fixed before any row runs.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void deliveryMomentTakesDateAndTimeFromOneMoment_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // Delivery is five minutes after now, and the seconds are cut, not rounded: 09:07:30 gives
        // 09:12:30, shown as 09:12.
        QTest::newRow("morning") << QDateTime(QDate(2024, 5, 1), QTime(9, 7, 30)) << "2024-05-01" << "09:12";
        // 23:57 plus five minutes is 00:02 on the next day, so the date must come from the moved
        // moment and not from `now`.
        QTest::newRow("23:57 crosses midnight") << QDateTime(QDate(2024, 5, 1), QTime(23, 57)) << "2024-05-02"
                                                << "00:02";
        // 23:59:59 becomes 00:04:59, which changes day, month and year at once.
        QTest::newRow("new year") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)) << "2025-01-01" << "00:04";
    }

    void deliveryMomentTakesDateAndTimeFromOneMoment()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, date);
        QFETCH(QString, time);
        const auto moment = DocumentComplementRules::deliveryMoment(now);
        QCOMPARE(moment.date, date);
        QCOMPARE(moment.time, time);
    }

    void duplicateChecksRunInOrder_data()
    {
        QTest::addColumn<Row>("record");
        QTest::addColumn<QString>("message");
        const QString quantity = "Indique uma quantidade inteira entre 0 e 32767.";
        const QString start = "Indique uma data de início válida (AAAA-MM-DD).";
        const QString minimum = "Indique o valor total das duplicatas (mínimo 1,00).";
        // An empty message stands for a record that passes.
        QTest::newRow("passes") << _duplicates({}) << "";
        // The first number above the allowed range, whose last is 32767.
        QTest::newRow("quantity 32768") << _duplicates({{"Duplicata_Quantidade", "32768"}}) << quantity;
        QTest::newRow("quantity -1") << _duplicates({{"Duplicata_Quantidade", "-1"}}) << quantity;
        QTest::newRow("quantity 2.5") << _duplicates({{"Duplicata_Quantidade", "2.5"}}) << quantity;
        // No installments, nothing to check: the bad date and the empty value go unreported. The
        // blanks around the 0 are ignored.
        QTest::newRow("quantity 0 looks at nothing else")
            << _duplicates({{"Duplicata_Quantidade", " 0 "}, {"Duplicata_Inicio", "x"}, {"Duplicata_Valor", ""}}) << "";
        // The date has the right shape but names no real day. The spacing is wrong too, and the
        // message shows which check comes first.
        QTest::newRow("start date before spacing")
            << _duplicates({{"Duplicata_Inicio", "2024-02-30"}, {"Duplicata_Espacamento", "0"}}) << start;
        // Unlike the quantity, the date is not trimmed, so one blank makes it invalid.
        QTest::newRow("start date with a trailing blank") << _duplicates({{"Duplicata_Inicio", "2024-05-01 "}}) << start;
        // Spacing starts at 1, while the protest days below may be 0.
        QTest::newRow("spacing 0") << _duplicates({{"Duplicata_Espacamento", "0"}})
                                   << "Espaçamento dias: indique um inteiro entre 1 e 32767.";
        QTest::newRow("protest 0 passes") << _duplicates({{"Duplicata_Protesto", "0"}}) << "";
        QTest::newRow("protest word") << _duplicates({{"Duplicata_Protesto", "quatro"}})
                                      << "Protesto dias: indique um inteiro entre 0 e 32767.";
        QTest::newRow("value below 1") << _duplicates({{"Duplicata_Valor", "0,99"}}) << minimum;
        // A word reads as 0, which is below 1,00, so it gets the minimum's message and not one of
        // its own.
        QTest::newRow("value a word") << _duplicates({{"Duplicata_Valor", "cem"}}) << minimum;
        // The typed value: blanks dropped and every comma a point, so a
        // grouping point makes no number, which reads as 0. The server's
        // grouped total reads whole.
        QTest::newRow("value with blanks equal to the grouped total")
            << _duplicates({{"Duplicata_Valor", "1 234,50"}}) << "";
        QTest::newRow("grouped value") << _duplicates({{"Duplicata_Valor", "1.234,50"}}) << minimum;
        // One cent above the total of 1.234,50; the row with 1 234,50 shows that an equal value
        // passes.
        QTest::newRow("value above the total") << _duplicates({{"Duplicata_Valor", "1234,51"}})
                                               << "Indique um valor igual ou inferior ao total do documento.";
    }

    void duplicateChecksRunInOrder()
    {
        QFETCH(Row, record);
        QFETCH(QString, message);
        // The check returns no value when the record passes, and that is compared as an empty
        // text.
        QCOMPARE(DocumentComplementRules::duplicateCheck(record).value_or(QString()), message);
    }

    void taxRowsSplitAndFormat_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("internal");
        QTest::addColumn<QStringList>("cells");
        // The cells are name, base, rate, law, value and rounded value, with three decimals for
        // the base, two for the rate and four for the value. Without Valor_Arredondado the last
        // cell is Valor rounded to two: 23,115 gives 23,12.
        QTest::newRow("external without Interno")
            << Row{{"Descricao", "IVA"}, {"Incidencia", "100,5"}, {"Taxa", "23"}, {"Valor", "23,115"}} << false
            << QStringList{"IVA", "100,500", "23,00", "", "23,1150", "23,12"};
        // A base that is no number stays as written, and an empty rate shows a dash.
        // Valor_Arredondado is used when given: the last cell is 1,20, where Valor would have made
        // 1,00.
        QTest::newRow("TRUE is internal, Impostos names it, words stay")
            << Row{{"Impostos", "Selo"}, {"Incidencia", "isento"}, {"Taxa", ""}, {"Lei", "Art. 9"}, {"Valor", "1"},
                   {"Valor_Arredondado", "1,2"}, {"Interno", "TRUE"}}
            << true << QStringList{"Selo", "isento", "—", "Art. 9", "1,0000", "1,20"};
        // Missing amounts show a dash, missing texts an empty cell.
        QTest::newRow("Interno 0 is external") << Row{{"Interno", "0"}} << false
                                               << QStringList{"", "—", "—", "", "—", "—"};
    }

    void taxRowsSplitAndFormat()
    {
        QFETCH(Row, row);
        QFETCH(bool, internal);
        QFETCH(QStringList, cells);
        QCOMPARE(DocumentComplementRules::isInternalTax(row), internal);
        QCOMPARE(DocumentComplementRules::taxCells(row), cells);
    }

    // "application/" and the extension in lower case (the whole name when it
    // has no point), pictures too; nothing after the last point gives the
    // general type.
    void attachmentTypeFollowsTheExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("xml") << "fatura.xml" << "application/xml";
        QTest::newRow("zip in capitals") << "Copia.ZIP" << "application/zip";
        // Only what follows the last point counts, so v2 is ignored.
        QTest::newRow("json, last point counts") << "dados.v2.json" << "application/json";
        QTest::newRow("no point: the whole name") << "LEIAME" << "application/leiame";
        QTest::newRow("ends in a point") << "nota." << "application/octet-stream";
        // Blanks after the point count as no extension.
        QTest::newRow("blank extension") << "nota.  " << "application/octet-stream";
        QTest::newRow("pdf in capitals") << "Fatura.PDF" << "application/pdf";
        // The extension is copied, not looked up: jpg and jpeg give two different types.
        QTest::newRow("jpg") << "foto.jpg" << "application/jpg";
        QTest::newRow("jpeg in capitals") << "foto.JPEG" << "application/jpeg";
        QTest::newRow("png") << "logo.png" << "application/png";
    }

    void attachmentTypeFollowsTheExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(DocumentComplementRules::attachmentType(name), type);
    }

    void duplicateRowsTakeTheirFirstNames()
    {
        // A blank Sequencia does not displace the 7 from Numero, and Vencimento and Data each keep
        // a cell of their own.
        const Row named{{"Numero", "7"}, {"Sequencia", " "}, {"Valor", "617,25"}, {"Vencimento", "2024-06-01"},
                        {"Data", "2024-05-01"}};
        // The empty text and the dash are the cells for which this record holds nothing.
        QCOMPARE(DocumentComplementRules::duplicateCells(named),
                 (QStringList{"7", "617,25", "2024-06-01", "", "—", "2024-05-01"}));
    }
};

QTEST_GUILESS_MAIN(TestDocumentComplementRules)
#include "tst_document_complement_rules.moc"
