// A tax register's address split into street, postal code and place where
// it can be read, and left whole where it cannot.
#include "models/registered_address.h"

#include <QTest>

// Table-driven: split_data fills one row per address with the text and its three expected parts,
// and split runs once for each row, hands the text to RegisteredAddress::split and compares
// street, postal code and place. An empty expected part means that nothing was found for it.
class TestRegisteredAddress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("postalCode");
        QTest::addColumn<QString>("locality");
        QTest::newRow("Portuguese lines") << "Rua do Mercado 7\n4700-100 Braga" << "Rua do Mercado 7" << "4700-100"
                                          << "Braga";
        QTest::newRow("Portuguese on one line")
            << "Rua do Mercado 7 4700-100 Braga" << "Rua do Mercado 7" << "4700-100" << "Braga";
        // The comma before the code goes with it, while the one inside the street stays.
        QTest::newRow("comma before the code") << "Av. da Liberdade, 10, 1250-145 LISBOA" << "Av. da Liberdade, 10"
                                               << "1250-145" << "LISBOA";
        // The carriage return must not end up in the street, and five digits count as a code when
        // they begin the last of several lines.
        QTest::newRow("Spanish lines") << "Calle Mayor 5\r\n28013 Madrid" << "Calle Mayor 5" << "28013" << "Madrid";
        // The empty line is dropped and the remaining street lines are joined with a comma and a
        // space.
        QTest::newRow("street on two lines") << "Rua Nova 3\n2.º Esq.\n\n4000-123 Porto" << "Rua Nova 3, 2.º Esq."
                                             << "4000-123" << "Porto";
        QTest::newRow("last line without a code") << "Rua Nova 3\nPorto" << "Rua Nova 3, Porto" << "" << "";
        QTest::newRow("one line without a code") << "Rua 1, Lisboa" << "Rua 1, Lisboa" << "" << "";
        // Five digits inside a single line could belong to the street, so the text stays whole
        // there.
        QTest::newRow("a number is not a code on one line") << "Calle Mayor 5 28013 Madrid"
                                                             << "Calle Mayor 5 28013 Madrid" << "" << "";
        QTest::newRow("only the place") << "4700-100 Braga" << "" << "4700-100" << "Braga";
        QTest::newRow("blank") << " \n " << "" << "" << "";
        // A lone dash stands for no address, so it must not come back as a street.
        QTest::newRow("dash") << "-" << "" << "" << "";
    }
    void split()
    {
        QFETCH(QString, text);
        const RegisteredAddress address = RegisteredAddress::split(text);
        QTEST(address.street, "street");
        QTEST(address.postalCode, "postalCode");
        QTEST(address.locality, "locality");
    }
};

QTEST_APPLESS_MAIN(TestRegisteredAddress)
#include "tst_registered_address.moc"
