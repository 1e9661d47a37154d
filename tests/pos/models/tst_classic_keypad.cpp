/*
 * Feeds key names to a ClassicKeypad and checks the text left in a field, the refusal of the last
 * key and the field that is active afterwards. Each row of the limits table gets a fresh keypad,
 * so its text comes from its own keys alone. The later tests take one keypad through several
 * steps, where a step starts from the active field and the return field the previous one left;
 * reordering their checks changes the expected values.
 */
#include "pos/models/classic_keypad.h"

#include <QSignalSpy>
#include <QTest>

// Test columns carry their values through Qt's meta-type system, so both enums are declared to it
// here, at namespace scope and ahead of the first column that uses them.
Q_DECLARE_METATYPE(ClassicField)
Q_DECLARE_METATYPE(ClassicKeypad::Refusal)

class TestClassicKeypad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The keypad's limits: keys pressed one after another on one field,
    // the text they leave and the refusal of the last key.
    void limits_data()
    {
        using R = ClassicKeypad::Refusal;
        // The values streamed into a row are matched to these columns by position and type, so a
        // new column needs a value at the same place in every row below.
        QTest::addColumn<ClassicField>("field");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<R>("lastRefusal");
        // Splits on single blanks and keeps empty parts, so a doubled blank in a sequence would
        // press an empty key.
        const auto keys = [](const char *sequence) { return QString::fromUtf8(sequence).split(u' '); };
        // The second digit takes the place of the zero here, while the same two keys on the price
        // field leave "05".
        QTest::newRow("quantity: a digit replaces a lone zero")
            << ClassicField::quantity << keys("0 5") << "5" << R::none;
        QTest::newRow("price keeps the zero") << ClassicField::value << keys("0 5") << "05" << R::none;
        // The comma brings its own leading zero, which is why the next rows can start with a comma
        // and still end at "0,55".
        QTest::newRow("comma on an empty price") << ClassicField::value << keys(",") << "0," << R::none;
        QTest::newRow("two decimals") << ClassicField::value << keys(", 5 5") << "0,55" << R::none;
        QTest::newRow("a third decimal is refused")
            << ClassicField::value << keys(", 5 5 5") << "0,55" << R::tooManyDecimals;
        // Ten keys are pressed: the first nine are stored, the tenth is refused and the text stays
        // as it was.
        QTest::newRow("nine characters at most")
            << ClassicField::quantity << keys("1 2 3 4 5 6 7 8 9 1") << "123456789" << R::tooLong;
        // A comma still fits after nine digits and makes ten characters, but the digit after it is
        // refused for length, although no decimal has been typed yet.
        QTest::newRow("a comma after nine digits, no digit after it")
            << ClassicField::value << keys("1 2 3 4 5 6 7 8 9 , 1") << "123456789," << R::tooLong;
        QTest::newRow("one comma only") << ClassicField::quantity << keys("2 , ,") << "2," << R::secondComma;
        // The limit is checked on the text the key would produce: 1 and 10 pass, 101 would be
        // above 100, so "10" stays.
        QTest::newRow("discount 101 refused") << ClassicField::discount << keys("1 0 1") << "10" << R::discountAbove100;
        // A trailing comma leaves the value at 100 and is accepted; the next row shows that the
        // first digit above zero after it is not.
        QTest::newRow("discount 100, accepted") << ClassicField::discount << keys("1 0 0 ,") << "100," << R::none;
        QTest::newRow("discount 100,1 refused")
            << ClassicField::discount << keys("1 0 0 , 1") << "100," << R::discountAbove100;
        QTest::newRow("no comma on the reference")
            << ClassicField::reference << keys("1 ,") << "1" << R::commaInReference;
        QTest::newRow("backspace") << ClassicField::quantity << keys("1 2 backspace") << "1" << R::none;
        // With nothing to delete the key still counts as accepted, so the signal count in limits()
        // expects one change for it.
        QTest::newRow("backspace on empty") << ClassicField::quantity << keys("backspace") << "" << R::none;
        QTest::newRow("C empties") << ClassicField::value << keys("1 , 5 C") << "" << R::none;
        QTest::newRow("unknown key") << ClassicField::quantity << keys("1 x") << "1" << R::unknownKey;
        // One press takes one key: "12" is refused whole and not read as 1 followed by 2.
        QTest::newRow("two-digit key") << ClassicField::quantity << keys("12") << "" << R::unknownKey;
    }

    void limits()
    {
        QFETCH(ClassicField, field);
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        QFETCH(ClassicKeypad::Refusal, lastRefusal);
        ClassicKeypad keypad;
        keypad.select(field);
        // The spy is attached after select(), so a signal sent by choosing the field stays out of
        // the count.
        QSignalSpy changed(&keypad, &ClassicKeypad::changed);
        ClassicKeypad::Refusal refusal = ClassicKeypad::Refusal::none;
        int accepted = 0;
        for (const QString &key : keys) {
            refusal = keypad.press(key);
            // The comparison adds 1 for an accepted key and 0 for a refused one.
            accepted += refusal == ClassicKeypad::Refusal::none;
        }
        QCOMPARE(keypad.value(field), text);
        QCOMPARE(refusal, lastRefusal);
        QCOMPARE(changed.size(), accepted); // a refused key tells no listener
        if (refusal != ClassicKeypad::Refusal::none)
            QVERIFY(!ClassicKeypad::refusalText(refusal).isEmpty());
    }

    // Follows the active field through both ways of moving it. The calls change the keypad, so
    // each expected value depends on the calls above it.
    void fieldMoves()
    {
        ClassicKeypad keypad;
        // A new keypad starts on quantity. The first call moves to the price and, as no quantity
        // was typed, leaves "1" there.
        QCOMPARE(keypad.multiplyTarget(), ClassicField::value);
        QCOMPARE(keypad.value(ClassicField::quantity), QStringLiteral("1"));
        QCOMPARE(keypad.multiplyTarget(), ClassicField::quantity); // back to the return field
        keypad.select(ClassicField::discount);
        // The return field follows the selection: coming from discount, the second call goes back
        // to discount and not to quantity.
        QCOMPARE(keypad.multiplyTarget(), ClassicField::value);
        QCOMPARE(keypad.multiplyTarget(), ClassicField::discount);
        // The cycle is quantity, value, discount and then quantity again; it starts here from
        // discount, the field restored just above.
        QCOMPARE(keypad.selectNextForMesaZero(), ClassicField::quantity);
        QCOMPARE(keypad.selectNextForMesaZero(), ClassicField::value);
        QCOMPARE(keypad.selectNextForMesaZero(), ClassicField::discount);
        keypad.select(ClassicField::reference);
        // The reference is outside the cycle, so moving on from it enters at quantity, which also
        // becomes the return field.
        QCOMPARE(keypad.selectNextForMesaZero(), ClassicField::quantity);
        QCOMPARE(keypad.returnField(), ClassicField::quantity);
    }

    void clearEmptiesEveryFieldAndKeepsTheMarkers()
    {
        ClassicKeypad keypad;
        keypad.press(QStringLiteral("3"));
        // A reference set as a whole keeps its comma and its outer blanks, although a comma
        // pressed as a key on that field is refused.
        keypad.setReference(QStringLiteral(" ref,1 "));
        QCOMPARE(keypad.value(ClassicField::reference), QStringLiteral(" ref,1 "));
        keypad.select(ClassicField::value);
        keypad.press(QStringLiteral("4"));
        // C empties the active field alone: the price goes, the quantity typed earlier stays "3".
        keypad.press(QStringLiteral("C"));
        QCOMPARE(keypad.value(ClassicField::value), QString());
        QCOMPARE(keypad.value(ClassicField::quantity), QStringLiteral("3"));
        keypad.clear();
        for (ClassicField field :
             {ClassicField::quantity, ClassicField::value, ClassicField::discount, ClassicField::reference})
            QCOMPARE(keypad.value(field), QString());
        // Clearing removes the texts but does not move the selection, which is still on the price
        // chosen above.
        QCOMPARE(keypad.activeField(), ClassicField::value);
    }
};

QTEST_GUILESS_MAIN(TestClassicKeypad)
#include "tst_classic_keypad.moc"
