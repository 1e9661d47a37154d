// The date pickers' calendar: month and weekday names in the interface
// language, the locale's where Qt has labels of its own for it and the
// catalogues' where it has none.
#include "support/json_support.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/bv_calendar.h"
#include "widgets/calendar_names.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// Covers the names a calendar shows and the widget that shows them. CalendarNames is tested first,
// with a temporary folder in place of Qt's translations and with locales given by hand; then
// BvCalendar is opened and read through its month bar, weekday heads and arrows. The language is
// process-wide state, so it is handed back to the device after each test, while the catalogue is
// loaded once and cleared at the end.
class TestBvCalendar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        BvTranslations::loadFromJson(JsonSupport::readFile(QStringLiteral(":/assets/bv_translations.json")), "[]");
    }

    void cleanup() { PosLocaleController::followDevice(); }

    void cleanupTestCase() { BvTranslations::clear(); }

    // Whether Qt has labels of its own decides whose names are shown.
    void namesBySource()
    {
        // The folder starts empty, so as far as CalendarNames can tell Qt has no labels for any
        // language.
        QTemporaryDir qtFolder;
        QVERIFY(qtFolder.isValid());
        PosLocaleController::useConfiguredCode(QStringLiteral("ga"));
        const CalendarNames irish = CalendarNames::current(qtFolder.path());
        QVERIFY(irish.ours());
        // Months count from 1, and weekdays from Monday as 1 to Sunday as 7, as in QLocale: 4 is
        // Thursday.
        QCOMPARE(irish.month(3), QStringLiteral("Márta"));
        QCOMPARE(irish.weekday(4), QStringLiteral("Déardaoin"));
        QCOMPARE(irish.weekdayHead(7), QStringLiteral("D"));

        // An empty file is enough: its presence alone moves French from the catalogue's names to
        // the locale's.
        QFile french(QDir(qtFolder.path()).filePath(QStringLiteral("qtbase_fr.qm")));
        QVERIFY(french.open(QIODevice::WriteOnly));
        french.close();
        PosLocaleController::useConfiguredCode(QStringLiteral("fr"));
        const CalendarNames qts = CalendarNames::current(qtFolder.path());
        QVERIFY(!qts.ours());
        const QLocale locale(QLocale::French, QLocale::France);
        QCOMPARE(qts.month(3), locale.standaloneMonthName(3));
        QCOMPARE(qts.weekdayHead(1), locale.standaloneDayName(1, QLocale::ShortFormat));
    }

    // A day written out: the locale's long date without its weekday,
    // wherever the locale puts it; ours, day, month and year.
    void shortDates_data()
    {
        QTest::addColumn<bool>("ours");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("day");
        // 5 March 2025 is a Wednesday. The long French date opens with "mercredi", which has to go
        // together with the space after it.
        QTest::newRow("French") << false << "fr-FR" << QLocale(QLocale::French, QLocale::France) << "5 mars 2025";
        QTest::newRow("German") << false << "de-DE" << QLocale(QLocale::German, QLocale::Germany) << "5. März 2025";
        // Here a comma follows the weekday and must go too, while the one between day and year
        // stays.
        QTest::newRow("US English") << false << "en-US" << QLocale(QLocale::English, QLocale::UnitedStates)
                                    << "March 5, 2025";
        // Japanese writes the weekday after the date, so cutting only at the front would leave it
        // in.
        QTest::newRow("weekday last") << false << "ja-JP" << QLocale(QLocale::Japanese, QLocale::Japan)
                                      << "2025年3月5日";
        // With ours set, the order is fixed as day, month, year, and the month's name comes from
        // the catalogue.
        QTest::newRow("ours") << true << "ga-IE" << QLocale(QLocale::Irish, QLocale::Ireland) << "5 Márta 2025";
    }

    void shortDates()
    {
        QFETCH(bool, ours);
        QFETCH(QString, tag);
        QFETCH(QLocale, locale);
        QFETCH(QString, day);
        QCOMPARE(CalendarNames(ours, tag, locale).shortDate(QDate(2025, 3, 5)), day);
    }

    // A language Qt lacks: the bar and the heads take the catalogue's names,
    // and follow a change of language.
    void calendarShowsTheNames()
    {
        // Set before the calendar is built, so the first names checked are those it was made with;
        // the change to "gl" further down checks an open one.
        PosLocaleController::useConfiguredCode(QStringLiteral("eu"));
        BvCalendar calendar;
        // The range reaches far past the months visited below, so it never stops the arrows.
        calendar.setDateRange(QDate(1900, 1, 1), QDate(2200, 1, 1));
        calendar.setSelectedDate(QDate(2025, 3, 5));
        calendar.show();
        const CalendarNames names = CalendarNames::current();
        QVERIFY(names.ours());
        QCOMPARE(calendar.monthText(), QStringLiteral("martxoa"));
        QStringList heads;
        const int first = int(calendar.grid()->firstDayOfWeek());
        // Turns a column into a weekday from 1 to 7, starting at the grid's first day. With Sunday
        // first (7), column 0 gives (6 + 0) % 7 + 1 = 7 and column 1 gives (6 + 1) % 7 + 1 = 1,
        // Monday.
        for (int column = 0; column < 7; ++column)
            heads.append(names.weekdayHead((first - 1 + column) % 7 + 1));
        QCOMPARE(calendar.weekdayHeads(), heads);
        QVERIFY(calendar.weekdayHeads().contains(QStringLiteral("l"))); // larunbata

        calendar.findChild<QToolButton *>(QStringLiteral("nextMonth"))->click();
        QCOMPARE(calendar.monthText(), QStringLiteral("apirila"));

        // The bar stood at April and must still do so: a change of language renames the month but
        // does not go back to the selected date in March.
        PosLocaleController::useConfiguredCode(QStringLiteral("gl"));
        QCOMPARE(calendar.monthText(), QStringLiteral("abril"));
        calendar.findChild<QToolButton *>(QStringLiteral("previousMonth"))->click();
        QCOMPARE(calendar.monthText(), QStringLiteral("marzo"));
        // The bar's text and the grid are read separately, so this catches an arrow that moves one
        // without the other.
        QCOMPARE(calendar.grid()->monthShown(), 3);
    }

    // The arrows say where they go, in the interface language.
    void arrowsAreNamed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::newRow("Portuguese") << "pt-PT" << "Mês anterior" << "Mês seguinte";
        QTest::newRow("English") << "en-GB" << "Previous month" << "Next month";
        QTest::newRow("Basque") << "eu" << "Aurreko hilabetea" << "Hurrengo hilabetea";
    }

    void arrowsAreNamed()
    {
        QFETCH(QString, language);
        QFETCH(QString, previous);
        QFETCH(QString, next);
        BvCalendar calendar;
        // The language is chosen after the calendar is built, so the tooltips have to be renewed
        // by the change itself.
        PosLocaleController::useConfiguredCode(language);
        QCOMPARE(calendar.findChild<QToolButton *>(QStringLiteral("previousMonth"))->toolTip(), previous);
        QCOMPARE(calendar.findChild<QToolButton *>(QStringLiteral("nextMonth"))->toolTip(), next);
    }
};

QTEST_MAIN(TestBvCalendar)
#include "tst_bv_calendar.moc"
