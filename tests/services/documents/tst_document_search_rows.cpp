// The document search results' rows: status, identity and entity texts, and
// the grid's local filter, sort and paging over the rows held.
#include "services/documents/document_search_rows.h"

#include <QTest>

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(RowList)
Q_DECLARE_METATYPE(DocumentSearchSort)

namespace {

// The owner's cells: the description and the value as sent.
QString _ownerCell(const QString &label, const Row &row)
{
    if (label == u"Descrição")
        return row.value(u"Descricao");
    if (label == u"Valor Doc.")
        return row.value(u"Valor_Total");
    return {};
}

Row _doc(const QString &number, const QString &description, const QString &value, const QString &name = "Padaria")
{
    return Row{{"Tipo_Documento", "FT"},
               {"Numero_Documento", number},
               {"Descricao", description},
               {"Valor_Total", value},
               {"Nome", name}};
}

} // namespace

class TestDocumentSearchRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("entity");
        QTest::newRow("cancelled beats closed, blanks and case") << Row{{"Anulado", "Sim "},
                                                                        {"Fechado", "1"},
                                                                        {"Tipo_Documento", " FT"},
                                                                        {"Serie", ""},
                                                                        {"Numero_Visivel", "FT 2026/7"},
                                                                        {"Numero_Documento", "7"},
                                                                        {"Nome_Entidade", " "},
                                                                        {"Nome", " Café Avenida "}}
                                                                 << "Documento anulado"
                                                                 << "FT FT 2026/7"
                                                                 << "Café Avenida";
        QTest::newRow("internal") << Row{{"Interno", "TRUE"},
                                         {"Fechado", "1"},
                                         {"Numero_Documento", "12"},
                                         {"Cliente", "C9"}}
                                  << "Documento interno/sistema"
                                  << "12"
                                  << "C9";
        QTest::newRow("closed") << Row{{"Fechado", "1"}, {"Anulado", "0"},        {"Tipo_Documento", "NC"},
                                       {"Serie", "A"},   {"Numero_Visivel", " "}, {"Numero_Documento", "3"}}
                                << "Documento fechado"
                                << "NC A 3"
                                << "";
        QTest::newRow("open: unknown flag texts are unset")
            << Row{{"Fechado", "yes"}, {"Anulado", "2"}} << "Documento aberto"
            << ""
            << "";
    }

    void texts()
    {
        QFETCH(Row, row);
        QFETCH(QString, status);
        QFETCH(QString, identity);
        QFETCH(QString, entity);
        QCOMPARE(documentSearchStatus(row), status);
        QCOMPARE(documentSearchIdentity(row), identity);
        QCOMPARE(documentSearchEntity(row), entity);
    }

    // Kept rows by their number, in the order shown.
    void filterAndSort_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<DocumentSearchSort>("sort");
        QTest::addColumn<QStringList>("shown");
        const RowList values{_doc("1", "Pão", "10,5"), _doc("2", "Leite", "9"), _doc("3", "Bolo", "abc"),
                             _doc("4", "Café", "9,0")};
        QTest::newRow("server order") << values << "" << DocumentSearchSort{} << QStringList{"1", "2", "3", "4"};
        QTest::newRow("value ascending, non-number as 0, ties in server order")
            << values << "" << DocumentSearchSort{"Valor Doc.", true} << QStringList{"3", "2", "4", "1"};
        QTest::newRow("value descending, ties still in server order")
            << values << "" << DocumentSearchSort{"Valor Doc.", false} << QStringList{"1", "2", "4", "3"};
        QTest::newRow("description as text, any case")
            << RowList{_doc("1", "pão", "1"), _doc("2", "Bolo", "1"), _doc("3", "café", "1")} << ""
            << DocumentSearchSort{"Descrição", true} << QStringList{"2", "3", "1"};
        QTest::newRow("document by visible number, else number")
            << RowList{Row{{"Numero_Visivel", "12"}, {"Numero_Documento", "1"}}, Row{{"Numero_Documento", "5"}},
                       Row{{"Numero_Visivel", "3,5"}, {"Numero_Documento", "30"}}}
            << "" << DocumentSearchSort{"Documento", true} << QStringList{"30", "5", "1"};
        QTest::newRow("filter any column, any case")
            << RowList{_doc("1", "Pão", "1", "Talho Silva"), _doc("2", "Leite", "1", "Café"),
                       _doc("3", "SILVA", "1", "x")}
            << "silva" << DocumentSearchSort{} << QStringList{"1", "3"};
        QTest::newRow("filter on identity") << values << "ft 4" << DocumentSearchSort{} << QStringList{"4"};
        QTest::newRow("filter then sort")
            << values << "O" << DocumentSearchSort{"Valor Doc.", false} << QStringList{"1", "3"};
        QTest::newRow("nothing kept") << values << "zzz" << DocumentSearchSort{"Valor Doc.", true} << QStringList{};
    }

    void filterAndSort()
    {
        QFETCH(RowList, rows);
        QFETCH(QString, filter);
        QFETCH(DocumentSearchSort, sort);
        QFETCH(QStringList, shown);
        QStringList numbers;
        for (const qsizetype at : documentSearchKept(rows, filter, sort, _ownerCell))
            numbers << rows[at].value(u"Numero_Documento");
        QCOMPARE(numbers, shown);
    }

    void paging_data()
    {
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<int>>("expected"); // count, shown, first, end
        QTest::newRow("first of three") << 25 << 10 << 0 << QList<int>{3, 0, 0, 10};
        QTest::newRow("last, partial") << 25 << 10 << 2 << QList<int>{3, 2, 20, 25};
        QTest::newRow("page past the end bounded") << 25 << 10 << 7 << QList<int>{3, 2, 20, 25};
        QTest::newRow("negative page bounded") << 25 << 10 << -1 << QList<int>{3, 0, 0, 10};
        QTest::newRow("all on one page") << 25 << 0 << 3 << QList<int>{1, 0, 0, 25};
        QTest::newRow("no rows") << 0 << 10 << 0 << QList<int>{1, 0, 0, 0};
        QTest::newRow("exact pages") << 20 << 10 << 1 << QList<int>{2, 1, 10, 20};
    }

    void paging()
    {
        QFETCH(int, kept);
        QFETCH(int, pageSize);
        QFETCH(int, page);
        QFETCH(QList<int>, expected);
        const DocumentSearchPage shown = documentSearchPage(kept, pageSize, page);
        QCOMPARE((QList<int>{shown.count, shown.shown, int(shown.first), int(shown.end)}), expected);
    }
};

QTEST_GUILESS_MAIN(TestDocumentSearchRows)
#include "tst_document_search_rows.moc"
