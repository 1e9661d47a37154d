// The repair editor's tab bar: the tabs share its width alike, the bar
// never narrower than 700, and a label takes at most two lines, a longer
// one cut with an ellipsis and read whole in its tooltip.
#include "screens/repairs/repair_tab_bar.h"

#include <QTest>

class TestRepairTabBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tabsShareTheBarAndStopAtTwoLines_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("shown");
        QTest::newRow("narrow page") << 500 << 700;
        QTest::newRow("wide page") << 1400 << 1400;
    }
    void tabsShareTheBarAndStopAtTwoLines()
    {
        QFETCH(int, width);
        QFETCH(int, shown);
        const QString longLabel =
            QStringLiteral("Histórico de todos os documentos, mensagens e ficheiros desta reparação e do seu cliente");
        RepairTabBar bar;
        bar.setLabels({"Dados Gerais", "Ações", "Laboratório", "Variáveis", "Facturação", "Histórico/Mensagens",
                       longLabel});
        bar.resize(width, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.width(), shown);
        int narrowest = bar.width(), widest = 0, total = 0;
        for (int index = 0; index < bar.count(); ++index) {
            narrowest = qMin(narrowest, bar.tabRect(index).width());
            widest = qMax(widest, bar.tabRect(index).width());
            total += bar.tabRect(index).width();
            QVERIFY2(bar.tabText(index).count(u'\n') <= 1, qPrintable(bar.tabText(index)));
        }
        QVERIFY(widest - narrowest <= 1);
        QCOMPARE(total, shown);
        QCOMPARE(bar.tabText(1), "Ações");
        QCOMPARE(bar.tabToolTip(1), "");
        const QStringList cut = bar.tabText(6).split(u'\n');
        QCOMPARE(cut.size(), 2);
        QVERIFY(cut.last().endsWith(u'…'));
        QCOMPARE(bar.tabToolTip(6), longLabel);
    }
};

QTEST_MAIN(TestRepairTabBar)
#include "tst_repair_tab_bar.moc"
