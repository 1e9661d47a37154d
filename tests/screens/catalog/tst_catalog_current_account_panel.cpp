// The stock-movement panel on screen against the fake back end: a table
// scrolled sideways goes back to its left edge when a new search goes out,
// and a field's checking message shows whichever road starts the search.
#include "../../services/catalog/catalog_fixture.h"

#include "shipped_icon_check.h"
#include "widget_reads.h"

#include "screens/catalog/catalog_current_account_controller.h"
#include "screens/catalog/catalog_current_account_panel.h"
#include "widgets/bv_value_list.h"
#include "widgets/value_list_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace CatalogFixture;

// The tests build a real panel over a real controller and act on its widgets, with the controller
// used directly for some triggers and for reading state. Showing the panel sends an opening search
// for the article its callback returns, so request counts start at one. That search has to be
// waited for before a test acts, or its reply would mix with what is being measured.
class TestCatalogCurrentAccountPanel : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        RowList rows;
        for (int i = 0; i < 3; ++i)
            rows << Row{{"Entidade", "C1"}, {"Nome", "Café Avenida"}, {"Descricao", "Venda ao balcão"},
                        {"Entrada", "1"}, {"Saida", QString::number(i)}};
        // Every search gets these three rows, whichever view or range it asks for, so a test need
        // only wait for a row count of 3.
        _backend->setDefaultReply(rowsReply(rows));
        _service = BrevantService::create({.api = _backend->url().toString()});
    }
    void cleanup()
    {
        _service.reset();
        delete _backend;
    }

    // The date fields' buttons show the calendar they open.
    void datesArePickedFromACalendar()
    {
        auto *controller = new CatalogCurrentAccountController(articles(_service), QDate(2024, 5, 31));
        CatalogCurrentAccountPanel panel(controller, [] { return QStringLiteral("CAFE1"); });
        for (const char *name : {"account-start-calendar", "account-end-calendar"}) {
            auto *calendar = panel.findChild<QToolButton *>(name);
            QVERIFY2(calendar, name);
            QVERIFY2(TestSupport::showsShippedIcon(calendar, QStringLiteral("calendar")), name);
        }
    }

    void newSearchScrollsTheTableBackToItsLeftEdge_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("Pesquisar") << "search";
        QTest::newRow("another view") << "view";
    }
    void newSearchScrollsTheTableBackToItsLeftEdge()
    {
        QFETCH(QString, trigger);
        auto *controller = new CatalogCurrentAccountController(articles(_service), QDate(2024, 5, 31));
        CatalogCurrentAccountPanel panel(controller, [] { return QStringLiteral("CAFE1"); });
        // The width is kept small so that the columns do not fit and the table can scroll
        // sideways.
        panel.resize(420, 480);
        panel.show();
        QTRY_COMPARE_WITH_TIMEOUT(panel.table()->rowCount(), 3, TestSupport::waitLimitMs);
        QScrollBar *sideways = panel.table()->horizontalScrollBar();
        // Without room to scroll, the maximum would be 0 and the final check for 0 would pass
        // without proving anything.
        QTRY_VERIFY_WITH_TIMEOUT(sideways->maximum() > 0, TestSupport::waitLimitMs);
        sideways->setValue(sideways->maximum());
        QCOMPARE(sideways->value(), sideways->maximum());
        // One trigger goes through the panel and the other straight to the controller, so the
        // table must return to the left edge even when the panel did not start the search.
        if (trigger == u"search")
            panel.searchPressed();
        else
            controller->chooseView(QStringLiteral("todos"));
        // Read with no wait in between: the scroll back belongs to the start of the search, not to
        // its reply.
        QCOMPARE(sideways->value(), 0);
        // The opening search and the one triggered above make two.
        QTRY_COMPARE_WITH_TIMEOUT(_backend->requestsFor("Catalog.CurrentAccount.Query").size(), 2,
                                  TestSupport::waitLimitMs);
    }

    // Each road that starts a search checks the form and shows the message
    // under the wrong field, sending nothing; putting the field right takes
    // the message away at once.
    void fieldMessageFollowsEveryRoad_data()
    {
        // The road is how the search is started. The field is the one given a bad value, and its
        // name also forms the name of the label expected to show the message.
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        const QString date = QStringLiteral("Indique uma data válida (aaaa-mm-dd).");
        const QString reference = QStringLiteral("Referência não indicada.");
        QTest::newRow("Pesquisar") << "button" << "end" << date;
        QTest::newRow("Pesquisar, blank reference") << "button" << "reference" << reference;
        QTest::newRow("Enter in the reference") << "enter" << "end" << date;
        QTest::newRow("Enter in a date") << "enter-date" << "end" << date;
        QTest::newRow("leaving a date") << "leave" << "end" << date;
        QTest::newRow("a date picked") << "pick" << "end" << date;
        QTest::newRow("another view") << "view" << "end" << date;
        QTest::newRow("another article") << "article" << "end" << date;
    }
    void fieldMessageFollowsEveryRoad()
    {
        QFETCH(QString, road);
        QFETCH(QString, field);
        QFETCH(QString, message);
        QString article = QStringLiteral("CAFE1");
        auto *controller = new CatalogCurrentAccountController(articles(_service), QDate(2024, 5, 31));
        CatalogCurrentAccountPanel panel(controller, [&article] { return article; });
        panel.resize(1000, 480);
        panel.show();
        panel.activateWindow();
        // Keyboard focus needs an active window; without it the hasFocus check and the road that
        // leaves a field by moving focus would not work.
        QVERIFY(QTest::qWaitForWindowActive(&panel, TestSupport::waitLimitMs));
        const auto sent = [this] { return _backend->requestsFor("Catalog.CurrentAccount.Query").size(); };
        // This is the opening search. Each road must leave the count at 1.
        QTRY_COMPARE_WITH_TIMEOUT(sent(), 1, TestSupport::waitLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->loading(), TestSupport::waitLimitMs);

        QLineEdit *wrong = field == u"reference" ? panel.referenceField() : panel.endField();
        wrong->setFocus();
        // The typed text replaces the selection, so the field ends up holding only the bad value:
        // a single blank, or a date that February does not have.
        wrong->selectAll();
        QTest::keyClicks(wrong, field == u"reference" ? QStringLiteral(" ") : QStringLiteral("2024-02-30"));
        // A label that is not shown reads as empty text, so one comparison covers both whether a
        // message is visible and what it says.
        const auto shown = [&panel](const char *name) {
            auto *label = panel.findChild<QLabel *>(name);
            return TestSupport::isShown(label) ? label->text() : QString();
        };
        // Typing the bad date brings no message by itself; that waits for one of the roads below.
        QCOMPARE(shown("account-end-message"), QString());

        if (road == u"button") {
            panel.searchButton()->click();
        } else if (road == u"enter") {
            QTest::keyClick(panel.referenceField(), Qt::Key_Return);
        } else if (road == u"enter-date") {
            QVERIFY(wrong->hasFocus());
            QTest::keyClick(wrong, Qt::Key_Return);
        } else if (road == u"leave") {
            // Focus is in the wrong field after the typing, so giving it to another field is what
            // leaves the date.
            panel.referenceField()->setFocus();
        } else if (road == u"pick") {
            // The start date is picked while the end date is the wrong one, so a good pick must
            // still bring up the message under the other field.
            panel.findChild<QToolButton *>("account-start-calendar")->click();
            QTRY_VERIFY(TestSupport::isShown(panel.findChild<QDialog *>()));
            panel.findChild<QDialog *>()->accept();
        } else if (road == u"view") {
            panel.viewList()->openPicker();
            QTRY_VERIFY(panel.viewList()->findChild<ValueListDialog *>());
            auto *choices = panel.viewList()->findChild<ValueListDialog *>()->findChild<QListWidget *>();
            const auto items = choices->findItems(QStringLiteral("Abertos"), Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            // The click goes to the viewport because item rectangles are given in its coordinates.
            QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualItemRect(items.first()).center());
            // The view changes even though the wrong date keeps the search from going out.
            QTRY_COMPARE(controller->view(), QStringLiteral("aberto"));
        } else {
            // Showing the panel again makes it ask the callback for the article, and the callback
            // reads this variable by reference.
            panel.hide();
            article = QStringLiteral("CAFE2");
            panel.show();
            QTRY_COMPARE(controller->reference(), QStringLiteral("CAFE2"));
        }
        // For the field "end" this gives "account-end-message". The byte array is kept in a
        // variable because the pointers taken from it below are valid only while it lives.
        const QByteArray wrongName = "account-" + field.toLatin1() + "-message";
        QTRY_COMPARE(shown(wrongName.constData()), message);
        for (const char *name : {"account-reference-message", "account-start-message", "account-end-message"}) {
            if (wrongName != name)
                QCOMPARE(shown(name), QString());
        }
        // Time for a stray request to reach the server before the count is read.
        QTest::qWait(50);
        QCOMPARE(sent(), 1);

        // Put right, the field loses its message before any search.
        wrong->setFocus();
        wrong->selectAll();
        QTest::keyClicks(wrong, field == u"reference" ? QStringLiteral("CAFE3") : QStringLiteral("2024-04-30"));
        QCOMPARE(shown(wrongName.constData()), QString());
    }
};

QTEST_MAIN(TestCatalogCurrentAccountPanel)
#include "tst_catalog_current_account_panel.moc"
