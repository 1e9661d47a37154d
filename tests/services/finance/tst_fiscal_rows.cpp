// Reading the e-invoice submission rows: document, error flag and mail mark.
#include "services/finance/fiscal_rows.h"

#include <QTest>

// Exercises the small readers that turn a submission row into a flag or a document number. The two
// flag tests are table driven and mostly pin down precedence: which column decides when several
// are present, and whether a blank one gives way to the next.
Q_DECLARE_METATYPE(Row)

class TestFiscalRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void errorFlag_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("set");
        QTest::newRow("1") << Row{{"Erro", "1"}} << true;
        QTest::newRow("TRUE with blanks") << Row{{"Erro", " TRUE "}} << true;
        QTest::newRow("0") << Row{{"Erro", "0"}} << false;
        QTest::newRow("empty") << Row{{"Erro", ""}} << false;
        QTest::newRow("missing") << Row{} << false;
        // An empty Erro gives way to _Erro_, whereas the "0" in the next case is a real answer and
        // ends the search.
        QTest::newRow("empty Erro, _Erro_ 1") << Row{{"Erro", ""}, {"_Erro_", "1"}} << true;
        QTest::newRow("Erro 0 wins over _Erro_") << Row{{"Erro", "0"}, {"_Erro_", "1"}} << false;
    }

    void errorFlag()
    {
        QFETCH(Row, row);
        QFETCH(bool, set);
        QCOMPARE(fiscalErrorFlag(row), set);
    }

    void mailMark_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("set");
        QTest::newRow("Email 1") << Row{{"Email", "1"}} << true;
        // The rule differs from the error flag: an Email column that is present decides even when
        // blank, so the 1 in Column1 is not used.
        QTest::newRow("blank Email hides Column1") << Row{{"Email", " "}, {"Column1", "1"}} << false;
        QTest::newRow("Column1 when no Email") << Row{{"Column1", "true"}} << true;
        QTest::newRow("Column26 last") << Row{{"Column26", "1"}} << true;
        QTest::newRow("none") << Row{{"Nome", "x"}} << false;
    }

    void mailMark()
    {
        QFETCH(Row, row);
        QFETCH(bool, set);
        QCOMPARE(fiscalMailMark(row), set);
    }

    void document()
    {
        QCOMPARE(fiscalDocument(Row{{"Documento", " 12 "}}), QStringLiteral("12"));
        // A missing column gives an empty string, not an error.
        QVERIFY(fiscalDocument(Row{}).isEmpty());
        // An absent value reads as a flag that is not set.
        QVERIFY(!fiscalFlag(std::nullopt));
    }
};

QTEST_GUILESS_MAIN(TestFiscalRows)
#include "tst_fiscal_rows.moc"
