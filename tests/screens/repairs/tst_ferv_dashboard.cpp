// The repair dashboard: dashes for missing figures, the ring's share, the
// event dates, the activity kinds and the layout by width.
#include "screens/repairs/ferv_dashboard.h"
#include "task_runner.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/elided_label.h"

#include <QLabel>
#include <QTest>

// Test data columns are stored as QVariant, so Row must be a declared meta-type before
// addColumn<Row>() and QFETCH can use it.
Q_DECLARE_METATYPE(Row)

class TestFervDashboard : public QObject {
    Q_OBJECT

    static QString _text(const QWidget &widget, const QString &name)
    {
        const auto *label = widget.findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

private Q_SLOTS:
    void figures_data()
    {
        QTest::addColumn<Row>("summary");
        QTest::addColumn<QString>("clients");
        QTest::addColumn<QString>("month");
        QTest::addColumn<double>("ring");
        QTest::newRow("empty") << Row() << "—" << "— este mês" << 0.0;
        QTest::newRow("three quarters") << Row{{"Clientes", "12"}, {"ClientesMes", "3"}, {"TaxaConclusao", "75.5"}}
                                        << "12" << "3 este mês" << 0.755;
        // The comma is read as a decimal point: "75,5" gives 75.5 / 100 = 0.755, the same as the
        // row above.
        QTest::newRow("rate with a decimal comma")
            << Row{{"TaxaConclusao", "75,5"}} << "—" << "— este mês" << 0.755;
        // A rate that is no number counts as 0, so the ring is empty rather than missing.
        QTest::newRow("rate not a number") << Row{{"TaxaConclusao", "n/d"}} << "—" << "— este mês" << 0.0;
    }
    void figures()
    {
        QFETCH(Row, summary);
        QFETCH(QString, clients);
        QFETCH(QString, month);
        QFETCH(double, ring);
        FervDashboard dashboard;
        dashboard.resize(1200, 900);
        // In order: the session, the summary, the activities and the loading flag, which is off
        // here.
        dashboard.setData({}, summary, {}, false, std::nullopt);
        QCOMPARE(_text(dashboard, "ferv-kpi-Clientes"), clients);
        QCOMPARE(_text(dashboard, "ferv-kpi-month-Clientes"), month);
        // The share is checked twice, as calculated and as handed to the ring. QCOMPARE allows
        // doubles a tiny relative difference, so the division by 100 need not give exactly the
        // literal 0.755.
        QCOMPARE(FervDashboard::completion(summary), ring);
        const auto *drawn = dashboard.findChild<RepairCompletionRing *>("ferv-ring");
        QVERIFY(drawn);
        QCOMPARE(drawn->fraction(), ring);
    }

    void eventDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("today") << "2025-03-12T09:05:00" << "Hoje, 09:05";
        QTest::newRow("today with a blank") << "2025-03-12 18:40:00" << "Hoje, 18:40";
        // Calendar days count, not hours: 23:59 is only 20 h 1 min before the 20:00 used as now,
        // yet it is already "Ontem".
        QTest::newRow("yesterday") << "2025-03-11T23:59:00" << "Ontem, 23:59";
        QTest::newRow("two days ago") << "2025-03-10T08:00:00" << "10/03/2025, 08:00";
        // Only today and yesterday have a word; a day ahead shows its full date, like an older
        // one.
        QTest::newRow("tomorrow") << "2025-03-13T08:00:00" << "13/03/2025, 08:00";
        // A text that cannot be read as a date is shown unchanged.
        QTest::newRow("not a date") << "ontem à tarde" << "ontem à tarde";
    }
    void eventDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // The current time is passed in, so the rows hold on whatever day the test runs.
        QCOMPARE(FervDashboard::eventDate(text, QDateTime(QDate(2025, 3, 12), QTime(20, 0))), shown);
    }

    void activities()
    {
        FervDashboard dashboard;
        dashboard.resize(1200, 900);
        dashboard.setData({}, {}, {}, true, std::nullopt);
        QVERIFY(!dashboard.findChild<QLabel *>("ferv-no-activities")); // not while loading
        // The same empty list with the loading flag off: only now does the dashboard say that
        // there are no activities.
        dashboard.setData({}, {}, {}, false, std::nullopt);
        QVERIFY(dashboard.findChild<QLabel *>("ferv-no-activities"));
        dashboard.setData({}, {},
                          {Row{{"Tipo", "Ordem"}, {"Referencia", "7"}, {"Descricao", "Ecrã"}},
                           Row{{"Tipo", "cliente"}, {"Descricao", "Ana"}}},
                          false, std::nullopt);
        // The kind is compared with its case: "Ordem" with a capital falls back to "Artigo", while
        // "cliente" is recognised. A row without Referencia keeps a bare "#".
        const auto lines = dashboard.findChildren<ElidedLabel *>("ferv-activity");
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0)->text(), "Artigo #7 — Ecrã"); // only "ordem" is an order
        QCOMPARE(lines.at(1)->text(), "Cliente # — Ana");
    }

    // A long activity stops at two lines, the second ending in an ellipsis,
    // never cut through a line.
    void activityLineStopsAtTwoLines()
    {
        FervDashboard dashboard;
        dashboard.resize(700, 900);
        // Twelve times 27 characters make 324, more than two lines hold at this width.
        const QString description = QStringLiteral("Troca do ecrã e da bateria ").repeated(12);
        dashboard.setData({}, {}, {Row{{"Tipo", "ordem"}, {"Referencia", "7"}, {"Descricao", description}}}, false,
                          std::nullopt);
        // The lines are worked out for the label's real width, which it gets from the layout once
        // shown; hence the QTRY below.
        dashboard.show();
        auto *line = dashboard.findChild<ElidedLabel *>("ferv-activity");
        QVERIFY(line);
        QCOMPARE(line->maxLines(), 2);
        QTRY_COMPARE(line->shownLines().size(), 2);
        QVERIFY(line->shownLines().last().endsWith(u'…'));
        // The label must be at least as tall as its text needs at this width, or the second line
        // would be cut through.
        QVERIFY(line->height() >= line->heightForWidth(line->width()));
    }

    // The word before an activity's number stands as written, in an English
    // interface too; the card around it is translated.
    void activityWordsStandAsWritten()
    {
        // The translations must be loaded before the language is switched, or the English
        // interface would have no texts to show.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        FervDashboard dashboard;
        dashboard.resize(1200, 900);
        dashboard.setData({}, {},
                          {Row{{"Tipo", "ordem"}, {"Referencia", "7"}, {"Descricao", "Ecrã"}},
                           Row{{"Tipo", "cliente"}, {"Referencia", "C1"}, {"Descricao", "Ana"}}},
                          false, std::nullopt);
        QStringList shown;
        for (ElidedLabel *line : dashboard.findChildren<ElidedLabel *>("ferv-activity"))
            shown << line->text();
        // Read while English is still in force, as are the lines above.
        const bool titleTranslated = _text(dashboard, "ferv-welcome") != "Bem-vindo ao FERV";
        // Language and translations are put back before the first QCOMPARE: a failed comparison
        // returns from the function at once and would leave English on for the tests that follow.
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(shown, QStringList({"Ordem #7 — Ecrã", "Cliente #C1 — Ana"}));
        // Shows that English really was in use; without it the Portuguese words above would prove
        // nothing.
        QVERIFY(titleTranslated);
    }

    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("greeting");
        // The rows stand on both sides of each limit: 650 is the last width with one column and no
        // greeting, 651 the first with two, and 1101 the first with four.
        QTest::newRow("650") << 650 << 1 << false;
        QTest::newRow("651") << 651 << 2 << true;
        QTest::newRow("1100") << 1100 << 2 << true;
        QTest::newRow("1101") << 1101 << 4 << true;
    }
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(bool, greeting);
        QCOMPARE(FervDashboard::layoutFor(width).columns, columns);
        QCOMPARE(FervDashboard::layoutFor(width).greeting, greeting);
        FervDashboard dashboard;
        dashboard.resize(width, 900);
        dashboard.setData({"s", "1", "Loja", "ana", "PT"}, {}, {}, false, std::nullopt);
        // The pointer becomes a bool: in the narrow layout the greeting label does not exist at
        // all, rather than being hidden.
        QCOMPARE(bool(dashboard.findChild<QLabel *>("ferv-greeting")), greeting);
        // The round person badge closes the row in every width.
        const auto *badge = dashboard.findChild<QWidget *>("ferv-person-badge");
        QVERIFY(badge);
        // Equal sides keep the badge a circle and not an oval when the row gets tight.
        QCOMPARE(badge->width(), badge->height());
    }
};

// Widgets are built and shown here, so the tests need a full QApplication.
QTEST_MAIN(TestFervDashboard)
#include "tst_ferv_dashboard.moc"
