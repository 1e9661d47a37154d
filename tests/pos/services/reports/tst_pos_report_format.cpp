// The sales reports: which reply elements become rows, the words shown for
// document and payment codes, and the printed paper at both printer widths.
#include "pos/services/reports/pos_report_format.h"
#include "support/xml_parse_exception.h"
#include "task_runner.h"
#include "texts/bv_translations.h"
#include "texts/pos_text.h"
#include "texts/pos_translation_assets.h"

#include <QTest>

// Needed for the Row columns below. With Row declared, Qt also accepts QList<Row> as a column type
// without a declaration of its own.
Q_DECLARE_METATYPE(Row)

namespace {

PosText _pt()
{
    return PosText::fromCode(QStringLiteral("pt"));
}

} // namespace

class TestPosReportFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this once before the first test and skips the tests if it fails. Both loads are
    // waited for here, so the word and paper tests find their texts ready when they call _pt().
    void initTestCase()
    {
        QVERIFY(TestSupport::run(PosTranslationAssets::load()).ok());
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
    }

    void readsTheRowShapes_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QList<Row>>("rows");
        // The shapes are not mixed: once there is an Empresa element, the Table rows of the same
        // reply are left out.
        QTest::newRow("Empresa wins over Table")
            << "<r><Empresa><Tipo_Documento>FS</Tipo_Documento><Total>10,00</Total></Empresa>"
               "<Table><Tipo_Documento>FT</Tipo_Documento><Total>5,00</Total></Table></r>"
            << QList<Row>{{{"Tipo_Documento", "FS"}, {"Total", "10,00"}}};
        // The expected rows show several rules at once: "a:Categoria" becomes Categoria, its value
        // is trimmed, the second Total replaces the first, and the empty Table gives no row at
        // all.
        QTest::newRow("Table rows, prefix dropped from keys, last repeat wins")
            << "<r><Table><a:Categoria> Bebidas </a:Categoria><Total>1</Total><Total>2</Total></Table>"
               "<Table/><Table><Categoria>Pastelaria</Categoria></Table></r>"
            << QList<Row>{{{"Categoria", "Bebidas"}, {"Total", "2"}}, {{"Categoria", "Pastelaria"}}};
        QTest::newRow("children of Message")
            << "<Message><Linha><Total>3</Total></Linha><Linha><Total>4</Total></Linha></Message>"
            << QList<Row>{{{"Total", "3"}}, {{"Total", "4"}}};
        // Outside the named shapes an element counts as a row only if it passes both tests. Linha
        // does; Only has a total but a single leaf, and Pair has two leaves but no total.
        QTest::newRow("generic rows need two leaves and a total")
            << "<s:Envelope xmlns:s=\"urn:x\"><s:Body><Linha><Grupo>Cafe</Grupo>"
               "<Valor_Total>7,10</Valor_Total></Linha><Only><Valor_Total>1</Valor_Total></Only>"
               "<Pair><Nome>x</Nome><Codigo>y</Codigo></Pair></s:Body></s:Envelope>"
            << QList<Row>{{{"Grupo", "Cafe"}, {"Valor_Total", "7,10"}}};
        // The outer Linha gives a row as well: its child Message becomes a key whose value is the
        // text found inside it, "1". The inner Linha follows, and then the second outer one.
        QTest::newRow("children of nested Message elements, in document order")
            << "<r><Message><Linha><Message><Linha><Total>1</Total></Linha></Message></Linha>"
               "<Linha><Total>2</Total></Linha></Message></r>"
            << QList<Row>{{{"Message", "1"}}, {{"Total", "1"}}, {{"Total", "2"}}};
        // The content of Result is text after unescaping and is not parsed a second time, so the
        // Table written in it gives no rows.
        QTest::newRow("an escaped table stays text")
            << "<r><Result>&lt;Table&gt;&lt;Total&gt;1&lt;/Total&gt;&lt;/Table&gt;</Result></r>" << QList<Row>{};
        QTest::newRow("none of the shapes") << "<r><Nada>1</Nada></r>" << QList<Row>{};
    }

    void readsTheRowShapes()
    {
        QFETCH(QString, reply);
        QFETCH(QList<Row>, rows);
        QList<Row> read;
        // parseRows() wraps each row in a PosReportRow. The plain values are taken out to compare
        // them with the Row column.
        for (const PosReportRow &row : PosReportFormat::parseRows(reply))
            read.append(row.values);
        QCOMPARE(read, rows);
    }

    void malformedReplyFails()
    {
        // A malformed reply has to throw. An empty list would look the same as a report without
        // sales.
        QVERIFY_THROWS_EXCEPTION(XmlParseException, PosReportFormat::parseRows("<r><Table>"));
        // This text is well formed, but its 40 nested levels are more than the parser accepts.
        // Both cases must raise the same exception type, so a caller needs only one handler.
        const QString deep = QString("<a>").repeated(40) + QString("</a>").repeated(40);
        QVERIFY_THROWS_EXCEPTION(XmlParseException, PosReportFormat::parseRows(deep));
    }

    void valueByAlias()
    {
        // Keys match whatever their case. A blank value does not end the search: Descricao holds
        // only blanks, so the next alias is tried. Runs of blanks inside a value shrink to one.
        const Row row{{"TOTAL", "  12,50 "}, {"Descricao", "  "}, {"descrição", "Café   com leite"}};
        QCOMPARE(PosReportFormat::value(row, {"Total", "Valor_Total"}), "12,50");
        QCOMPARE(PosReportFormat::value(row, {"Descricao", "Descrição"}), "Café com leite");
        // A field that is not found gives an empty string and not an error.
        QCOMPARE(PosReportFormat::value(row, {"Categoria"}), "");
    }

    void documentWords_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        // This name contains "Fatura" too, so the combined form has to be tested before the plain
        // invoice.
        QTest::newRow("invoice-receipt before invoice") << "Fatura Recibo"
                                                        << "Fac/Rec";
        QTest::newRow("simplified") << "Fatura-Simplificada"
                                    << "Fatura S.";
        QTest::newRow("FS code") << " fs "
                                 << "Fatura S.";
        QTest::newRow("counter sale") << "VD"
                                      << "Venda ao balcão";
        QTest::newRow("credit note") << "Nota Crédito"
                                     << "N. Crédito";
        // The extra "de" keeps this from matching the credit note wording. Unmatched text is
        // passed through with only its blanks tidied: the two after "de" become one.
        QTest::newRow("Nota de Crédito matches nothing") << "Nota de  Crédito"
                                                         << "Nota de Crédito";
        QTest::newRow("invoice by name") << "Factura"
                                         << "Fatura";
        // Text without a letter or digit is still returned, trimmed, and not replaced by an empty
        // string.
        QTest::newRow("only punctuation") << " -- "
                                          << "--";
    }

    void documentWords()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(PosReportFormat::documentText(value, _pt()), shown);
    }

    // Both names and short codes are recognised, and they lead to the same word: MB and "Cartão de
    // Débito" read alike.
    void paymentWords_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("debit by name") << "Cartão de Débito"
                                       << "Cartão de débito";
        QTest::newRow("MB") << "MB"
                            << "Cartão de débito";
        QTest::newRow("Visa Electron") << "Visa Electron"
                                       << "Cartão de crédito";
        QTest::newRow("cash code") << "NU"
                                   << "Dinheiro";
        QTest::newRow("numerário") << "Numerário"
                                   << "Dinheiro";
        // An unknown payment keeps its own text, so a new kind of payment still appears on the
        // report.
        QTest::newRow("unknown stays") << "Transferência"
                                       << "Transferência";
    }

    void paymentWords()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(PosReportFormat::paymentText(value, _pt()), shown);
    }

    // Each report id has its own columns, and each is checked at both paper widths. The amount
    // ends at the right edge, and the text columns get the extra room at 48.
    void tableLines_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("width");
        QTest::addColumn<Row>("row");
        QTest::addColumn<QStringList>("lines");
        // The row holds both a code and a description; the printed word is the short "Fatura S.",
        // not the full description.
        const Row document{{"Tipo_Documento", "FS"}, {"Descricao_Tipo_Documento", "Fatura Simplificada"}, {"Total", "1.234,50"}};
        // The document name is one that documentText() does not know, so it is printed as it came
        // and is long enough to be cut.
        const Row payment{{"Descricao_Tipo_Documento", "Documento interno da loja"}, {"TP", "MB"}, {"Total", "12,50"}};
        const Row category{{"Descricao_Tipo_Documento", "Nota de Crédito"}, {"Categoria", "Pastelaria"}, {"Total", "-3,20"}};
        const Row product{{"Qtd", "12"}, {"Descricao_Produto", "Pastel de nata"}, {"Referencia", "PN01"}, {"Total", "14,40"}};
        QTest::newRow("1 at 42") << "1" << 42 << document
                                 << QStringList{"Tipo de documento                    Total",
                                                "Fatura S.                         1.234,50"};
        QTest::newRow("1 at 48") << "1" << 48 << document
                                 << QStringList{"Tipo de documento                          Total",
                                                "Fatura S.                               1.234,50"};
        // Long cells are cut without a mark. "Cartão de débito" has 16 characters, of which 13 fit
        // at 42 and 15 at 48.
        QTest::newRow("2 at 42") << "2" << 42 << payment
                                 << QStringList{"Tipo de documento  Pagamento         Total",
                                                "Documento interno  Cartão de déb     12,50"};
        QTest::newRow("2 at 48") << "2" << 48 << payment
                                 << QStringList{"Tipo de documento     Pagamento            Total",
                                                "Documento interno da  Cartão de débit      12,50"};
        // "Nota de Crédito" has 15 characters and loses its last one at 42, where 14 fit; at 48 it
        // is whole. Accented letters count as one place, so widths are in characters and not in
        // bytes.
        QTest::newRow("3 at 42") << "3" << 42 << category
                                 << QStringList{"Documento      Categoria             Total",
                                                "Nota de Crédit Pastelaria            -3,20"};
        QTest::newRow("3 at 48") << "3" << 48 << category
                                 << QStringList{"Documento        Categoria                 Total",
                                                "Nota de Crédito  Pastelaria                -3,20"};
        // Description and reference share one column, joined by a blank.
        QTest::newRow("4 at 42") << "4" << 42 << product
                                 << QStringList{"Qtd. Descrição/Referência            Total",
                                                "12   Pastel de nata PN01             14,40"};
        QTest::newRow("4 at 48") << "4" << 48 << product
                                 << QStringList{"Qtd.  Descrição/Referência                 Total",
                                                "12    Pastel de nata PN01                  14,40"};
        // An id without a layout of its own falls back to the first report's columns, so something
        // is printed in any case.
        QTest::newRow("unknown id is 1") << "9" << 42 << document
                                         << QStringList{"Tipo de documento                    Total",
                                                        "Fatura S.                         1.234,50"};
    }

    void tableLines()
    {
        QFETCH(QString, id);
        QFETCH(int, width);
        QFETCH(Row, row);
        QFETCH(QStringList, lines);
        QCOMPARE(PosReportFormat::tablePrintLines(id, {PosReportRow{row}}, width, _pt()), lines);
    }

    // The tax number under the company: the server's, else a company code
    // that is one; a code such as "1" prints no tax number at all.
    void companyTaxNumber_data()
    {
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("taxId");
        QTest::newRow("the server's") << "509876544" << "1" << "509876544";
        // Blanks and the country prefix are removed, so the number can be printed after "NIF : "
        // without them.
        QTest::newRow("the server's, with its country") << " PT509876544 " << "1" << "509876544";
        QTest::newRow("a code that is a tax number") << "" << "PT123456789" << "123456789";
        QTest::newRow("a code that is none") << "" << "1" << "";
        QTest::newRow("neither") << "" << "" << "";
    }

    void companyTaxNumber()
    {
        QFETCH(QString, vat);
        QFETCH(QString, code);
        QFETCH(QString, taxId);
        QCOMPARE(PosReportFormat::companyTaxId(vat, code), taxId);
        // The last member is the server's tax number. wholePaper() leaves it out, so there the
        // company code has to supply the number.
        const PosReportFormat::PrintHeader header{"Padaria Central", code, QDateTime(QDate(2026, 3, 5), QTime(9, 7, 2)),
                                                  vat};
        const QStringList paper = PosReportFormat::printLines({"1", "Resumo por documento"}, {}, header, 42, _pt());
        // Index 4 follows the title, an empty line, the company name and a rule. Without a tax
        // number its line is left out altogether, and "POS" moves up into its place.
        QCOMPARE(paper.at(4).trimmed(), taxId.isEmpty() ? QStringLiteral("POS") : QStringLiteral("NIF : ") + taxId);
        // The same omission seen in the length: with no report rows the paper has 10 lines, or 9
        // without the tax number.
        QCOMPARE(paper.size(), taxId.isEmpty() ? 9 : 10);
    }

    // The whole paper: centred header, a company code without its "PT",
    // a name longer than the paper printed whole, rules of the paper's width.
    void wholePaper()
    {
        const PosReportDefinition report{"2", "Resumo por pagamento"};
        const PosReportFormat::PrintHeader header{"Café Central, Lda", "PT123456789",
                                                  QDateTime(QDate(2026, 3, 5), QTime(9, 7, 2))};
        // Written out separately from the code under test, with the same 42 that is passed to
        // printLines().
        const QString rule(42, u'-');
        // Centred lines get half of the free width in front, rounded down, and no blanks behind:
        // the 20 characters of the title leave 22, so 11 go in front, and the 17 of the company
        // name leave 25, so 12 do.
        const QStringList expected{
            "           Resumo por pagamento",
            "",
            "            Café Central, Lda",
            rule,
            "             NIF : 123456789",
            "                   POS",
            "           2026-03-05 09:07:02",
            rule,
            "Tipo de documento  Pagamento         Total",
            "Fatura S.          Dinheiro           8,00",
            rule,
        };
        // The raw code FS and the word Numerário must come out as "Fatura S." and "Dinheiro",
        // which shows that the table uses the same wording as documentText() and paymentText().
        const Row row{{"Descricao_Tipo_Documento", "FS"}, {"Descricao_Pagamento", "Numerário"}, {"Total", "8,00"}};
        QCOMPARE(PosReportFormat::printLines(report, {PosReportRow{row}}, header, 42, _pt()), expected);

        const PosReportFormat::PrintHeader longName{"Sociedade de Pastelaria e Cafetaria do Bairro Alto", "501964843",
                                                    header.printedAt};
        const QStringList empty = PosReportFormat::printLines(report, {}, longName, 42, _pt());
        // The name has 50 characters on paper 42 wide. It is neither cut nor split: the tax number
        // is still at index 4, so the name took up one entry.
        QCOMPARE(empty.at(2), "Sociedade de Pastelaria e Cafetaria do Bairro Alto");
        QCOMPARE(empty.at(4), "             NIF : 501964843");
        // Without rows this message stands at index 8, where the column headings are on the paper
        // above; an empty table gets no headings.
        QCOMPARE(empty.at(8), "Sem resultados.");
        QCOMPARE(empty.size(), 10);
    }
};

QTEST_GUILESS_MAIN(TestPosReportFormat)
#include "tst_pos_report_format.moc"
