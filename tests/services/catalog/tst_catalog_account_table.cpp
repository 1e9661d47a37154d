// The stock-movement table without a window: columns per view and reply,
// hidden names, heads and kinds, cell texts, the sort and the pages, the
// start of the default range and the panel's own texts.
#include "services/catalog/catalog_account_table.h"
#include "services/catalog/catalog_account_text.h"
#include "services/values/iso_date.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

#include <QTest>

using namespace CatalogAccount;

// Calls the movement table's functions directly and compares what they return, so no widget,
// client or fake back end takes part. Most checks come in pairs: a slot ending in _data fills a
// table of inputs and expected results, and QtTest runs the slot of the same name once per row,
// which reads its values by column name. The column names and types declared in one must therefore
// match those fetched in the other. The tests share no data, only the language fixed before the
// first of them runs.
class TestCatalogAccountTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The expected heads are Portuguese and the expected numbers use a decimal comma, so the
        // language is pinned here instead of depending on the machine that runs the tests.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
    }

    // Without rows a view still yields its base columns. Columns found only in the reply are added
    // behind them, so the base order never depends on the data.
    void columnsPerView_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QStringList>("columns");
        const QStringList movements{"Entidade",       "Nome",         "Descricao",     "Armazem",
                                    "Data_Documento", "Data_Movimento", "Entrada",     "Saida",
                                    "Entrada_Caixa",  "Saida_Caixa",  "Entrada_Barras", "Saida_Barras",
                                    "Tipo_Documento", "Preco_Linha"};
        QTest::newRow("conta without rows") << "conta" << RowList{} << movements;
        // A view name that is not known gets the same columns as conta, not an empty table.
        QTest::newRow("unknown view reads as conta") << "outra" << RowList{} << movements;
        // The extras are gathered from both rows in the order met: Serie from the first, Lote and
        // Observacoes from the second. Nome is already a base column and is not repeated. The
        // other nine names are hidden, among them both spellings of Numero_LInha_Documento, which
        // differ only in the case of one letter.
        QTest::newRow("hidden names dropped, extras after the base")
            << "todos"
            << RowList{Row{{"Estado", "A"}, {"Tipo", "E"}, {"Talao", "1"}, {"Serie", "A"}, {"Nome", "Ana"}},
                       Row{{"Numero_LInha_Documento", "2"}, {"Numero_Linha_Documento", "2"}, {"Lote", "L1"},
                           {"Observacoes", "x"}, {"Empresa", "1"}, {"Documento", "9"}, {"Sistema", "0"},
                           {"Apresenta", "1"}}}
            << movements + QStringList{"Serie", "Lote", "Observacoes"};
        // These are the conta columns without Armazem and without the box and bar quantities.
        QTest::newRow("aberto") << "aberto" << RowList{}
                                << QStringList{"Entidade", "Nome", "Descricao", "Data_Documento", "Data_Movimento",
                                               "Entrada", "Saida", "Tipo_Documento", "Preco_Linha"};
        // Ano is both in the reply and in the base, so it appears once, at its base place;
        // Extra_Campo follows the ten base columns.
        QTest::newRow("final_mes") << "final_mes" << RowList{Row{{"Ano", "2024"}, {"Extra_Campo", "1"}}}
                                   << QStringList{"Ano", "Mes", "Dia", "Referencia", "Existencias",
                                                  "Preco_Ultima_Compra", "Activo", "Servico", "Data", "Processo",
                                                  "Extra_Campo"};
        QTest::newRow("imerla") << "imerla" << RowList{}
                                << QStringList{"Referencia", "Unidade", "Quantidade", "Data", "Utilizador",
                                               "Diferenca", "Processado", "Eliminado"};
    }
    void columnsPerView()
    {
        QFETCH(QString, view);
        QFETCH(RowList, rows);
        QFETCH(QStringList, columns);
        // Comparing lists checks the order too. The namespace is spelled out because the fetched
        // variable columns hides the function of that name.
        QCOMPARE(CatalogAccount::columns(view, rows), columns);
    }

    void headsAndKinds_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("head");
        QTest::addColumn<int>("kind");
        QTest::newRow("entity code") << "Entidade" << "Entidade" << int(Kind::text);
        // Two wire names may share one head, so a column has to be identified by its wire name,
        // never by the text shown above it.
        QTest::newRow("entity name") << "Nome" << "Entidade" << int(Kind::text);
        QTest::newRow("unit price") << "Preco_Linha" << "Preço Un." << int(Kind::number);
        // The prefix decides the kind whatever its case. A name with no head of its own is shown
        // as sent, with underscores turned into blanks.
        QTest::newRow("number by prefix, any case") << "SAIDA_Extra" << "SAIDA Extra" << int(Kind::number);
        QTest::newRow("movement date") << "Data_Movimento" << "Data movimento" << int(Kind::date);
        QTest::newRow("date inside") << "Ultima_Data" << "Ultima Data" << int(Kind::date);
        QTest::newRow("Date") << "DateSent" << "DateSent" << int(Kind::date);
        QTest::newRow("notes") << "Observacoes" << "Obs." << int(Kind::text);
        QTest::newRow("no head") << "Processo" << "Processo" << int(Kind::text);
    }
    void headsAndKinds()
    {
        QFETCH(QString, wire);
        QFETCH(QString, head);
        QFETCH(int, kind);
        QCOMPARE(CatalogAccount::head(wire), head);
        QCOMPARE(int(CatalogAccount::kind(wire)), kind);
    }

    void cells_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        // Rounded to three decimals, 1234.5678 becomes 1234.568, then gets a decimal comma and a
        // no-break space between the thousands.
        QTest::newRow("grouped, three decimals at most") << "1234.5678" << int(Kind::number)
                                                          << QStringLiteral("1\u00A0234,568");
        QTest::newRow("comma form") << "1.234,5" << int(Kind::number) << QStringLiteral("1\u00A0234,5");
        QTest::newRow("blanks dropped") << " 12 " << int(Kind::number) << "12";
        // With a comma the comma is the decimal mark and every point goes.
        QTest::newRow("a comma after a point") << "1,234.5" << int(Kind::number) << "1,234";
        // A blank value comes back untouched, whereas blanks around a readable number are dropped.
        QTest::newRow("blank") << " " << int(Kind::number) << " ";
        QTest::newRow("not a number") << "n/d" << int(Kind::number) << "n/d";
        // The T becomes a blank and the fraction of a second is cut.
        QTest::newRow("date with time") << "2024-03-05T10:20:30.000" << int(Kind::date) << "2024-03-05 10:20:30";
        QTest::newRow("date with a blank and time") << "2024-03-05 10:20:30" << int(Kind::date)
                                                    << "2024-03-05 10:20:30";
        QTest::newRow("date alone") << "2024-03-05" << int(Kind::date) << "2024-03-05";
        QTest::newRow("another date form") << "05/03/2024" << int(Kind::date) << "05/03/2024";
        // The same digits under the number kind would be grouped; as text they stay as sent.
        QTest::newRow("text") << "1234.5" << int(Kind::text) << "1234.5";
    }
    void cells()
    {
        QFETCH(QString, value);
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QCOMPARE(display(value, Kind(kind)), shown);
    }

    void sorting_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<int>>("order");
        // An empty or unreadable value is 0; equal keys keep the reply order.
        QTest::newRow("numbers descending") << "Saida" << false << QStringList{"999", "1.234,56", "", "x", "5"}
                                            << QList<int>{1, 0, 4, 2, 3};
        QTest::newRow("numbers ascending") << "Saida" << true << QStringList{"999", "1.234,56", "", "-1"}
                                           << QList<int>{3, 2, 0, 1};
        // By code B is 66, a is 97, b is 98 and á is 225, so capitals come first and accented
        // letters last, not in dictionary order.
        QTest::newRow("text by character code") << "Nome" << true << QStringList{"b", "B", "á", "a", "B"}
                                                << QList<int>{1, 4, 3, 0, 2};
        // Descending is not the ascending order reversed: that would give 1, 2, 0 and swap the two
        // equal values.
        QTest::newRow("text descending keeps ties in order") << "Nome" << false << QStringList{"a", "b", "a"}
                                                             << QList<int>{1, 0, 2};
    }
    void sorting()
    {
        QFETCH(QString, column);
        QFETCH(bool, ascending);
        QFETCH(QStringList, values);
        QFETCH(QList<int>, order);
        RowList rows;
        // An empty value stands for a row that lacks the column altogether, which the sort must
        // accept as well.
        for (const QString &value : values)
            rows << (value.isEmpty() ? Row{{"Outro", "1"}} : Row{{column, value}});
        QCOMPARE(sortedOrder(rows, column, ascending), order);
    }

    void pages()
    {
        RowList rows;
        for (int i = 0; i < 23; ++i)
            rows << Row{{"Saida", QString::number(i)}};
        QCOMPARE(pageCount(23, 10), 3);
        // No rows still make one page, so a page number of 0 is valid even for an empty table.
        QCOMPARE(pageCount(0, 10), 1);
        // A size of -1 puts all rows on one page.
        QCOMPARE(pageCount(23, -1), 1);
        // Pages count from 0. Descending, the values run from 22 to 0, so the third page holds 2,
        // 1 and 0.
        const Page last = page("conta", rows, QStringLiteral("Saida"), false, 2, 10);
        QCOMPARE(last.count, 3);
        QCOMPARE(last.cells.size(), 3);
        // Positions are places in the sorted sequence, not in the reply, where these three rows
        // stand at 2, 1 and 0.
        QCOMPARE(last.positions, (QList<int>{20, 21, 22}));
        QCOMPARE(last.cells.first().at(last.columns.indexOf("Saida")), "2");
        const Page all = page("conta", rows, std::nullopt, true, 0, -1);
        QCOMPARE(all.count, 1);
        QCOMPARE(all.cells.size(), 23);
    }

    // The range starts three months back on the same day, or on the month's last day if that day
    // does not exist: 31 May 2024 gives 29 February.
    void startOfTheRange_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("start");
        QTest::newRow("shorter month") << QDate(2025, 3, 31) << QDate(2024, 12, 31);
        QTest::newRow("leap February") << QDate(2024, 5, 31) << QDate(2024, 2, 29);
        QTest::newRow("across the year") << QDate(2025, 1, 15) << QDate(2024, 10, 15);
        QTest::newRow("plain February") << QDate(2023, 5, 30) << QDate(2023, 2, 28);
    }
    void startOfTheRange()
    {
        QFETCH(QDate, day);
        QFETCH(QDate, start);
        QCOMPARE(catalogAccountStart(day), start);
    }

    void strictDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Blanks around the day are accepted, but month and day need two digits and nothing may
        // follow. Only acceptance is tested here, not the date that is read.
        QTest::newRow("day") << " 2024-02-29 " << true;
        QTest::newRow("no such day") << "2024-02-30" << false;
        QTest::newRow("short month") << "2024-2-03" << false;
        QTest::newRow("time after") << "2024-02-03T10:00" << false;
        QTest::newRow("other form") << "03/02/2024" << false;
        QTest::newRow("empty") << "" << false;
    }
    void strictDates()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(strictIsoDate(text).has_value(), valid);
    }

    void ownTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("portuguese");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pt keeps its own") << "pt" << "Final mês" << "Final mês";
        QTest::newRow("fr screen text") << "fr" << "Sem movimentos" << "Aucun mouvement";
        // A text missing in the asked language is looked up in English, and failing that the
        // Portuguese text itself is shown.
        QTest::newRow("fr head falls back to English") << "fr" << "Existências" << "Stock";
        QTest::newRow("de check message") << "de" << "Referência não indicada." << "Referenz eingeben.";
        QTest::newRow("de other text in English") << "de" << "Movimento" << "Movement";
        QTest::newRow("language without a table") << "ja" << "Próximo" << "Next";
        QTest::newRow("no entry anywhere") << "en" << "iMerla" << "iMerla";
        QTest::newRow("Lote has no English") << "en" << "Lote" << "Lote";
    }
    void ownTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, portuguese);
        QFETCH(QString, shown);
        // The expected texts are those of the panel's own table, so a row is skipped once the
        // general catalogue holds its text.
        if (BvTranslations::contains(portuguese))
            QSKIP("the catalogue holds this text");
        QCOMPARE(CatalogAccountText::text(portuguese, language), shown);
    }
};

// The class is declared in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestCatalogAccountTable)
#include "tst_catalog_account_table.moc"
