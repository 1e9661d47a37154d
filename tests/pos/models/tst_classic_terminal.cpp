/*
 * Checks the free functions that classify a terminal kind, turn a typed command code into a valid
 * one and pick a brand from a server address. They share no state: each check passes its input
 * directly and compares the result, so the tests can run in any order.
 */
#include "pos/models/classic_brand.h"
#include "pos/models/classic_terminal.h"

#include <QTest>

class TestClassicTerminal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The groups overlap: varejo is both a card terminal and entry-only, while balcao is a card
    // terminal but not entry-only. Code that branches on one group cannot infer the other.
    void kinds()
    {
        using namespace ClassicTerminal;
        QVERIFY(isCardTerminal(PosTerminal::balcao) && isCardTerminal(PosTerminal::varejo));
        QVERIFY(!isCardTerminal(PosTerminal::mesaZero) && !isCardTerminal(PosTerminal::restaurante2));
        QVERIFY(isEntryOnly(PosTerminal::restaurante2) && isEntryOnly(PosTerminal::varejo));
        QVERIFY(!isEntryOnly(PosTerminal::balcao));
        QVERIFY(!isClassic(PosTerminal::stock) && !isClassic(PosTerminal::vendedor));
        QCOMPARE(positionFlag(PosTerminal::varejo), QStringLiteral("-1"));
        QCOMPARE(positionFlag(PosTerminal::restaurante), QStringLiteral("00"));
        QCOMPARE(insertVersion(PosTerminal::balcao), QStringLiteral("2.0"));
        QCOMPARE(insertVersion(PosTerminal::mesaZero), QStringLiteral("1.0"));
        QCOMPARE(positionKind(PosTerminal::balcao), QStringLiteral("Comanda"));
        QCOMPARE(positionKind(PosTerminal::restaurante2), QStringLiteral("Posição"));
    }

    void commandCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code"); // "-" for none
        QTest::newRow("digits") << "123"
                                << "123";
        // Outer blanks go but leading zeros stay: " 007 " gives "007", so the code is handled as
        // text and not as a number.
        QTest::newRow("blanks and leading zeros") << " 007 "
                                                  << "007";
        QTest::newRow("six digits") << "999999"
                                    << "999999";
        // Six digits are the most a code may have; a longer one is rejected and not cut.
        QTest::newRow("seven digits") << "1234567"
                                      << "-";
        QTest::newRow("letter") << "12a"
                                << "-";
        QTest::newRow("empty") << "  "
                               << "-";
        // These are Unicode digits outside 0 to 9, so a check that accepts any Unicode digit would
        // wrongly let them through.
        QTest::newRow("other digits") << QString::fromUtf8("١٢") << "-";
    }

    void commandCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        // The "-" in the table stands for an empty optional, as a plain text column cannot tell
        // "no code" from an empty one.
        QCOMPARE(classicCommandCode(typed), code == u"-" ? std::nullopt : std::optional<QString>(code));
    }

    void brand_data()
    {
        QTest::addColumn<QString>("address");
        // The brand travels as an int, so the enum needs no meta-type declaration in this test.
        QTest::addColumn<int>("brand");
        QTest::newRow("capitals and blanks")
            << "  https://POS.TALLOWEN.example/service.asmx " << int(ClassicBrand::tallowen);
        // When both words occur in the address the result is the same brand as in the row above,
        // so the order in which the words are looked for matters.
        QTest::newRow("both words") << "https://kovra-tallowen.example" << int(ClassicBrand::tallowen);
        QTest::newRow("kovra") << "https://kovra.example" << int(ClassicBrand::kovra);
        QTest::newRow("empty") << "" << int(ClassicBrand::kestrow);
    }

    void brand()
    {
        QFETCH(QString, address);
        QFETCH(int, brand);
        QCOMPARE(int(classicBrandForServer(address)), brand);
    }
};

QTEST_GUILESS_MAIN(TestClassicTerminal)
#include "tst_classic_terminal.moc"
