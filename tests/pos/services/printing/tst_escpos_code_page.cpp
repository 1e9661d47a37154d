// Character tables of receipt printers: what prints as itself, as the
// nearest character, or as "?".
#include "pos/services/printing/escpos_code_page.h"

#include <QTest>

// Checks how text becomes the one-byte characters of a receipt printer's table, and how it comes
// back. encode() runs once for each row of encode_data() and sends the same text through both
// tables, so a row shows where they differ. decodeRoundTrip() passes encoded bytes back through
// decode(), then ties both tables to the numbers the printer knows them by.
class TestEscPosCodePage : public QObject {
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void decodeRoundTrip();
};

void TestEscPosCodePage::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("wpc1252");
    QTest::addColumn<QByteArray>("cp858");
    QTest::addColumn<bool>("printable");

    QTest::newRow("ascii") << "Total 12,50" << QByteArray("Total 12,50") << QByteArray("Total 12,50") << true;
    QTest::newRow("Portuguese letters") << "ção É" << QByteArray("\xe7\xe3o \xc9") << QByteArray("\x87\xc6o \x90")
                                        << true;
    QTest::newRow("euro sign") << "5 €" << QByteArray("5 \x80") << QByteArray("5 \xd5") << true;
    // The literals are split because a hex escape takes every hex digit after it: "\x93a" would be
    // read as one escape, not as 0x93 and the letter a.
    QTest::newRow("curly quotes, dashes, ellipsis") << "“a” ‘b’ – — …"
                                                    << QByteArray("\x93"
                                                                  "a\x94 \x91"
                                                                  "b\x92 \x96 \x97 \x85")
                                                    << QByteArray("\"a\" 'b' - - ...") << true;
    // œ has its own byte in WPC1252 but becomes two letters in CP858, so the output can be longer
    // than the text. A nearest letter still counts as printable.
    QTest::newRow("letters without a place: nearest") << "Łódź Ő œ"
                                                      << QByteArray("L\xf3"
                                                                    "dz O \x9c")
                                                      << QByteArray("L\xa2"
                                                                    "dz O oe")
                                                      << true;
    QTest::newRow("decomposed accent joins its letter")
        << QString("e\u0301") << QByteArray("\xe9") << QByteArray("\x82") << true;
    // The no-break space keeps a byte of its own (0xa0 or 0xff), the thin space and the tab become
    // plain spaces, and the zero-width space leaves nothing.
    QTest::newRow("spaces and invisible marks") << QString("a\u00a0b\u2009c\u200bd\ttab")
                                                << QByteArray("a\xa0"
                                                              "b c"
                                                              "d tab")
                                                << QByteArray("a\xff"
                                                              "b c"
                                                              "d tab")
                                                << true;
    // ESC is dropped while the @ after it stays; sent together, they would reset the printer in
    // the middle of a ticket.
    QTest::newRow("control characters never reach the printer")
        << QString("a\x1b@b\nc") << QByteArray("a@bc") << QByteArray("a@bc") << true;
    QTest::newRow("other scripts") << "Ωμέγα 東京" << QByteArray("????? ??") << QByteArray("????? ??") << false;
    // The emoji is two UTF-16 units in a QString, yet it gives a single "?".
    QTest::newRow("outside the basic plane")
        << QString::fromUcs4(U"ok \U0001F600") << QByteArray("ok ?") << QByteArray("ok ?") << false;
}

void TestEscPosCodePage::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, wpc1252);
    QFETCH(QByteArray, cp858);
    QFETCH(bool, printable);
    QCOMPARE(EscPosCodePages::encode(text, EscPosCodePage::wpc1252), wpc1252);
    QCOMPARE(EscPosCodePages::encode(text, EscPosCodePage::cp858), cp858);
    QCOMPARE(EscPosCodePages::canPrint(text, EscPosCodePage::wpc1252), printable);
}

void TestEscPosCodePage::decodeRoundTrip()
{
    const QString text = QStringLiteral("Pão, café e água: 5 € — “ok”");
    for (EscPosCodePage page : {EscPosCodePage::wpc1252, EscPosCodePage::cp858}) {
        const QString back = EscPosCodePages::decode(EscPosCodePages::encode(text, page), page);
        // The first 22 characters end with the space after the euro sign. The dash and curly
        // quotes beyond have no place in CP858 and come back as plain ones, so a full comparison
        // would fail there.
        QCOMPARE(back.left(22), text.left(22));
    }
    QCOMPARE(EscPosCodePages::tableNumber(EscPosCodePage::wpc1252), 16);
    QCOMPARE(EscPosCodePages::tableNumber(EscPosCodePage::cp858), 19);
    QCOMPARE(EscPosCodePages::fromTableNumber(19), EscPosCodePage::cp858);
    // An unknown number gives an empty result, not a fallback table.
    QVERIFY(!EscPosCodePages::fromTableNumber(99));
}

QTEST_GUILESS_MAIN(TestEscPosCodePage)
#include "tst_escpos_code_page.moc"
