// Cell texts by the modules' rules, the sorted list, the details dialog and
// the code-and-description lists of the workspace.
#include "workspace_fixture.h"

#include "texts/bv_number_format.h"
#include "texts/pos_locale_controller.h"

using namespace WorkspaceTest;
using Pairs = QList<std::pair<QString, QString>>;

// Checks how rows from the server become the texts of the workspace: code-and-description lists,
// table cells, the sorted list and the details dialog. The list and details functions are static
// and take plain rows, while tableValue and the sort work on a live controller, because they
// depend on the module entered and on its loaded rows or categories. The fixture builds a
// workspace before each test and each data row and takes it down afterwards. The metatypes let
// rows and lookup entries travel through the data tables.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<LookupEntry>)

class TestWorkspaceCells : public Fixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    // Qt Test calls init and cleanup around each data row too, so a module entered or a sort
    // chosen in one row doesn't reach the next.
    void init() { setUpWorkspace(); }
    void cleanup() { tearDownWorkspace(); }

    void lookupRows()
    {
        // The code is the first key that isn't blank, trimmed: the first row skips Entidade and
        // gives "C1", with a stand-by text because it has no description. The second has no code
        // under either key and is dropped, name and all. The third has a blank Nome and falls back
        // to Descricao, "Dois".
        const RowList rows{Row{{"Entidade", "  "}, {"Codigo", " C1 "}, {"Nome", ""}},
                           Row{{"Entidade", " "}, {"Codigo", " "}, {"Nome", "Sem código"}},
                           Row{{"Codigo", "C2"}, {"Nome", " "}, {"Descricao", "Dois"}}};
        const auto values = WorkspaceCells::lookupRows(rows, {"Entidade", "Codigo"}, {"Nome", "Descricao"});
        QCOMPARE(values, (QList<LookupEntry>{{"C1", "Sem descrição"}, {"C2", "Dois"}}));
    }

    void lookupWithCurrent_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QList<LookupEntry>>("expected");
        // The current code is trimmed before it is added at the end, but keeps its own case: " b2
        // " becomes "b2".
        QTest::newRow("missing current added") << " b2 " << QList<LookupEntry>{{"A1", "x"}, {"b2", "Sem descrição"}};
        QTest::newRow("present ignoring case") << "a1" << QList<LookupEntry>{{"A1", "x"}};
        QTest::newRow("no current") << "  " << QList<LookupEntry>{{"A1", "x"}};
    }

    void lookupWithCurrent()
    {
        QFETCH(QString, current);
        QFETCH(QList<LookupEntry>, expected);
        // Besides the current value, the list itself is tidied: "a1" repeats "A1" in another case,
        // so the first one stays, and the entry with a blank code goes. That leaves just A1 in the
        // three data rows before any current code is added.
        const QList<LookupEntry> values{{"A1", "x"}, {"a1", "y"}, {" ", "z"}};
        QCOMPARE(WorkspaceCells::lookupWithCurrent(values, current), expected);
    }

    // Title, keys and numeric describe the column, module says whose rules apply, and expected is
    // the cell text. The same kind of value appears under several modules to show that a rule
    // belongs to one of them and not to the column.
    void tableValue_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QString>("expected");
        const QStringList active{"Activo", "Ativo"};
        // The flag is read without regard to case: "TRUE" gives "Sim", as does " Sim " with spaces
        // further down.
        QTest::newRow("catalog active TRUE") << 5 << Row{{"Activo", "TRUE"}} << "Ativo" << active << false << "Sim";
        QTest::newRow("catalog active 0") << 5 << Row{{"Activo", "0"}} << "Ativo" << active << false << "Não";
        // A blank or missing flag shows "Não", whatever the editors tick.
        QTest::newRow("catalog active missing") << 5 << Row{} << "Ativo" << active << false << "Não";
        QTest::newRow("category active blank") << 6 << Row{{"Activo", "  "}} << "Activo" << active << false << "Não";
        QTest::newRow("category active other text") << 6 << Row{{"Activo", "x"}} << "Activo" << active << false << "Não";
        QTest::newRow("category active sim") << 6 << Row{{"Ativo", " Sim "}} << "Activo" << active << false << "Sim";
        // Module 3 has no rule for this flag, so the stored "1" is shown, not "Sim".
        QTest::newRow("active elsewhere as is") << 3 << Row{{"Activo", "1"}} << "Ativo" << active << false << "1";
        // The row has only the code C1 and nothing under the column's own key; "Bebidas" comes
        // from the category list that tableValue() sets.
        QTest::newRow("catalog category from the list")
            << 5 << Row{{"Categoria", "C1"}} << "Categoria" << QStringList{"Descricao_Categoria"} << false << "Bebidas";
        // A description in the row itself wins over the one in the category list.
        QTest::newRow("catalog category of the row")
            << 5 << Row{{"Categoria", "C1"}, {"Categoria_Descricao", "Própria"}} << "Categoria"
            << QStringList{"Descricao_Categoria"} << false << "Própria";
        const QStringList document{"Documento"};
        // Type, series and number are joined as "FT A/12" and win over the Documento "X" of the
        // same row.
        QTest::newRow("account document with series")
            << 7 << Row{{"Documento", "X"}, {"Tipo_Documento", "FT"}, {"Serie", "A"}, {"Numero_Documento", "12"}}
            << "Documento" << document << false << "FT A/12";
        // A blank series takes the slash with it, giving "FT 7".
        QTest::newRow("account document without series")
            << 7 << Row{{"Tipo_Documento", "FT"}, {"Serie", " "}, {"Numero_Documento", "7"}} << "Documento" << document
            << false << "FT 7";
        // A document of "0" means none here and shows an empty cell; other text, such as "D9"
        // below, is shown when there are no parts to join.
        QTest::newRow("account document zero")
            << 7 << Row{{"Documento", "0"}} << "Documento" << document << false << "";
        QTest::newRow("account document alone")
            << 7 << Row{{"Documento", "D9"}} << "Documento" << document << false << "D9";
        const QStringList debit{"Valor_Debito", "Debito"};
        // A debit of zero leaves the cell empty, also when written with decimals as "0,00".
        QTest::newRow("account debit zero") << 7 << Row{{"Valor_Debito", "0,00"}} << "Débito" << debit << true << "";
        QTest::newRow("account debit empty") << 7 << Row{{"Valor_Debito", ""}} << "Débito" << debit << true << "";
        // The point groups thousands and the comma starts the decimals, so "1.234,5" is 1234.5.
        // The expected text comes from bvFormatNumber, so this checks the parsing and that the
        // formatter is used, not the format itself.
        QTest::newRow("account debit amount")
            << 7 << Row{{"Valor_Debito", "1.234,5"}} << "Débito" << debit << true << bvFormatNumber(1234.5);
        QTest::newRow("account debit not a number")
            << 7 << Row{{"Valor_Debito", "n/d"}} << "Débito" << debit << true << "n/d";
        // Unlike a debit, a subtotal of zero is shown. In "0.0000" the point is the decimal mark.
        QTest::newRow("account subtotal zero")
            << 7 << Row{{"Subtotal", "0.0000"}} << "Subtotal" << QStringList{"Subtotal"} << true << bvFormatNumber(0);
        QTest::newRow("search value") << 9 << Row{{"Valor_Total", "1234,5"}} << "Valor Doc."
                                      << QStringList{"Valor_Total", "Valor"} << true << bvFormatNumber(1234.5);
        // Valor_Total is missing, so the second key is used, and text that isn't a number passes
        // through unformatted.
        QTest::newRow("search value not a number")
            << 9 << Row{{"Valor", "n/d"}} << "Valor Doc." << QStringList{"Valor_Total", "Valor"} << true << "n/d";
        QTest::newRow("search status as is")
            << 9 << Row{{"Estado", "Fechado"}} << "Estado" << QStringList{"Estado"} << false << "Fechado";
        QTest::newRow("first text not blank") << 3 << Row{{"Documento", "  "}, {"Numero", " N1 "}} << "Documento"
                                              << QStringList{"Documento", "Numero"} << false << "N1";
        // In module 2 a numeric column neither hides nor formats the zero; both are rules of
        // particular modules.
        QTest::newRow("numeric zero elsewhere as is")
            << 2 << Row{{"Debito", "0"}} << "Débito" << QStringList{"Debito"} << true << "0";
    }

    void tableValue()
    {
        QFETCH(int, module);
        QFETCH(Row, row);
        QFETCH(QString, title);
        QFETCH(QStringList, keys);
        QFETCH(bool, numeric);
        QFETCH(QString, expected);
        _enter(module);
        // Given to every data row, though only the catalog rows with C1 and no description of
        // their own need it.
        c().filters().setCatalogCategories({{"C1", "Bebidas"}});
        const WorkspaceColumn column{title, keys, 100, 1, numeric};
        QCOMPARE(c().cells().tableValue(row, column), expected);
    }

    void catalogSort()
    {
        // The prices tell a sort by number from a sort by text: as text "9,5" would come after
        // "100". "x" can't be read as a number.
        _backend->setReply(
            "Catalog.Query",
            rowsReply({Row{{"Referencia", "A"}, {"Preco_Venda", "10"}},
                       Row{{"Referencia", "B"}, {"Preco_Venda", "9,5"}}, Row{{"Referencia", "C"}, {"Preco_Venda", "x"}},
                       Row{{"Referencia", "D"}, {"Preco_Venda", "100"}}}));
        _enter(5);
        // Before a sort is chosen the rows keep the order of the reply.
        QCOMPARE(codes(c().cells().displayRows(), "Referencia"), (QStringList{"A", "B", "C", "D"}));
        c().cells().setSort("Preço Venda");
        // By number 9,5 < 10 < 100, and the unreadable price goes last.
        QCOMPARE(codes(c().cells().displayRows(), "Referencia"), (QStringList{"B", "A", "D", "C"}));
        // Choosing the same column again turns the order round. The numbers become 100, 10, 9,5,
        // but "x" stays last and doesn't move to the top.
        c().cells().setSort("Preço Venda");
        QVERIFY(!c().cells().sortAscending());
        QCOMPARE(codes(c().cells().displayRows(), "Referencia"), (QStringList{"D", "A", "B", "C"}));
        // Another column starts ascending again, even though the last sort was descending.
        c().cells().setSort("Código");
        QVERIFY(c().cells().sortAscending());
        QCOMPARE(codes(c().cells().displayRows(), "Referencia"), (QStringList{"A", "B", "C", "D"}));
    }

    void detailsFields()
    {
        // Total is left out although it has a value, and Vazio because it is blank. Known keys get
        // a label, such as Preco as "Preço de venda"; Extra has none and shows its own name. The
        // fields keep the order of the row.
        const Row row{{"Codigo", "A1"}, {"Descricao", "Água"}, {"Total", "5"}, {"Iva_Incluido", "1"},
                      {"Vazio", " "},   {"Extra", "x"},        {"Preco", "2"}};
        QCOMPARE(WorkspaceCells::detailsTitle(row), QStringLiteral("Água"));
        QCOMPARE(WorkspaceCells::detailsFields(row),
                 (Pairs{{"Código", "A1"},
                        {"Descrição", "Água"},
                        {"IVA incluído", "Sim"},
                        {"Extra", "x"},
                        {"Preço de venda", "2"}}));
        // With nothing worth showing, the title falls back to "Detalhes". An empty Iva_Incluido is
        // left out, while "false" in the last check is a real answer and shows "Não".
        const Row empty{{"Total", "5"}, {"Nome", ""}, {"Iva_Incluido", ""}};
        QVERIFY(WorkspaceCells::detailsFields(empty).isEmpty());
        QCOMPARE(WorkspaceCells::detailsTitle(empty), QStringLiteral("Detalhes"));
        QCOMPARE(WorkspaceCells::detailsFields(Row{{"Iva_Incluido", "false"}}), (Pairs{{"IVA incluído", "Não"}}));
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceCells)
#include "tst_workspace_cells.moc"
