// When the document editor offers its Spanish tax-agency data.
#include "services/documents/customer_document_aeat.h"

#include <QTest>

Q_DECLARE_METATYPE(Row)

class TestCustomerDocumentAeat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rule_data()
    {
        QTest::addColumn<Row>("company");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("shows");
        // The key, the country and the type all match in any case, and blanks around the type are
        // ignored.
        QTest::newRow("PAIS es, nd") << Row{{"PAIS", "es"}} << " nd " << true;
        // A blank Pais counts as missing, so Country decides.
        QTest::newRow("Pais blank, Country ES") << Row{{"Pais", " "}, {"Country", "ES"}} << "NC" << true;
        QTest::newRow("first non-empty wins") << Row{{"Pais", "PT"}, {"Country", "ES"}} << "NC" << false;
        // Pais is asked before Country wherever it stands in the row, so PT wins over ES.
        QTest::newRow("Country before Pais still loses") << Row{{"Country", "ES"}, {"pais", "PT"}} << "NC" << false;
        // A Spanish company is not enough: the type must qualify too.
        QTest::newRow("invoice") << Row{{"Pais", "ES"}} << "FT" << false;
        QTest::newRow("no country") << Row{{"Empresa", "1"}} << "NC" << false;
    }
    void rule()
    {
        QFETCH(Row, company);
        QFETCH(QString, type);
        QFETCH(bool, shows);
        QCOMPARE(customerDocumentShowsAeat(company, type), shows);
    }
};

QTEST_GUILESS_MAIN(TestCustomerDocumentAeat)
#include "tst_customer_document_aeat.moc"
