// Which documents need a customer or a tax number, with the placeholders
// that count as none.
#include "services/documents/customer_document_policy.h"

#include <QTest>

// Lets a column carry an optional, so that an absent code and an empty one can be separate rows.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestCustomerDocumentPolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ticketEntity_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // The blanks go first, then -1 turns into 0, the code sent for no customer.
        QTest::newRow("no customer") << " -1 "
                                     << "0";
        QTest::newRow("trimmed") << "  42 "
                                 << "42";
        // The change is for -1 itself, not for negative codes in general.
        QTest::newRow("minus two unchanged") << "-2"
                                             << "-2";
    }
    void ticketEntity()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(CustomerDocumentPolicy::ticketEntity(code), expected);
    }

    void hasCustomer_data()
    {
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<bool>("expected");
        using Code = std::optional<QString>;
        QTest::newRow("zero") << Code("0") << false;
        QTest::newRow("minus one") << Code("-1") << false;
        QTest::newRow("empty") << Code("") << false;
        // No value at all, unlike the row above, which holds an empty string; both count as no
        // customer.
        QTest::newRow("absent") << Code() << false;
        QTest::newRow("letters") << Code("abc") << false;
        QTest::newRow("one") << Code("1") << true;
        QTest::newRow("42 with blanks") << Code(" 42 ") << true;
        // Eight digits here and nine in the next row: 99999990 is the placeholder among customer
        // codes, while 999999990 is an ordinary code. As tax numbers, hasTaxId turns both down, so
        // the two checks cannot share one list.
        QTest::newRow("final consumer code") << Code("99999990") << false;
        QTest::newRow("final consumer tax number is a code") << Code("999999990") << true;
    }
    void hasCustomer()
    {
        QFETCH(std::optional<QString>, code);
        QFETCH(bool, expected);
        QCOMPARE(CustomerDocumentPolicy::hasCustomer(code), expected);
    }

    void documentTypes()
    {
        // RC needs a customer as well as a tax number, while FT and FR, refused just below, need
        // only the tax number.
        QVERIFY(CustomerDocumentPolicy::requiresCustomer(" nc "));
        QVERIFY(CustomerDocumentPolicy::requiresCustomer("RC"));
        QVERIFY(!CustomerDocumentPolicy::requiresCustomer("FT"));
        QVERIFY(!CustomerDocumentPolicy::requiresCustomer("FR"));
        // Each type is tried in lower case, which also proves that case does not matter; the
        // message names the type that failed.
        for (const char *type : {"FAC", "FT", "FR", "RC", "TC", "FACREC", "NC", "DB", "ND"})
            QVERIFY2(CustomerDocumentPolicy::requiresTaxId(QString::fromLatin1(type).toLower()), type);
        QVERIFY(!CustomerDocumentPolicy::requiresTaxId("FS"));
        QVERIFY(!CustomerDocumentPolicy::requiresTaxId("VD"));
    }

    void hasTaxId_data()
    {
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<bool>("expected");
        // Prefix, blanks, points and hyphens do not hide a placeholder: PT 999.999.990 is judged
        // as 999999990.
        QTest::newRow("prefixed placeholder with a space and dots") << "PT 999.999.990" << false;
        QTest::newRow("placeholder with hyphens") << "999-999-999" << false;
        QTest::newRow("lower-case prefix") << "pt999999990" << false;
        QTest::newRow("short placeholder") << "99999990" << false;
        // The blanks are passed over here too, which leaves 11111111111.
        QTest::newRow("eleven ones") << "111 111 111 11" << false;
        // Separators alone do not spoil a number: this one counts as 123456789.
        QTest::newRow("ordinary number with spaces") << "123 456 789" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("lone slash") << "/" << false;
    }
    void hasTaxId()
    {
        QFETCH(QString, taxId);
        QFETCH(bool, expected);
        QCOMPARE(CustomerDocumentPolicy::hasTaxId(taxId), expected);
    }

    void canIssue_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<bool>("expected");
        // Joins the two rules above: FT needs a tax number, and the final consumer's placeholder
        // counts as none.
        QTest::newRow("invoice to the final consumer") << "FT"
                                                       << "999999990" << false;
        QTest::newRow("invoice to a customer") << "FT"
                                               << "501234567" << true;
        // FS is not among the types that need a tax number, so an empty one does not stop it.
        QTest::newRow("simplified invoice without a number") << "FS"
                                                             << "" << true;
        // The type is trimmed and matched in any case before the rule applies, so this is FR and
        // the missing number blocks it.
        QTest::newRow("lower-case FR without a number") << " fr "
                                                        << "" << false;
    }
    void canIssue()
    {
        QFETCH(QString, type);
        QFETCH(QString, taxId);
        QFETCH(bool, expected);
        QCOMPARE(CustomerDocumentPolicy::canIssue(type, taxId), expected);
    }
};

QTEST_GUILESS_MAIN(TestCustomerDocumentPolicy)
#include "tst_customer_document_policy.moc"
