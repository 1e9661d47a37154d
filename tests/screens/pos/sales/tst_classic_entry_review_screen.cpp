// The review page of a committed entry in a shown window: opened through
// the window's pages, it shows the table and the lines and closes on
// "Nova entrada".
#include "classic_workspace_fixtures.h"

#include "screens/pos/shared/classic_button.h"
#include "screens/pos/shared/classic_canvas.h"
#include "screens/pos/sales/classic_entry_review_screen.h"
#include "screens/pos/host/classic_window_pages.h"
#include "support/task_starter.h"
#include "texts/pos_locale_controller.h"
#include "widgets/page_stack.h"

#include <QLabel>
#include <QTest>
#include <memory>

// Opens the review page through the same pages object the window uses, on a page stack that is
// really shown, and checks it from the outside by its labels, its button and the depth of the
// stack. One test covers the contents and the closing for a table and for a card; the other covers
// the scaling. In both, the review runs as a started task that stays open until the page is
// closed.
Q_DECLARE_METATYPE(ClassicBrand)

class TestClassicEntryReviewScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The expected title and button label are Portuguese, so the language must not depend on
        // the machine running the test.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        ClassicWorkspaceFixtures::setUpProcess();
    }

    void shownAndClosedWithNewEntry_data()
    {
        QTest::addColumn<bool>("commandCard");
        QTest::addColumn<QString>("position");
        QTest::addColumn<ClassicBrand>("brand");
        QTest::addColumn<QString>("title");
        // The commandCard flag decides between "Mesa" and "Comanda" in the title; the two rows
        // also cover one brand each.
        QTest::newRow("table") << false << "7" << ClassicBrand::kovra << "Mesa 7 · Entrada registada";
        QTest::newRow("card") << true << "123" << ClassicBrand::kestrow << "Comanda 123 · Entrada registada";
    }

    void shownAndClosedWithNewEntry()
    {
        QFETCH(bool, commandCard);
        QFETCH(QString, position);
        QFETCH(ClassicBrand, brand);
        QFETCH(QString, title);
        const std::unique_ptr<PageStack> shown = ClassicWorkspaceFixtures::shownStack();
        PageStack &stack = *shown;

        auto pages = std::make_shared<ClassicWindowPages>(&stack);
        // The second line carries markup in its reference and description, and has no details.
        const ClassicWorkspacePages::EntryReview review{
            .position = position,
            .userName = QStringLiteral("Rita"),
            .commandCard = commandCard,
            .lines = {{.reference = "CAF", .description = "Café", .details = "Sem açúcar", .quantity = "2"},
                      {.reference = "<b>", .description = "<b>Bolo</b>", .details = {}, .quantity = "1"}},
            .brand = brand};
        bool closed = false;
        // Started and not waited for: the task ends only when the page closes, and the click that
        // closes it comes later in this function.
        TaskStarter::start(&stack, pages->reviewEntry(review), [&closed] { closed = true; });

        auto *screen = qobject_cast<ClassicEntryReviewScreen *>(stack.top());
        QVERIFY(screen);
        QVERIFY(screen->isVisible());
        QCOMPARE(screen->title(), title);
        auto *shownTitle = screen->findChild<QLabel *>(QStringLiteral("entry-review-title"));
        QVERIFY(shownTitle);
        QCOMPARE(shownTitle->text(), title);
        QCOMPARE(screen->lineCount(), 2);
        // Server texts are shown as they are, never as markup.
        bool plain = false;
        // A QLabel left on its automatic format would take this text for rich text and show a bold
        // "Bolo", hence the check of the format and not just of the text.
        for (const QLabel *label : screen->findChildren<QLabel *>()) {
            if (label->text() == u"<b>Bolo</b>")
                plain = label->textFormat() == Qt::PlainText && label->isVisible();
        }
        QVERIFY(plain);
        QCOMPARE(screen->newEntryButton()->label(), QStringLiteral("Nova entrada"));
        QVERIFY(!closed);

        QTest::mouseClick(screen->newEntryButton(), Qt::LeftButton);
        // The task may end only after further events have run, so the flag is polled. A depth of 1
        // then means that the review has left the stack and the page below it remains.
        QTRY_VERIFY(closed);
        QCOMPARE(stack.depth(), 1);
    }

    // The page is drawn on the canvas, scaled as a whole: in a window half
    // as large again the lines' texts grow with the title and the button.
    void linesScaleWithTheCanvas()
    {
        const std::unique_ptr<PageStack> shown = ClassicWorkspaceFixtures::shownStack();
        PageStack &stack = *shown;
        auto pages = std::make_shared<ClassicWindowPages>(&stack);
        const ClassicWorkspacePages::EntryReview review{
            .position = "7",
            .userName = QStringLiteral("Rita"),
            .lines = {{.reference = "CAF", .description = "Café", .details = "Sem açúcar", .quantity = "2"}}};
        TaskStarter::start(&stack, pages->reviewEntry(review));
        auto *screen = qobject_cast<ClassicEntryReviewScreen *>(stack.top());
        QVERIFY(screen);
        // Twice the design size in both directions, so the canvas must settle at a scale of
        // exactly 2.0.
        stack.resize(2 * ClassicCanvas::designWidth, 2 * ClassicCanvas::designHeight);
        auto *canvas = screen->findChild<ClassicCanvas *>();
        QVERIFY(canvas);
        QTRY_COMPARE(canvas->scale(), 2.0);
        // Gives the pixel size of the first visible label with this text, or 0 if there is none,
        // so a missing label fails the comparison.
        const auto shownSize = [screen](const QString &text) {
            for (const QLabel *label : screen->findChildren<QLabel *>()) {
                if (label->text() == text && label->isVisible())
                    return label->font().pixelSize();
            }
            return 0;
        };
        // At scale 2.0, 40 pixels stand for 20 on the unscaled canvas, and the 30 of the details
        // for 15.
        QTRY_COMPARE(shownSize(QStringLiteral("Café")), 40);
        QCOMPARE(shownSize(QStringLiteral("2")), 40);
        QCOMPARE(shownSize(QStringLiteral("Sem açúcar")), 30);
        // Closes the page from code, in place of the button click, so the started review is not
        // left open.
        screen->finish();
    }
};

QTEST_MAIN(TestClassicEntryReviewScreen)
#include "tst_classic_entry_review_screen.moc"
