// The document record's rules without requests: starting values and the
// alias names, the merge of a re-read header, embedded lines, totals and the
// bodies a save and an action send.
#include "row_texts.h"

#include "fake_backend.h"
#include "services/documents/document_record.h"
#include "services/client/reply_document.h"

#include <QTest>
#include <limits>

// Checks the document record as plain functions over Row values, with no window or event loop.
// Most cases build a record with startRecord under a fixed date, 2024-03-05, pass it through one
// step such as applyServerValues, recalculateTotals or saveBody, and compare the resulting texts
// key by key. The _data slots hold the cases and the slot of the same name runs once per case.
// Each test makes its own record and lines, so no state passes between them and their order is
// free. Row and RowList are declared as metatypes because QTest stores its table columns as such
// types.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(RowList)

using namespace DocumentRecord;

class TestDocumentRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startValues_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Both names are filled and differ, so the case proves the order: Tipo_Documento is read
        // first and its FS beats the FT under Tipo itself.
        QTest::newRow("alias before the key") << Row{{"Tipo", "FT"}, {"Tipo_Documento", "FS"}} << false << "Tipo"
                                              << "FS";
        // A value of blanks counts as missing, so the search goes on to DataVencimento, whose
        // trailing blank is trimmed from the result.
        QTest::newRow("blank alias passes to the next")
            << Row{{"Vencimento", " "}, {"DataVencimento", "2024-05-01 "}} << false << "Data_Vencimento"
            << "2024-05-01";
        QTest::newRow("number from Numero") << Row{{"Numero", "FT 2024/7"}} << false << "Documento"
                                            << "FT 2024/7";
        QTest::newRow("name from Cliente") << Row{{"Cliente", "Padaria"}} << false << "Nome"
                                           << "Padaria";
        // The amount is taken over as text. Reading and formatting it again would give "12,50" and
        // fail here.
        QTest::newRow("total from Valor as written") << Row{{"Valor", "12.5"}} << false << "Total"
                                                     << "12.5";
        // The date is the third argument of startRecord, not the clock, so the expected text stays
        // the same on any day.
        QTest::newRow("new document dated today") << Row{} << true << "Data" << "2024-03-05";
        QTest::newRow("existing document undated") << Row{} << false << "Data" << "";
        QTest::newRow("new document opens") << Row{} << true << "Estado" << "Aberto";
        QTest::newRow("currency defaults to EUR") << Row{} << false << "Moeda" << "EUR";
        // Unlike Data, the payment date is filled with today even when the document is not new,
        // because a blank here would otherwise stay blank.
        QTest::newRow("payment dated today") << Row{{"Pagamento_Data", ""}} << false << "Pagamento_Data"
                                             << "2024-03-05";
        QTest::newRow("instalments") << Row{} << false << "Duplicata_Espacamento" << "15";
        QTest::newRow("other keys empty") << Row{{"Chave", " "}} << false << "Chave" << "";
    }

    void startValues()
    {
        QFETCH(Row, row);
        QFETCH(bool, isNew);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(startRecord(row, isNew, "2024-03-05").value(key), value);
    }

    void recordHasEveryKeyInOrder()
    {
        const Row record = startRecord({}, false, "2024-03-05");
        // The count is fixed on purpose. A new header key changes this 107 and the same number in
        // saveBodyNumbersLinesFromOne, and a key put first or last also changes the two checks
        // below.
        QCOMPARE(record.size(), 107);
        QCOMPARE(record.keys(), headerKeys());
        QCOMPARE(headerKeys().first(), "Documento");
        QCOMPARE(headerKeys().last(), "Pagamento_Numero_Deposito");
    }

    // Merging a re-read header: each case starts from a record with typed
    // notes and dates and compares the keys named.
    void merge_data()
    {
        QTest::addColumn<Row>("header");
        QTest::addColumn<RowList>("serverLines");
        QTest::addColumn<Row>("expected");
        const RowList none;
        QTest::newRow("aliases read") << Row{{"Tipo_Documento", "FR"}, {"Data_Documento", "2024-04-01"},
                                             {"Referencia_Externa", "PO-9"}, {"Numero", " 17 "}}
                                      << none
                                      << Row{{"Tipo", "FR"}, {"Data", "2024-04-01"}, {"Referencia", "PO-9"},
                                             {"Documento", "17"}};
        // The record already holds a note and a name. An empty or blank server value must leave
        // them alone, or a re-read would wipe what the user typed.
        QTest::newRow("blank never clears") << Row{{"Observacoes", ""}, {"Nome", "  "}} << none
                                            << Row{{"Observacoes", "Entregar de manhã"}, {"Nome", "Padaria Central"}};
        // The record starts with Data and Duplicata_Inicio both at 2024-05-01. Because the start
        // still equals the old date, it moves along to 2024-06-01.
        QTest::newRow("instalments follow the date")
            << Row{{"Data", "2024-06-01"}} << none << Row{{"Duplicata_Inicio", "2024-06-01"}};
        // A start sent by the server wins over following the date, so the result is July and not
        // June.
        QTest::newRow("instalments given by the server stay")
            << Row{{"Data", "2024-06-01"}, {"Duplicata_Inicio", "2024-07-01"}} << none
            << Row{{"Duplicata_Inicio", "2024-07-01"}};
        // Two equal lines make the sums easy to check: 12,30 twice is 24,60, net 10,00 twice is
        // 20,00 and tax 2,30 twice is 4,60.
        const RowList lines{Row{{"Numero_Linha_Documento", "4"}, {"Total_Linha", "12,30"}, {"Valor_Total", "10,00"},
                                {"Valor_Impostos", "2,30"}},
                            Row{{"Numero_Linha_Documento", "5"}, {"Total_Linha", "12,30"}, {"Valor_Total", "10,00"},
                                {"Valor_Impostos", "2,30"}}};
        // Shared base of the next cases: the server sends its amounts, but as zeros. The copies
        // below add one flag each, so a different result comes from that flag alone.
        const Row zero{{"Valor_Debito", "0"}, {"Valor_Credito", "0"}, {"Valor_Impostos", "0"}, {"Valor_Total", "0"}};
        QTest::newRow("zero server totals give way to the lines")
            << zero << lines
            << Row{{"Total", "24,60"}, {"Sub_Total", "20,00"}, {"Credito_Total", "0,00"}, {"IVA_Total", "4,60"},
                   {"Duplicata_Valor", "24,60"}};
        // With Debito at "0" the net sum of 20,00 moves from Sub_Total to Credito_Total, while
        // Total stays at 24,60.
        Row credit = zero;
        credit.insert("Debito", "0");
        QTest::newRow("credit document") << credit << lines
                                         << Row{{"Sub_Total", "0,00"}, {"Credito_Total", "20,00"}, {"Total", "24,60"}};
        // On a closed document the server's zeros stand although the lines add up to 24,60. They
        // also stay as sent, "0" and not "0,00".
        Row closed = zero;
        closed.insert("Fechado", "True");
        QTest::newRow("closed keeps zero totals")
            << closed << lines << Row{{"Total", "0"}, {"Sub_Total", "0"}, {"Estado", "Fechado"}};
        // One flag rule for the state and the totals: "Sim" is closed too.
        closed.insert("Fechado", " Sim ");
        QTest::newRow("closed as Sim keeps zero totals")
            << closed << lines << Row{{"Total", "0"}, {"Sub_Total", "0"}, {"Estado", "Fechado"}};
        // The point is grouping and the comma is the decimal sign. Total keeps the server's text,
        // while Duplicata_Valor is written afresh from the value and so loses the point.
        QTest::newRow("grouped server amounts read whole")
            << Row{{"Valor_Total", "1.234,50"}} << none << Row{{"Total", "1.234,50"}, {"Duplicata_Valor", "1234,50"}};
        QTest::newRow("blank number passed over") << Row{{"Documento", "  "}, {"Numero", "18"}} << none
                                                  << Row{{"Documento", "18"}};
        // Three sources disagree about the state. The flags beat the Estado text, and Anulado
        // beats Fechado.
        QTest::newRow("cancelled wins over closed") << Row{{"Anulado", "1"}, {"Fechado", "1"}, {"Estado", "Aberto"}}
                                                    << none << Row{{"Estado", "Anulado"}};
    }

    void merge()
    {
        QFETCH(Row, header);
        QFETCH(RowList, serverLines);
        QFETCH(Row, expected);
        Row record = startRecord(Row{{"Documento", "17"}, {"Nome", "Padaria Central"}, {"Data", "2024-05-01"},
                                     {"Observacoes", "Entregar de manhã"}},
                                 false, "2024-03-05");
        // Set to the same day as Data so that the start counts as not moved by hand. The case
        // where the instalments follow the date depends on this equality.
        record.insert("Duplicata_Inicio", "2024-05-01");
        RowList lines;
        applyServerValues(record, lines, header, serverLines, false);
        // Compares just the keys a case names, so a case says nothing about other keys the merge
        // may have changed.
        for (const auto &[key, value] : expected)
            QCOMPARE(record.value(key), value);
        QCOMPARE(lines.size(), serverLines.size());
    }

    // The counterpart of the case that follows the date: the start, 2024-05-20, differs from the
    // old Data, 2024-05-01, so the new date must not overwrite it.
    void instalmentStartMovedByHandStaysAfterMerge()
    {
        Row record = startRecord(Row{{"Data", "2024-05-01"}}, false, "2024-03-05");
        record.insert("Duplicata_Inicio", "2024-05-20");
        RowList lines;
        applyServerValues(record, lines, Row{{"Data", "2024-06-01"}}, {}, false);
        QCOMPARE(record.value(u"Duplicata_Inicio"), "2024-05-20");
    }

    void serverLinesNormalised()
    {
        Row record = startRecord({}, false, "2024-03-05");
        RowList lines;
        // The input uses the server's names. Iva and IVA differ only in case but mean different
        // things: Iva holds the rate and ends up in Taxa_IVA, while IVA takes the code from
        // Codigo_Iva_Empresa.
        applyServerValues(record, lines, Row{},
                          {Row{{"Numero_Linha", "3"}, {"Tipo_Linha", "P"}, {"Desconto1", "5"},
                               {"Codigo_Iva_Empresa", "NOR"}, {"Iva", "23"}, {"Informacao_Adicional", "x"}}},
                          false);
        QCOMPARE(lines.size(), 1);
        // A normalised line has the full key list in a fixed order whatever the server sent, so a
        // value that was not sent reads as an empty text.
        QCOMPARE(lines.first().keys(), serverLineKeys());
        QCOMPARE(lines.first().value(u"Linha"), "3");
        QCOMPARE(lines.first().value(u"Tipo"), "P");
        QCOMPARE(lines.first().value(u"Desconto"), "5");
        QCOMPARE(lines.first().value(u"IVA"), "NOR");
        QCOMPARE(lines.first().value(u"Taxa_IVA"), "23");
        QCOMPARE(lines.first().value(u"Observacoes"), "x");
        // Numero_Linha fills Linha alone. Numero_Linha_Documento was not sent and must not be
        // guessed from it.
        QCOMPARE(lines.first().value(u"Numero_Linha_Documento"), "");
    }

    // A reply's rows share their names; a row of another shape after them
    // must not be read by the places found for the first.
    void serverLinesOfTwoShapes()
    {
        // The third row has other names in another order. Read by the first row's places, OVOS
        // would become its line number. The fourth row returns to the first shape and must be read
        // correctly again.
        const std::optional<ReplyDocument> reply = ReplyDocument::parse(FakeBackend::rows({
            Row{{"Numero_Linha", "1"}, {"Referencia", "PAO"}, {"Iva", "6"}},
            Row{{"Numero_Linha", "2"}, {"Referencia", "LEITE"}, {"Iva", "23"}},
            Row{{"Referencia", "OVOS"}, {"Linha", "7"}, {"Taxa_IVA", "13"}},
            Row{{"Numero_Linha", "4"}, {"Referencia", "SAL"}, {"Iva", "6"}},
        }));
        // parse returns an optional, so it is checked before the rows are taken out of it.
        QVERIFY(reply);
        const RowList lines = normaliseServerLines(reply->rows(u"Empresa"));
        QCOMPARE(lines.size(), 4);
        const QStringList numbers{"1", "2", "7", "4"};
        const QStringList products{"PAO", "LEITE", "OVOS", "SAL"};
        const QStringList rates{"6", "23", "13", "6"};
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].keys(), serverLineKeys());
            QCOMPARE(lines[i].value(u"Linha"), numbers[i]);
            QCOMPARE(lines[i].value(u"Referencia"), products[i]);
            QCOMPARE(lines[i].value(u"Taxa_IVA"), rates[i]);
        }
    }

    void embeddedLines_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("numbered from 2") << Row{{"Referencia_2", "A"}, {"Quantidade.2", "3"}, {"Preco_0", "9"}}
                                         << QStringList{"Linha=2|Referencia=A|Quantidade=3"};
        // The suffixes are ordered as numbers. Sorted as text, 10 would come before 9.
        QTest::newRow("in number order") << Row{{"Referencia_10", "B"}, {"Referencia_9", "A"}}
                                         << QStringList{"Linha=9|Referencia=A", "Linha=10|Referencia=B"};
        // The suffix groups the values, but a filled Linha_1 gives the line its number: 7 instead
        // of 1.
        QTest::newRow("own line number kept") << Row{{"Referencia_1", "A"}, {"Linha_1", "7"}}
                                              << QStringList{"Linha=7|Referencia=A"};
        QTest::newRow("Total_Linhas is no line key") << Row{{"Total_Linhas", "3"}} << QStringList{};
        // Without suffixes the plain keys form a single line numbered 1. Values are trimmed and
        // the empty Preco is left out.
        QTest::newRow("plain keys make one line") << Row{{"Referencia", " A1 "}, {"Descricao", "Pão"}, {"Preco", ""}}
                                                  << QStringList{"Linha=1|Referencia=A1|Descricao=Pão"};
        QTest::newRow("no line keys") << Row{{"Nome", "X"}} << QStringList{};
    }

    void embeddedLines()
    {
        QFETCH(Row, row);
        QFETCH(QStringList, lines);
        QCOMPARE(TestSupport::rowTexts(extractLines(row)), lines);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("spaces and comma") << "1 234,5" << 1234.5;
        // With both signs present, the point groups and the comma is the decimal sign. A point
        // alone, as in the next case, is the decimal sign.
        QTest::newRow("grouped with points") << "1.234,50" << 1234.5;
        QTest::newRow("point decimal") << "12.5" << 12.5;
        // Unreadable text gives 0 and no error, so a caller cannot tell it from a real zero by the
        // result.
        QTest::newRow("not a number") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }

    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // QCOMPARE on doubles allows a tiny relative difference. Against 0.0 that margin is nil,
        // so those cases need an exact zero.
        QCOMPARE(number(text), value);
    }

    void wholeCentsOfAmounts()
    {
        QCOMPARE(wholeCents(1234.5), 123450);
        QCOMPARE(wholeCents(-3), -300);
        // Half a cent rounds up to a whole one. The two cases below return 0 because converting
        // NaN or infinity to an integer is undefined in C++.
        QCOMPARE(wholeCents(0.005), 1);
        QCOMPARE(wholeCents(std::numeric_limits<double>::quiet_NaN()), 0);
        QCOMPARE(wholeCents(std::numeric_limits<double>::infinity()), 0);
    }

    void lineTotals()
    {
        Row record = startRecord({}, true, "2024-03-05");
        // First line: 2 × 10 is 20, less 10 % is 18,00, tax of 23 % is 4,14, total 22,14. In the
        // second, the price "abc" reads as 0, so the line adds nothing whatever its quantity.
        RowList lines{Row{{"Quantidade", "2"}, {"Preco", "10"}, {"Desconto", "10"}, {"Taxa_IVA", "23"}},
                      Row{{"Quantidade", "1,5"}, {"Preco", "abc"}, {"IVA", "6"}}};
        // Writes in two places: Total_Linha into each line, and the sums into the record.
        recalculateTotals(record, lines);
        QCOMPARE(lines[0].value(u"Total_Linha"), "22,14");
        QCOMPARE(lines[1].value(u"Total_Linha"), "0,00");
        QCOMPARE(record.value(u"Sub_Total"), "18,00");
        QCOMPARE(record.value(u"IVA_Total"), "4,14");
        QCOMPARE(record.value(u"Total"), "22,14");
    }

    void saveBodyNumbersLinesFromOne()
    {
        Row record = startRecord(Row{{"Documento", " 17 "}, {"DescontoGeral1", "2,5"}, {"Peso_Bruto", "1,25"}}, false,
                                 "2024-03-05");
        // The line numbers are out of order and one is missing. The suffix in the body comes from
        // the position in the list, while Linha_1 still carries the line's own number, 9.
        const RowList lines{Row{{"Linha", "9"}, {"Referencia", "A"}}, Row{{"Linha", "4"}, {"Referencia", "B"}},
                            Row{{"Referencia", "C"}}};
        const Row body = saveBody(record, lines);
        QCOMPARE(body.value(u"Documento"), "17");
        QCOMPARE(body.value(u"Total_Linhas"), "3");
        QCOMPARE(body.value(u"Referencia_1"), "A");
        QCOMPARE(body.value(u"Linha_1"), "9");
        QCOMPARE(body.value(u"Referencia_3"), "C");
        QVERIFY(!body.contains(u"Referencia_4"));
        // The discount goes out twice: with a point under Desconto_Geral1 and as typed, with its
        // comma, under DescontoGeral1. The weight has one name and goes out with a point.
        QCOMPARE(body.value(u"Desconto_Geral1"), "2.5");
        QCOMPARE(body.value(u"DescontoGeral1"), "2,5");
        QCOMPARE(body.value(u"Peso_Bruto"), "1.25");
        // The header keys lead the body in their own order, ahead of the numbered line keys and
        // the added names.
        QCOMPARE(body.keys().mid(0, 107), headerKeys());
    }

    void actionBodyCarriesReason()
    {
        Row record = startRecord(Row{{"Numero", "17"}, {"Motivo", "antigo"}}, false, "2024-03-05");
        const QString reason = "Erro de preço";
        // A reason passed by pointer replaces the old Motivo of the record. The next call leaves
        // the argument out, which its default allows.
        QCOMPARE(actionBody(record, " 17 ", &reason).value(u"Motivo"), reason);
        QCOMPARE(actionBody(record, " 17 ").value(u"Documento"), "17");
    }

    void mergeHeaderKeepsListedName()
    {
        const Row row{{"Documento", "17"}, {"Cliente", "Padaria Central"}};
        QCOMPARE(mergeHeader(row, Row{{"Nome", ""}, {"Total", "5"}}).value(u"Nome"), "Padaria Central");
        // The listed name survives a blank Nome, but not a header that brings Nome_Cliente: Nome
        // then reads empty and does not fall back to Cliente.
        QCOMPARE(mergeHeader(row, Row{{"Nome_Cliente", "Outra"}}).value(u"Nome"), QString());
        QCOMPARE(mergeHeader(row, Row{{"Total", "5"}}).value(u"Total"), "5");
    }
};

QTEST_GUILESS_MAIN(TestDocumentRecord)
#include "tst_document_record.moc"
