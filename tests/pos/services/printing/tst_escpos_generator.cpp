// The ESC/POS command writer: styles send only what changes, rows lay
// columns out in twelfths, rules follow the font.
#include "pos/services/printing/escpos_generator.h"

#include <QTest>
#include <stdexcept>

namespace {

// Takes ints so that commands can hold zero bytes, as in ESC a 0; a QByteArray made from a plain
// string literal would end at the first zero.
QByteArray _bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

// Compares the bytes a generator has gathered with commands written out by hand. bytes() leaves
// the buffer as it is, while takeBytes() also empties it, which is why the line counts in rows()
// start afresh for each row.
class TestEscPosGenerator : public QObject {
    Q_OBJECT

private slots:
    void stylesSendOnlyWhatChanges();
    void rows();
    void rulesAndWidths();
};

void TestEscPosGenerator::stylesSendOnlyWhatChanges()
{
    EscPosGenerator generator(PrinterPaperSize::mm80);
    generator.reset();
    const EscPosStyle boldCentred{.bold = true, .align = EscPosAlign::center};
    generator.text("A", boldCentred);
    generator.text("B", boldCentred);
    // Alignment and bold go back to their defaults because this style leaves them out, so both are
    // sent again. With codeTable off, ESC t is missing, but FS . still goes before the text.
    generator.text("c", EscPosStyle{.font = EscPosFont::b, .codeTable = false});
    // No font named: the small font stays.
    generator.text("d", EscPosStyle{.height = 2});
    const QByteArray expected = _bytes({0x1b, '@', 0x1b, 't', 16})
        + _bytes({0x1b, 'a', 1, 0x1b, 'E', 1, 0x1c, '.', 0x1b, 't', 16}) + "A\n" + _bytes({0x1c, '.', 0x1b, 't', 16})
        + "B\n" + _bytes({0x1b, 'a', 0, 0x1b, 'E', 0, 0x1b, 'M', 1, 0x1c, '.'}) + "c\n"
        + _bytes({0x1d, '!', 1, 0x1c, '.', 0x1b, 't', 16}) + "d\n";
    QCOMPARE(generator.bytes(), expected);
}

void TestEscPosGenerator::rows()
{
    EscPosGenerator generator(PrinterPaperSize::mm58);
    const EscPosStyle right{.align = EscPosAlign::right};
    // 32 characters: two halves of 16, one kept blank between columns.
    generator.row({{"Qtd. 2,00", 6, {}}, {"Preco 1,20", 6, right}}, false);
    QCOMPARE(generator.takeBytes(),
             _bytes({0x1c, '.', 0x1b, 't', 16}) + "Qtd. 2,00      " + " " + _bytes({0x1c, '.', 0x1b, 't', 16})
                 + "      Preco 1,20\n");

    // A multi-line row goes on below; a single-line one is cut.
    generator.row({{"Bolo de aniversario grande", 6, {}}, {"1,00", 6, right}}, true);
    const QByteArray multi = generator.takeBytes();
    QVERIFY(multi.contains("Bolo de        "));
    QVERIFY(multi.contains("aniversario    "));
    QVERIFY(multi.contains("grande         "));
    QCOMPARE(multi.count('\n'), 3);
    generator.row({{"Bolo de aniversario grande", 6, {}}, {"1,00", 6, right}}, false);
    const QByteArray single = generator.takeBytes();
    // The cut falls inside a word: 15 characters of text, then the blank between columns.
    QVERIFY(single.contains("Bolo de anivers "));
    QCOMPARE(single.count('\n'), 1);

    // 6 + 5 is 11 twelfths; a row that doesn't fill the line is refused.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, generator.row({{"a", 6, {}}, {"b", 5, {}}}, true));
}

void TestEscPosGenerator::rulesAndWidths()
{
    EscPosGenerator wide(PrinterPaperSize::mm80);
    QCOMPARE(wide.paperDots(), 576);
    QCOMPARE(wide.charsPerLine(EscPosFont::a), 48);
    QCOMPARE(wide.charsPerLine(EscPosFont::b), 64);
    wide.rule();
    QVERIFY(wide.bytes().endsWith(QByteArray(48, '-') + '\n'));
    wide.text("x", EscPosStyle{.font = EscPosFont::b});
    // rule() takes no font: it uses the one the last text left selected, here 64 dashes instead of
    // 48.
    wide.rule();
    QVERIFY(wide.bytes().endsWith(QByteArray(64, '-') + '\n'));

    EscPosGenerator narrow(PrinterPaperSize::mm58, EscPosProfile::cp858Profile());
    QCOMPARE(narrow.charsPerLine(EscPosFont::a), 32);
    // 384 dots at 9 dots a character is 42.67, rounded down.
    QCOMPARE(narrow.charsPerLine(EscPosFont::b), 42);
    narrow.feed(3);
    narrow.cut();
    // The generator was not reset, so nothing comes before the feed. cut() adds its own feed of 5,
    // so that the last lines clear the blade.
    QCOMPARE(narrow.bytes(), _bytes({0x1b, 'd', 3, 0x1b, 'd', 5, 0x1d, 'V', 0}));
    // The no-break space becomes a plain space here, although EscPosCodePages::encode gives 0xff
    // for it in the same table.
    QCOMPARE(narrow.encode("’´»\u00a0•€"), QByteArray("''\" .\xd5"));
}

QTEST_GUILESS_MAIN(TestEscPosGenerator)
#include "tst_escpos_generator.moc"
