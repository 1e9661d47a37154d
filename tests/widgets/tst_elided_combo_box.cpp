// A drop-down list whose chosen entry is longer than the box: shown on one
// line, cut with an ellipsis, never clipped mid-letter; whole when it fits.
#include "widgets/elided_combo_box.h"

#include <QTest>

class TestElidedComboBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theChosenEntryIsCutWithAnEllipsis_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");
        QTest::newRow("narrow") << 120 << true;
        QTest::newRow("wide") << 600 << false;
    }

    void theChosenEntryIsCutWithAnEllipsis()
    {
        QFETCH(int, width);
        QFETCH(bool, cut);
        const QString name = QStringLiteral("Padaria Central e Pastelaria do Bairro Alto, Lda.");
        ElidedComboBox box;
        box.addItem(name, QStringLiteral("1"));
        box.resize(width, 32);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QString shown = box.shownText();
        QCOMPARE(shown.endsWith(QChar(0x2026)), cut);
        QCOMPARE(shown == name, !cut);
        if (cut)
            QVERIFY(name.startsWith(shown.chopped(1)));
        QVERIFY(box.grab().width() > 0); // it paints
    }
};

QTEST_MAIN(TestElidedComboBox)
#include "tst_elided_combo_box.moc"
