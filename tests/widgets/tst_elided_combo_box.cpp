// A drop-down list whose chosen entry is longer than the box: shown on one
// line, cut with an ellipsis, never clipped mid-letter; whole when it fits.
#include "widgets/elided_combo_box.h"

#include <QAbstractItemView>
#include <QStyledItemDelegate>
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

    // The list it opens shows every entry whole, however narrow the box,
    // also under a sheet that outlines the box and with the plain item
    // drawing the salesperson's lists use.
    void theOpenListShowsEveryEntryWhole_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("plainItems");
        QTest::newRow("plain") << QString() << false;
        QTest::newRow("outlined") << QStringLiteral("QComboBox { border: 1px solid gray; border-radius: 6px; "
                                                    "padding: 5px 7px; }"
                                                    "QComboBox QAbstractItemView::item { padding: 0px 8px; }")
                                  << true;
    }

    void theOpenListShowsEveryEntryWhole()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, plainItems);
        QWidget page;
        page.setStyleSheet(sheet);
        auto *box = new ElidedComboBox(&page);
        const QStringList entries{QStringLiteral("Normal 23%"), QStringLiteral("Intermédia 13%"),
                                  QStringLiteral("Restauração e similares, Lisboa e Vale do Tejo")};
        box->addItems(entries);
        if (plainItems)
            box->setItemDelegate(new QStyledItemDelegate(box));
        box->setFixedWidth(110);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        box->showPopup();
        QAbstractItemView *view = box->view();
        QTRY_VERIFY(view->isVisible());
        for (int row = 0; row < entries.size(); ++row) {
            const int needed = view->fontMetrics().horizontalAdvance(entries.at(row));
            QVERIFY2(view->visualRect(view->model()->index(row, 0)).width() > needed, qPrintable(entries.at(row)));
        }
        box->hidePopup();
    }
};

QTEST_MAIN(TestElidedComboBox)
#include "tst_elided_combo_box.moc"
