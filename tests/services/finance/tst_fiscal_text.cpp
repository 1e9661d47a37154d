// The e-invoice view's own text table and how a language code picks its
// words.
#include "services/finance/fiscal_text.h"

#include <QTest>

// Checks, one table row at a time, which word a language code picks for a Portuguese source text.
// Qt Test pairs words_data() with words() by name and runs words() once for each row, so the
// columns added there must match the names and types fetched here. The rows cover Portuguese as
// the source, codes with words of their own, codes that end in English and codes that end in
// Portuguese.
class TestFiscalText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("PT") << "Estado"
                            << "PT"
                            << "Estado";
        QTest::newRow("BR is Portuguese") << "Estado"
                                          << "BR"
                                          << "Estado";
        QTest::newRow("GB is English") << "Estado"
                                       << "GB"
                                       << "Status";
        QTest::newRow("lower-case code") << "Estado"
                                         << "ca"
                                         << "Estat";
        QTest::newRow("catalogue code") << "Início"
                                        << "fr"
                                        << "Début";
        QTest::newRow("Spanish") << "Data Envio"
                                 << "ES"
                                 << "Fecha de envío";
        QTest::newRow("Irish") << "Todos"
                               << "GA"
                               << "Gach cliant";
        QTest::newRow("no table of its own: English") << "Estado"
                                                      << "PL"
                                                      << "Status";
        // Two fallbacks differ: "PL" has no table of its own and ends in English, while "XX" is
        // not known at all and leaves the Portuguese text.
        QTest::newRow("unknown code: Portuguese") << "Estado"
                                                  << "XX"
                                                  << "Estado";
        QTest::newRow("outside the table") << "Outro texto"
                                           << "ES"
                                           << "Outro texto";
    }
    void words()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(fiscalText(text, code), expected);
        // The text itself decides the second check: "Outro texto" must not be held and the other
        // texts must be, whatever the code. A new row with another absent text would need this
        // condition widened.
        QCOMPARE(fiscalTextHolds(text), text != u"Outro texto");
    }
};

QTEST_GUILESS_MAIN(TestFiscalText)
#include "tst_fiscal_text.moc"
