// Colour texts of the kanban boards and the palette's swatches.
#include "widgets/kanban_card_colors.h"

#include <QTest>

// Two functions with different strictness are covered: kanbanColor accepts loose text and falls
// back to a fixed colour, while isKanbanHexColour only says whether a text is a full "#" and six
// digits.
class TestKanbanCardColors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Texts that are not understood all give #1b7485, so that value in the second column means the
    // fallback.
    void colourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rgb");
        QTest::newRow("six digits") << "1a2B3c"
                                    << "#1a2b3c";
        QTest::newRow("leading #") << "#1A2B3C"
                                   << "#1a2b3c";
        // The "#" is dropped wherever it stands, so "1A2#B3C" is read as 1A2B3C.
        QTest::newRow("# between the digits") << "1A2#B3C"
                                              << "#1a2b3c";
        QTest::newRow("five digits") << "#12345"
                                     << "#1b7485";
        QTest::newRow("seven digits") << "#1234567"
                                      << "#1b7485";
        // Six good digits are not enough: the trailing line break is neither trimmed nor ignored.
        QTest::newRow("a line break is no digit") << "#123456\n"
                                                  << "#1b7485";
        QTest::newRow("Navy") << "Navy"
                              << "#000080";
        QTest::newRow("NAVY") << "NAVY"
                              << "#000080";
        QTest::newRow("gray") << "gray"
                              << "#9e9e9e";
        QTest::newRow("grey") << "Grey"
                              << "#9e9e9e";
        QTest::newRow("teal") << "teal"
                              << "#009688";
        // A "#" rules out the name lookup, although "navy" alone is known.
        QTest::newRow("a name with #") << "#navy"
                                       << "#1b7485";
        QTest::newRow("unknown name") << "magenta"
                                      << "#1b7485";
        QTest::newRow("empty") << ""
                               << "#1b7485";
    }

    void colourTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, rgb);
        const QColor colour = kanbanColor(text);
        // name() gives lower-case #rrggbb without the alpha, which is why the alpha is compared
        // separately.
        QCOMPARE(colour.name(), rgb);
        QCOMPARE(colour.alpha(), 255);
    }

    void paletteAndCardColours()
    {
        QCOMPARE(kanbanPaletteSwatches().size(), 13);
        QCOMPARE(kanbanPaletteSwatches().at(1), QStringLiteral("#1B7485")); // the fallback colour
        for (const QString &swatch : kanbanPaletteSwatches())
            QVERIFY(isKanbanHexColour(swatch));
        QCOMPARE(KanbanCardColor::all().size(), 13);
        QCOMPARE(KanbanCardColor::all().first().code, QStringLiteral("White"));
        QCOMPARE(KanbanCardColor::all().last().label, QStringLiteral("Roxo"));
        // Refused here for want of the "#", though kanbanColor takes six bare digits.
        QVERIFY(!isKanbanHexColour(QStringLiteral("123456")));
        QVERIFY(!isKanbanHexColour(QStringLiteral("#12345G")));
        QVERIFY(isKanbanHexColour(QStringLiteral("#abcdef")));
    }
};

// No window is made, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestKanbanCardColors)
#include "tst_kanban_card_colors.moc"
