// The classic sales screen in a real window (Xvfb when available) against
// the fake back end: a sale across two category pages, command-card digits,
// what each terminal kind hides, the article badge, screenshots and a check
// that no text is clipped; the payment page drawn on the same canvas.
#include "demo_catalogue.h"
#include "demo_pos.h"
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/services/tickets/product_image_cache.h"
#include "screens/pos/payment/classic_payment_document.h"
#include "screens/pos/payment/classic_payment_screen.h"
#include "screens/pos/shared/classic_brand_header.h"
#include "screens/pos/shared/classic_button.h"
#include "screens/pos/shared/classic_canvas.h"
#include "screens/pos/shared/classic_label.h"
#include "screens/pos/sales/classic_grids.h"
#include "screens/pos/host/classic_pos_host.h"
#include "screens/pos/sales/classic_pos_screen.h"
#include "screens/pos/sales/classic_ticket_list.h"
#include "screens/pos/sales/classic_workspace.h"
#include "support/money_text.h"
#include "support/task_starter.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"
#include "widgets/elided_label.h"
#include "widgets/page_stack.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

// Opens real sales and payment windows on a fake back end, sends them mouse and key events, and
// compares what the screen, the workspace behind it and the back end then hold. A tap on an
// article becomes an insert request; the back end records it and returns it in the next ticket
// read, so the lines and totals checked are the server's. Insertions and reads finish later,
// through the event loop, so tests wait on workspace state before comparing. The back end must
// outlive the window that talks to it, so it is declared first. A few tests need no shop and check
// formatting functions or single widgets.
Q_DECLARE_METATYPE(PosTerminal)

namespace {

// A layout of twelve categories (two pages of the category grid), each
// with two articles named after it: "A<n>" and "B<n>".
QString _layout()
{
    // One arg() call replaces each %1 in the string, so a single number names the category and
    // both its articles: n = 9 gives category 9, "Família 9", with A9 and B9.
    QString xml = QStringLiteral("<Familias>");
    for (int n = 1; n <= 12; ++n) {
        xml += QStringLiteral("<Codigo_Familia Codigo=\"%1\" Descricao=\"Família %1\">"
                              "<Produto Codigo_Produto=\"A%1\" Descricao_Produto=\"Artigo A%1\"/>"
                              "<Produto Codigo_Produto=\"B%1\" Descricao_Produto=\"Artigo B%1\"/>"
                              "</Codigo_Familia>")
                   .arg(n);
    }
    return xml + QStringLiteral("</Familias>");
}

// A shop on the fake back end whose table 0 (and any card) holds ticket 7
// with the lines inserted so far, each at 1,25 a unit.
struct Shop {
    // Its handlers run whenever a request is served, which happens while a test waits in the event
    // loop.
    FakeBackend backend;
    // Shared by two handlers: the insert handler appends and the ticket read lists the content
    // again. Repeats are kept, so three taps on A1 give three entries and three ticket lines.
    QStringList inserted; // references, in arrival order

    // Two handlers capture this object's address, so a Shop has to stay where it was built for as
    // long as its back end can answer.
    Shop()
    {
        // qFatal ends the whole run rather than one test, since none of the shop tests could go on
        // without a listening back end.
        if (!backend.listenTrusted())
            qFatal("the fake back end did not start");
        backend.setMobReply(QStringLiteral("POS.Config"),
                            FakeBackend::ok(FakeBackend::mobRows(
                                {{{"Tipo_Documento", "FS"}, {"Data_Acesso", "2024-03-01 10:15:00"}}})));
        backend.setMobReply(QStringLiteral("POS.XML"), FakeBackend::ok(FakeBackend::mobResult(_layout())));
        backend.setMobReply(QStringLiteral("POS.Catalog"), FakeBackend::ok(FakeBackend::mobRows({})));
        // One request name serves two kinds of read, told apart by the query's first character: a
        // leading "-" asks for the ticket at a position, anything else for that ticket's lines.
        backend.setMobResponder(QStringLiteral("POS.Get"), [this](const FakeBackend::Request &request) {
            const QString query = request.elementText(QStringLiteral("Query"));
            // The position is echoed from the query, so "-42" is answered with Mesa 42 and ticket
            // 7. That is how a card number never set up beforehand can still become the active
            // position.
            if (query.startsWith(u'-')) {
                return FakeBackend::ok(FakeBackend::mobRows({{{"Mesa", query.mid(1)},
                                                              {"Talao", "7"},
                                                              {"Tipo_Documento", "FS"},
                                                              {"Data_Talao", "2024-03-01 10:15:00"}}}));
            }
            RowList rows;
            for (int i = 0; i < inserted.size(); ++i) {
                rows.append({{"Numero_Linha", QString::number(i + 1)},
                             {"Referencia", inserted[i]},
                             {"Descricao", QStringLiteral("Artigo ") + inserted[i]},
                             {"Quantidade", "1"},
                             {"Valor_Linha_Total", "1,25"},
                             {"Valor_Linha", "1,02"},
                             {"Valor_Imposto", "0,23"}});
            }
            return FakeBackend::ok(FakeBackend::mobRows(rows));
        });
        backend.setMobReply(QStringLiteral("POS.Lines"), FakeBackend::ok(FakeBackend::mobRows({})));
        // Only the reference is read from the request, so each insertion counts as one line of one
        // unit, whatever quantity was sent. Nothing is refused: the answer is OK for unknown
        // references too.
        backend.setMobResponder(QStringLiteral("POS.Insert"), [this](const FakeBackend::Request &request) {
            inserted.append(request.elementText(QStringLiteral("Reference")));
            return FakeBackend::ok(FakeBackend::mobRows({{{"Status", "OK"}}}));
        });
    }
};

// Owns the host; the pointers from screen() and workspace() come from it and must not be kept
// after the Window is gone. Tests declare it after their Shop, so it is destroyed first.
struct Window {
    std::unique_ptr<ClassicPosHost> host;
    ClassicPosScreen *screen() const { return host->screen(); }
    ClassicWorkspace *workspace() const { return host->workspace(); }
};

// Returns only once the start has ended and categories are there, so a test can tap right away. An
// empty exit function is allowed when the test never leaves the screen.
Window _open(Shop &shop, PosTerminal terminal, QSize size = {}, std::function<void()> exit = {})
{
    Window window;
    window.host = std::make_unique<ClassicPosHost>(PosScreenContext{
        .data = PosOperationTest::session(shop.backend), .terminal = terminal, .exit = std::move(exit)});
    // A default-built QSize is -1 x -1 and so not valid, which leaves the host at the size it
    // chooses itself.
    if (size.isValid())
        window.host->resize(size);
    window.host->show();
    if (!QTest::qWaitForWindowExposed(window.host.get(), TestSupport::waitLimitMs))
        qFatal("the window was not shown");
    ClassicWorkspace *ws = window.workspace();
    // The start may already have ended while the exposure was awaited, and a spy sees only signals
    // emitted after it is made, so startDone() is asked first. No events run between that question
    // and the spy, so the signal can't slip through. The limit is two minutes.
    if (!ws->startDone() && !QSignalSpy(ws, &ClassicWorkspace::startEnded).wait(120000))
        qFatal("the point of sale's start did not end");
    // A start can end without having loaded a layout, so the end alone isn't enough. The
    // workspace's status message is printed as the likely cause.
    if (ws->categories().isEmpty())
        qFatal("the point of sale started without categories: %s", qPrintable(ws->status().value_or(QString())));
    return window;
}

// The demo shop of ./scripts/run.sh --demo on the fake back end, and a
// restaurant terminal on table 0 selling in it.
struct DemoTerminal {
    // Declared first and therefore destroyed last: members go in reverse order, so the host is
    // gone before the back end it talks to.
    FakeBackend backend;
    // Null until the first open(), which makes it the mark of whether the back end has been set
    // up.
    std::shared_ptr<const DemoCatalogue> catalogue;
    // Null before the first open() and between close() and the next one.
    std::unique_ptr<ClassicPosHost> host;

    // Opens the screen; again after close(), on the same back end, as the
    // workspace opens it again in one session.
    ClassicPosHost *open(QSize size)
    {
        // The set-up runs for the first opening only. Later ones find the same listening back end
        // with the requests it has already logged.
        if (!catalogue) {
            // With the variable unset the path would begin at "/tools", so the run stops below
            // with "the demo data does not read" unless such a file exists.
            QFile file(qEnvironmentVariable("BREVANT_SOURCE_DIR")
                       + QStringLiteral("/tools/fake_backend/demo_data.json"));
            if (!file.open(QIODevice::ReadOnly))
                qFatal("the demo data does not read");
            const QJsonObject data = QJsonDocument::fromJson(file.readAll()).object();
            // Listening comes before the session fields are built, because they take the back
            // end's address.
            if (!backend.listenTrusted())
                qFatal("the fake back end did not start");
            DemoPos::install(backend, DemoPos::fromJson(data));
            catalogue = DemoCatalogue::fromJson(data.value(QStringLiteral("catalogue")).toObject());
            installDemoCatalogue(backend, catalogue);
        }
        // The user name "demo" is also the text the payment page test looks for under the brand
        // header, so the two must change together.
        GlobalData::Fields fields{.empresa = QStringLiteral("1"),
                                  .sessao = PosOperationTest::sessionId,
                                  .codigoLingua = QStringLiteral("PT"),
                                  .utilizador = QStringLiteral("demo"),
                                  .caminho = demoImageBase(backend),
                                  .apiUrl = backend.url().toString()};
        // Assigning here would destroy a host still open at once, without the deferred deletion
        // that close() imitates.
        host = std::make_unique<ClassicPosHost>(
            PosScreenContext{.data = GlobalData(fields), .terminal = PosTerminal::restaurante});
        host->resize(size);
        host->show();
        if (!QTest::qWaitForWindowExposed(host.get(), TestSupport::waitLimitMs))
            qFatal("the window was not shown");
        ClassicWorkspace *ws = host->workspace();
        // Both conditions count: a workspace that is merely idle hasn't proved that its layout
        // arrived, and one with categories may still be busy reading the ticket.
        if (!QTest::qWaitFor([ws] { return !ws->busy() && !ws->categories().isEmpty(); }, TestSupport::waitLimitMs))
            qFatal("the point of sale did not start");
        return host.get();
    }

    // The screen goes as the workspace lets it go: later, from the loop.
    void close()
    {
        // Ownership is given up before deleteLater(), otherwise the unique_ptr would delete the
        // host a second time. An open host is required, as the released pointer is used unchecked.
        host.release()->deleteLater();
        // Deferred deletions normally wait until control is back in the event loop. Sending them
        // by hand destroys the host before close() returns, so the next open() starts without the
        // old window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The checks return from this helper only: a failure is recorded against the running test, but the
// caller's next statement still runs.
void _click(QWidget *widget)
{
    // The null check has to come first, since the next line already calls the widget. It also
    // catches a control() lookup that found nothing.
    QVERIFY2(widget, "no such control");
    QVERIFY2(widget->isVisible(), qPrintable(widget->objectName() + QStringLiteral(" is hidden")));
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The controls whose text does not fit their rectangle, by name and text.
QStringList _clipped(QWidget *root)
{
    // Stays empty when everything fits. Otherwise each entry gives the control's name, its text
    // and the needed and available sizes, so a failed test says what to enlarge.
    QStringList clipped;
    // isVisibleTo(root) leaves out controls hidden somewhere between themselves and the root, for
    // instance on a page that isn't showing.
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty())
            continue;
        // Some labels shrink their text until it fits, by design.
        if (label->property("shrinksToFit").toBool())
            continue;
        // Plain labels are measured inside their margins; a ClassicLabel replaces this area with
        // the one it reports for its text.
        QRect area = label->contentsRect();
        QRect needed;
        // A ClassicLabel sets its own line height, so the font metrics used for plain labels would
        // give the wrong height.
        if (const auto *lined = dynamic_cast<const ClassicLabel *>(label)) {
            // Set in the line height of the screen's design.
            area = lined->textArea().toRect();
            // toAlignedRect() rounds outwards: 24.2 x 14.95 counts as 25 x 15, so a fraction of a
            // pixel is never lost from the needed size.
            needed = QRectF(QPointF(), ClassicLineText::size(label->text(), label->font(), area.width(),
                                                             lined->textOptions()))
                         .toAlignedRect();
        } else {
            // Without the wrap flag the text is measured on its own line breaks only, so a label
            // that doesn't wrap shows up as too wide instead of as taller.
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            needed = label->fontMetrics().boundingRect(area, flags, label->text());
        }
        // Height has one pixel of tolerance and width none: in an area 14 high, 15 passes and 16
        // is reported, while a single pixel of extra width is reported at once.
        if (needed.width() > area.width() || needed.height() > area.height() + 1)
            clipped << QStringLiteral("%1 \"%2\" needs %3x%4 in %5x%6")
                           .arg(label->objectName(), label->text())
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(area.width())
                           .arg(area.height());
    }
    // Buttons need a pass of their own: their captions are measured from the area, font and
    // options the button itself reports, not from a QLabel.
    for (ClassicButton *button : root->findChildren<ClassicButton *>()) {
        if (!button->isVisibleTo(root) || button->caption().isEmpty())
            continue;
        // With a picture, the description belongs to the image's own caption, which cuts it with
        // an ellipsis, so the button's caption is not measured.
        if (auto *article = qobject_cast<ClassicArticleButton *>(button); article && article->image())
            continue;
        const QRectF area = button->captionArea();
        const QSizeF needed =
            ClassicLineText::size(button->caption(), button->captionFont(), area.width(), button->captionOptions());
        // These sizes are not rounded, so half a unit is allowed each way: 40.4 in 40 passes and
        // 40.6 is reported.
        if (needed.width() > area.width() + 0.5 || needed.height() > area.height() + 0.5)
            clipped << QStringLiteral("%1 \"%2\" needs %3x%4 in %5x%6")
                           .arg(button->objectName(), button->caption())
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(area.width())
                           .arg(area.height());
    }
    return clipped;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the one it is named after. Tests that need a shop build their own, so no ticket passes from
// one to the next. The preference store, the device language and the picture cache are shared by
// the whole process.
class TestClassicPosScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Called once by Qt Test before the first test, so these settings hold for all of them.
    void initTestCase()
    {
        // Preferences are kept in memory, so a run neither depends on settings saved on the
        // machine nor changes them.
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        // Expected texts such as "KeyPad: Preço" and "Tecla desconhecida." are Portuguese, so the
        // language must not come from the machine running the tests.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        // QFAIL inside the handler marks the test running at that moment as failed and returns
        // from the handler only.
        TaskStarter::setEscapeHandler([](const char *what) { QFAIL(what); });
    }

    void waitTime_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // 3599 seconds is the longest wait still written without hours; one second more switches
        // to three parts.
        QTest::newRow("59:59") << 59 * 60 + 59 << "59:59";
        QTest::newRow("one hour") << 3600 << "01:00:00";
        // A negative wait puts the start 90 seconds ahead of now, as when two clocks disagree. It
        // is shown as zero rather than with a minus sign.
        QTest::newRow("a start in the future") << -90 << "00:00";
        // 93661 seconds is 26 h, 1 min and 1 s. Hours go on past 24 instead of turning into days.
        QTest::newRow("over a day") << 26 * 3600 + 61 << "26:01:01";
    }
    void waitTime()
    {
        QFETCH(int, seconds);
        // A fixed "now" is passed in, so the result doesn't depend on the clock. Only the
        // difference between the two times matters.
        const QDateTime now(QDate(2024, 3, 1), QTime(12, 0));
        QTEST(ClassicPosScreen::formatWaitTime(now.addSecs(-seconds), now), "text");
        // The two formatters treat a missing time differently: the wait becomes an empty text, the
        // access date a dash.
        QCOMPARE(ClassicPosScreen::formatWaitTime(std::nullopt, now), QString());
        QCOMPARE(ClassicPosScreen::formatAccessDate(std::nullopt), QStringLiteral("—"));
        QCOMPARE(ClassicPosScreen::formatAccessDate(now), QStringLiteral("2024-03-01\n12:00:00"));
    }

    void positionDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Filtering comes before cutting to six: "12a34567" becomes "1234567" and then "123456".
        // Cutting first would keep "12a345" and leave only "12345".
        QTest::newRow("pasted with a letter") << "12a34567"
                                              << "123456";
        // The minus sign is dropped like the blanks, so a position can never come out negative.
        QTest::newRow("blanks and signs") << " -4 2 "
                                          << "42";
        QTest::newRow("empty") << ""
                               << "";
    }
    void positionDigits()
    {
        QFETCH(QString, typed);
        QTEST(ClassicPosScreen::positionDigits(typed), "kept");
    }

    // Categories on two pages: tap a category of the first page and two of
    // its articles, page on, tap an article there; the panel shows the
    // server's lines and total.
    void sellsAcrossTwoCategoryPages()
    {
        Shop shop;
        Window window = _open(shop, PosTerminal::mesaZero);
        ClassicPosScreen *screen = window.screen();
        ClassicCategoryGrid *categories = screen->categoryGrid();
        ClassicArticleGrid *articles = screen->articleGrid();
        // Nothing is highlighted before a tap, though articles show.
        QCOMPARE(screen->selectedCategory(), QString());
        // Cell 0 leads to the previous page and cell 1 to the next. Going back from the first of
        // two pages wraps round, hence "Pag 2".
        QCOMPARE(categories->cell(0)->caption(), QStringLiteral("< Pag 2"));
        QCOMPARE(categories->cell(2)->caption(), QStringLiteral("Família 1"));
        QVERIFY(!categories->cell(2)->selected());

        // Categories start at cell 2, after the two page keys, so on the first page category n
        // sits in cell n + 1.
        _click(categories->cell(3)); // Família 2
        QCOMPARE(screen->selectedCategory(), QStringLiteral("2"));
        QVERIFY(categories->cell(3)->selected());
        QCOMPARE(articles->cell(0)->caption(), QStringLiteral("Artigo A2"));
        _click(articles->cell(0));
        _click(articles->cell(1));

        // Eight categories fit on a page, so the second begins with number 9. Unlike the start,
        // turning the page selects its first category.
        _click(categories->cell(1)); // the next page: its first category, Família 9
        // Pages are counted from 0 here, though the caption counts them from 1.
        QCOMPARE(screen->categoryPage(), 1);
        QCOMPARE(screen->selectedCategory(), QStringLiteral("9"));
        QCOMPARE(categories->cell(2)->caption(), QStringLiteral("Família 9"));
        // Number 12 is the fourth on its page: cell 2 + (12 - 9) = 5. Cell 6 has nothing left to
        // show and takes no taps.
        QCOMPARE(categories->cell(5)->caption(), QStringLiteral("Família 12"));
        QVERIFY(!categories->cell(6)->isEnabled());
        _click(categories->cell(5)); // Família 12
        _click(articles->cell(1));

        ClassicWorkspace *ws = window.workspace();
        // Three lines on the panel show that the ticket was read again, and no pending insertions
        // that nothing is still on its way. Either alone could hold too early.
        QVERIFY(QTest::qWaitFor([ws] { return ws->ticketPanel().lines.size() == 3 && ws->pendingInsertions() == 0; }, TestSupport::waitLimitMs));
        // The exact order matters as well as the content: insertions must reach the back end in
        // the order of the taps.
        QCOMPARE(shop.inserted, (QStringList{"A2", "B2", "B12"}));
        const auto *total = qobject_cast<QLabel *>(screen->control(QStringLiteral("total")));
        QCOMPARE(total->text(), QStringLiteral("3,75"));
        QCOMPARE(qobject_cast<QLabel *>(screen->control(QStringLiteral("subtotal")))->text(), QStringLiteral("3,06"));
        QCOMPARE(screen->ticketList()->lines().size(), 3);
        QCOMPARE(screen->ticketList()->lines().at(2).description, QStringLiteral("Artigo B12"));
        QVERIFY(screen->ticketList()->isVisible());
        // A tap on a row highlights it.
        QTest::mouseClick(screen->ticketList()->widget(), Qt::LeftButton, {},
                          screen->ticketList()->rowRect(1).center());
        QCOMPARE(screen->selectedLine(), 2);
    }

    // A card terminal without a card: digits type the card number and leave
    // the quantity alone, "," still goes to the keypad; the submitted card
    // becomes current and digits go to the keypad again.
    void commandCardDigits()
    {
        Shop shop;
        Window window = _open(shop, PosTerminal::balcao);
        ClassicPosScreen *screen = window.screen();
        QVERIFY(screen->typingCommand());
        // The field starts with "00" and digits are appended, so a 5 gives "005". Only "C" or a
        // submitted position replaces that prefix.
        QCOMPARE(screen->position(), QStringLiteral("00"));
        _click(screen->control(QStringLiteral("key-5")));
        QCOMPARE(screen->position(), QStringLiteral("005"));
        _click(screen->control(QStringLiteral("key-C")));
        QCOMPARE(screen->position(), QString());
        // Seven digits are tapped and six kept: the 7 is dropped and the earlier digits don't
        // shift.
        for (const char *key : {"1", "2", "3", "4", "5", "6", "7"})
            _click(screen->control(QStringLiteral("key-") + QLatin1String(key)));
        QCOMPARE(screen->position(), QStringLiteral("123456"));
        const auto *field = qobject_cast<QLineEdit *>(screen->control(QStringLiteral("command-position-input")));
        QCOMPARE(field->text(), QStringLiteral("123456"));
        // Shows that the digits went to the card field alone; a keypad that also received them
        // would now hold a quantity.
        QCOMPARE(screen->keypad()->value(ClassicField::quantity), QString());
        _click(screen->control(QStringLiteral("key-,")));
        // A comma typed into an empty field gets a leading zero, so what is shown can already be
        // read as a number.
        QCOMPARE(screen->keypad()->value(ClassicField::quantity), QStringLiteral("0,"));

        // Submitting an empty field asks nothing.
        screen->setPositionText(QString(), true);
        // The list covers all ticket reads since the window opened, so this also shows that a card
        // terminal reads no ticket at its start.
        QVERIFY(shop.backend.mobRequests(QStringLiteral("POS.Get")).isEmpty());
        screen->setPositionText(QStringLiteral("42"), true);
        ClassicWorkspace *ws = window.workspace();
        // The new position becomes active only after the back end's answer, and typing mode ends
        // with it. The checks below would fail if made straight after submitting.
        QVERIFY(QTest::qWaitFor([ws] { return ws->activeMesa() == u"42" && !ws->busy(); }, TestSupport::waitLimitMs));
        QVERIFY(!screen->typingCommand());
        // The new position empties the keypad.
        QCOMPARE(screen->keypad()->value(ClassicField::quantity), QString());
        _click(screen->control(QStringLiteral("key-3")));
        QCOMPARE(screen->keypad()->value(ClassicField::quantity), QStringLiteral("3"));
        // The 3 went to the quantity and the card number stayed, which is the opposite of how
        // digits behaved before submission.
        QCOMPARE(screen->position(), QStringLiteral("42"));
    }

    // Field labels and boxes select a field with its banner; "*" and
    // "KeyPad" move between fields; the reference field and the keypad
    // follow each other; "Eliminar" lights its key.
    void fieldsBannerAndKeys()
    {
        Shop shop;
        Window window = _open(shop, PosTerminal::mesaZero);
        ClassicPosScreen *screen = window.screen();
        ClassicKeypad *keypad = screen->keypad();
        // Gives null when the named control is missing or isn't a QLabel; the uses below don't
        // check for it.
        const auto label = [screen](const char *key) {
            return qobject_cast<QLabel *>(screen->control(QString::fromLatin1(key)));
        };
        QVERIFY(!label("field-banner")->isVisible());
        _click(screen->control(QStringLiteral("field-label-value")));
        QCOMPARE(keypad->activeField(), ClassicField::value);
        QVERIFY(label("field-banner")->isVisible());
        QCOMPARE(label("field-banner")->text(), QStringLiteral("KeyPad: Preço"));
        // Screen readers hear the short label as a button, ticked while its
        // field is the active one.
        QAccessibleInterface *valueLabel = QAccessible::queryAccessibleInterface(label("field-label-value"));
        QVERIFY(valueLabel);
        QCOMPARE(valueLabel->role(), QAccessible::Button);
        QVERIFY(valueLabel->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(label("field-label-quantity"))->state().checked);
        _click(screen->control(QStringLiteral("key-5")));
        _click(screen->control(QStringLiteral("key-,")));
        _click(screen->control(QStringLiteral("key-5")));
        QCOMPARE(label("field-value")->text(), QStringLiteral("5,5"));

        // "*" on an empty quantity writes 1 and moves on to the price, so the multiplier is never
        // left blank. A second "*" goes back to the quantity.
        _click(screen->control(QStringLiteral("field-quantity")));
        _click(screen->control(QStringLiteral("key-*")));
        QCOMPARE(keypad->value(ClassicField::quantity), QStringLiteral("1"));
        QCOMPARE(keypad->activeField(), ClassicField::value);
        QCOMPARE(screen->fieldBanner().value_or(QString()), QStringLiteral("KeyPad: Preço"));
        _click(screen->control(QStringLiteral("key-*")));
        QCOMPARE(keypad->activeField(), ClassicField::quantity);

        // Selecting from code puts the keypad on the reference, so the "KeyPad" key has somewhere
        // to return from.
        keypad->select(ClassicField::reference);
        _click(screen->control(QStringLiteral("function-KeyPad")));
        QCOMPARE(keypad->activeField(), ClassicField::quantity);
        QCOMPARE(label("field-banner")->text(), QStringLiteral("KeyPad: Quantidade"));
        // Nobody closes the banner here: it has to go by itself after a while.
        QVERIFY(QTest::qWaitFor([&] { return !label("field-banner")->isVisible(); }, TestSupport::waitLimitMs));

        auto *reference = qobject_cast<QLineEdit *>(screen->control(QStringLiteral("reference-input")));
        // Named by its full label for assistive tools.
        QCOMPARE(reference->accessibleName(), QStringLiteral("Referência"));
        // Typing in the field must reach the keypad, and clearing the keypad must empty the field.
        // Checking one direction alone would miss a broken link the other way.
        QTest::keyClicks(reference, QStringLiteral("ab1"));
        QCOMPARE(keypad->value(ClassicField::reference), QStringLiteral("ab1"));
        keypad->clear();
        QCOMPARE(reference->text(), QString());

        auto *insert = qobject_cast<ClassicButton *>(screen->control(QStringLiteral("function-Inserir")));
        auto *remove = qobject_cast<ClassicButton *>(screen->control(QStringLiteral("function-Eliminar")));
        // A sale starts in insert mode, and of these two keys exactly one is lit at a time.
        QVERIFY(insert->selected() && !remove->selected());
        _click(remove);
        // The key is not expected to light within the click itself, so its state is awaited.
        QVERIFY(QTest::qWaitFor([remove] { return remove->selected(); }, TestSupport::waitLimitMs));
        QVERIFY(!insert->selected());
    }

    // The physical keyboard edits the chosen field as the keypad does.
    void keyboardTypesIntoTheChosenField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("status");
        QTest::newRow("quantity") << "field-quantity" << "12" << "12" << "";
        // The point of a keyboard is taken as the decimal comma, so 2.5 is shown as "2,5".
        QTest::newRow("price with a point") << "field-value" << "2.5" << "2,5" << "";
        // "\b" stands for the Backspace key: 15 loses its last digit and leaves 1.
        QTest::newRow("discount, a digit taken back") << "field-discount" << "15\b" << "1" << "";
        // A minus sign is no key: said, and still said after the digit.
        QTest::newRow("a minus sign") << "field-quantity" << "-2" << "2" << "Tecla desconhecida.";
        // An unknown key leaves the value alone: the 3 typed before the letter stays.
        QTest::newRow("a letter") << "field-value" << "3x" << "3" << "Tecla desconhecida.";
        // A capital C is the keypad's own clear key, so it raises no message: 12 is emptied and
        // the 4 starts a new value.
        QTest::newRow("C empties the field") << "field-quantity" << "12C4" << "4" << "";
    }

    void keyboardTypesIntoTheChosenField()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Shop shop;
        Window window = _open(shop, PosTerminal::mesaZero);
        ClassicPosScreen *screen = window.screen();
        _click(screen->control(field));
        // Keys go to the screen and not to the field's label, since it is the screen that passes
        // them on to the chosen field.
        for (const QChar key : typed) {
            if (key == u'\b')
                QTest::keyClick(screen, Qt::Key_Backspace);
            else
                QTest::keyClicks(screen, QString(key));
        }
        QCOMPARE(qobject_cast<QLabel *>(screen->control(field))->text(), shown);
        QFETCH(QString, status);
        // Checked twice, as the workspace's state and as the text drawn from it. No status at all
        // counts as an empty text.
        QCOMPARE(window.workspace()->status().value_or(QString()), status);
        QCOMPARE(qobject_cast<QLabel *>(screen->control(QStringLiteral("status-line")))->text(), status);
    }

    void regionsByTerminal_data()
    {
        QTest::addColumn<PosTerminal>("terminal");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        // Regions expected on all five terminal kinds. They are joined to the lists below, so a
        // control added here must be present on each kind.
        const QStringList always{"function-Inserir", "function-Eliminar", "function-Elim. tudo", "function-Artigos",
                                 "function-KeyPad",  "function-Outros",   "key-Fechar",          "waiting-time"};
        // Regions that the two entry-only kinds lack. Those rows move this whole list from shown
        // to absent.
        const QStringList full{"customer-box",        "function-Entidades", "function-Copiar",
                               "function-Relatórios", "function-Histórico", "key-Quick"};
        // The only kind here with no position label, neither a chooser nor a typed field.
        QTest::newRow("mesaZero") << PosTerminal::mesaZero << always + full
                                  << QStringList{"position-label", "choose-position", "command-position-input"};
        // Restaurant kinds choose a position with a button, while balcao and varejo type it into a
        // field. No kind in these rows has both.
        QTest::newRow("restaurante") << PosTerminal::restaurante
                                     << always + full + QStringList{"position-label", "choose-position"}
                                     << QStringList{"command-position-input"};
        QTest::newRow("restaurante2 (entry only)")
            << PosTerminal::restaurante2 << always + QStringList{"position-label", "choose-position"}
            << full + QStringList{"command-position-input", "customer-name"};
        QTest::newRow("balcao") << PosTerminal::balcao
                                << always + full + QStringList{"position-label", "command-position-input"}
                                << QStringList{"choose-position"};
        QTest::newRow("varejo (entry only)")
            << PosTerminal::varejo << always + QStringList{"position-label", "command-position-input"}
            << full + QStringList{"choose-position"};
    }
    void regionsByTerminal()
    {
        QFETCH(PosTerminal, terminal);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        Shop shop;
        Window window = _open(shop, terminal);
        for (const QString &key : shown) {
            QWidget *control = window.screen()->control(key);
            QVERIFY2(control && control->isVisible(), qPrintable(key));
        }
        for (const QString &key : absent) {
            QWidget *control = window.screen()->control(key);
            // Absent means either never created or created but hidden, so a null control passes.
            // For the expected regions above, null is a failure.
            QVERIFY2(!control || !control->isVisible(), qPrintable(key));
        }
    }

    // Three quick taps: "+1", "+2", "+3" and three insertions; the badge
    // goes once the taps stop, and starts afresh on another category.
    void badgeCountsTaps()
    {
        Shop shop;
        Window window = _open(shop, PosTerminal::mesaZero);
        ClassicArticleButton *button = window.screen()->articleGrid()->cell(0);
        // The part after the first hyphen is the selected category. It is empty here as no
        // category was tapped, and becomes 2 further down.
        QCOMPARE(button->identity(), QStringLiteral("article--0-0-A1"));
        QStringList badges;
        for (int tap = 0; tap < 3; ++tap) {
            _click(button);
            // Read at once after each tap, without waiting: the badge counts taps, not insertions
            // confirmed by the back end.
            badges << button->badgeText();
        }
        QCOMPARE(badges, (QStringList{"+1", "+2", "+3"}));
        ClassicWorkspace *ws = window.workspace();
        QVERIFY(QTest::qWaitFor([&] { return shop.inserted.size() == 3 && ws->pendingInsertions() == 0; }, TestSupport::waitLimitMs));
        // The count falls back to 0 without any further action once the taps stop, and the badge
        // text goes with it.
        QVERIFY(QTest::qWaitFor([button] { return button->tapCount() == 0; }, TestSupport::waitLimitMs));
        QCOMPARE(button->badgeText(), QString());

        _click(button);
        QCOMPARE(button->badgeText(), QStringLiteral("+1"));
        // The same button object now shows article A2. Its identity changes and its count of 1 is
        // dropped at once, so taps on A1 are never shown against A2.
        _click(window.screen()->categoryGrid()->cell(3));
        QCOMPARE(button->identity(), QStringLiteral("article-2-0-0-A2"));
        QCOMPARE(button->tapCount(), 0);
        // Inert slots take no taps.
        QVERIFY(!window.screen()->articleGrid()->cell(5)->isEnabled());
    }

    // The classic pages write in Arial: a control placed on the canvas takes
    // it, at the size it is placed with.
    void canvasWritesInArial()
    {
        ClassicCanvas canvas;
        // The rectangle and the size 22 are in design units; the canvas turns them into pixels.
        auto *label = canvas.place(new QLabel(QStringLiteral("Falta")), {14, 147, 110, 28}, 22);
        QCOMPARE(label->font().family(), QStringLiteral("Arial"));
        // The pixel size follows the canvas scale and is rounded: 22 gives 22 at scale 1 and 33 at
        // scale 1.5.
        QCOMPARE(label->font().pixelSize(), int(std::lround(22 * canvas.scale())));
    }

    // A ticket line's long description wraps onto further lines, the row
    // growing with it, rather than being cut; a short one keeps 18 points.
    void ticketDescriptionWraps()
    {
        ClassicTicketList list;
        // Narrow on purpose, so that the long description can't fit on one line while "Bica" can.
        list.resize(250, 225);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Totals are whole cents: 1250 is 12,50 and 160 is 1,60.
        list.setLines({ClassicTicketLine{.description = QStringLiteral(
                                             "Menu executivo de bacalhau à Brás com salada, sobremesa e café"),
                                         .quantity = QStringLiteral("1"),
                                         .totalCents = 1250},
                       ClassicTicketLine{.description = QStringLiteral("Bica"), .quantity = QStringLiteral("2"),
                                         .totalCents = 160}});
        QCOMPARE(list.rowHeight(1), 18.0);
        // At least two text lines of 13 points each, so 26 or more. The exact number of lines
        // depends on the font and isn't fixed here.
        QVERIFY2(list.rowHeight(0) >= 2 * 13, qPrintable(QString::number(list.rowHeight(0))));
        // A taller row must also push the next one down, otherwise the two would be drawn over
        // each other.
        QVERIFY(list.rowRect(1).top() >= list.rowRect(0).top() + 2 * 13);
    }

    // A picture's description stops at its second line with an ellipsis,
    // below the picture, never a third line clipped in half.
    void pictureCaptionTwoLines()
    {
        ClassicArticleImage image;
        image.resize(91, 95);
        const QString description =
            QStringLiteral("Tosta mista de fiambre e queijo com pão de forma torrado e manteiga dos Açores");
        image.setSource(QStringLiteral("scope"),
                        ClassicArticle{.code = QStringLiteral("A1"), .description = description});
        const ElidedLabel *caption = image.caption();
        QCOMPARE(caption->maxLines(), 2);
        const QStringList lines = caption->shownLines();
        // The description is far too long for two lines at this width, so exactly two lines ending
        // in an ellipsis prove that it was cut.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(u'…'));
        // QRect::bottom() is the last row inside the rectangle. For a height of 95 it must be 91,
        // which leaves rows 92 to 94 free under the caption.
        QCOMPARE(caption->geometry().bottom(), image.height() - 4);
    }

    // "Outros" opens a choice of four; "Sair" leaves through the host's exit.
    void othersMenuLeaves()
    {
        Shop shop;
        // Declared before the window because the exit function keeps a reference to it and may run
        // as long as the window lives.
        bool left = false;
        Window window = _open(shop, PosTerminal::mesaZero, {}, [&left] { left = true; });
        window.screen()->action(QStringLiteral("Outros"));
        QPushButton *leave = nullptr;
        // The menu opens later, so the button is looked up again at each try and stored through
        // the captured reference.
        QVERIFY(QTest::qWaitFor(
            [&] {
                leave = window.host->findChild<QPushButton *>(QStringLiteral("choice-Sair"));
                return leave && leave->isVisible();
            }, TestSupport::waitLimitMs));
        // The choices share one parent, so counting its buttons gives the number offered.
        QCOMPARE(leave->parentWidget()->findChildren<QPushButton *>().size(), 4);
        QCOMPARE(leave->text(), QStringLiteral("Sair"));
        leave->click();
        // The exit is awaited rather than expected within the click. From here on the menu button
        // may be gone and must not be used.
        QVERIFY(QTest::qWaitFor([&left] { return left; }, TestSupport::waitLimitMs));
    }

    // The demo shop of ./scripts/run.sh --demo (a restaurant terminal on
    // table 0, as its device settings say): its layout, pictures and ticket
    // reads are what the screen needs to sell.
    void sellsInTheDemoShop()
    {
        DemoTerminal shop;
        ClassicPosHost &host = *shop.open(QSize(1280, 800));
        const std::shared_ptr<const DemoCatalogue> &catalogue = shop.catalogue;
        ClassicWorkspace *ws = host.workspace();
        QVERIFY(QTest::qWaitFor([ws] { return !ws->busy(); }, TestSupport::waitLimitMs));
        QCOMPARE(ws->status(), std::nullopt);
        QVERIFY(!ws->categories().isEmpty());
        QCOMPARE(ws->activeMesa(), QStringLiteral("0"));
        ClassicArticleGrid *grid = host.screen()->articleGrid();
        const QString first = grid->cell(0)->caption();
        const QString second = grid->cell(1)->caption();
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        // Two of the first article and one of the second, so a total that ignores repeats or mixes
        // up the two prices would differ.
        _click(grid->cell(0));
        _click(grid->cell(0));
        _click(grid->cell(1));
        QVERIFY(QTest::qWaitFor([ws] { return ws->pendingInsertions() == 0 && ws->talao().size() > 0; }, TestSupport::waitLimitMs));
        // The expected total comes from the catalogue's prices, not from the screen. With prices
        // of 1,25 and 0,80 it would be 2 x 125 + 80 = 330 cents. It relies on the first two cells
        // showing the workspace's first two articles.
        qint64 expected = 0;
        for (const ClassicArticle &article : ws->articles().mid(0, 2)) {
            const DemoArticle *sold = catalogue->article(article.code);
            QVERIFY(sold);
            expected += MoneyText::readCentsOr0(sold->price) * (article.code == ws->articles().first().code ? 2 : 1);
        }
        // The insertions may be done before the ticket has been read again, so the server's total
        // is awaited on its own.
        QVERIFY(QTest::qWaitFor([ws, expected] { return ws->ticketPanel().totalCents == expected; }, TestSupport::waitLimitMs));
        QVERIFY(!ws->ticketPanel().lines.isEmpty());
        const auto *total = qobject_cast<QLabel *>(host.screen()->control(QStringLiteral("total")));
        QCOMPARE(total->text(), MoneyText::formatCents(expected));
        // The pictures come through the image cache.
        QVERIFY(QTest::qWaitFor(
            [grid] {
                return grid->cell(0)->image() && grid->cell(0)->image()->state() == ClassicArticleImage::State::loaded;
            }, TestSupport::waitLimitMs));
        // Pictures go to a folder under the current directory. mkpath() also succeeds when the
        // folder is already there.
        const QString folder = QDir(QDir::currentPath()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        QVERIFY(host.grab().toImage().save(QDir(folder).filePath(QStringLiteral("classic_pos_demo.png"))));
    }

    // The sales screen opened three times in one session (POS, back, POS,
    // back, POS) on a cache emptied first: every time each article of the
    // first page shows its picture, and the first time the pictures came
    // from the back end.
    void picturesEachTimeTheScreenOpens()
    {
        // The cache is shared by the whole process, so pictures kept by an earlier test could
        // otherwise hide that nothing was fetched at the first opening.
        QVERIFY(TestSupport::run(ProductImageCache::shared().clearAll()).ok());
        DemoTerminal shop;
        for (int opening = 1; opening <= 3; ++opening) {
            ClassicPosHost &host = *shop.open(QSize(1366, 768));
            ClassicArticleGrid *grid = host.screen()->articleGrid();
            // These pointers belong to the host opened in this round and become invalid at
            // close(), so the list is built anew each time.
            QList<ClassicArticleImage *> images;
            for (int slot = 0; slot < ClassicArticleGrid::slotCount; ++slot) {
                if (ClassicArticleImage *image = grid->cell(slot)->image())
                    images.append(image);
            }
            // With no pictures at all the checks below would pass without testing anything.
            QVERIFY2(!images.isEmpty(), "the demo's first page shows no picture");
            QVERIFY(QTest::qWaitFor(
                [&images] {
                    // Waits until none is loading rather than until all are loaded, so a failed
                    // picture ends the wait early and is then named by its key.
                    return std::none_of(images.cbegin(), images.cend(), [](const ClassicArticleImage *image) {
                        return image->state() == ClassicArticleImage::State::loading;
                    });
                },
                TestSupport::waitLimitMs));
            for (const ClassicArticleImage *image : std::as_const(images))
                QVERIFY2(image->state() == ClassicArticleImage::State::loaded,
                         qPrintable(QStringLiteral("opening %1: %2 failed").arg(opening).arg(image->key())));
            // Only the first opening has to ask the back end; later ones may be served from the
            // cache.
            if (opening == 1)
                QVERIFY(!shop.backend.getRequests().isEmpty());
            // Destroys the window but keeps the back end and the cache, which is what reopening
            // within a session means.
            shop.close();
        }
    }

    // "Fechar" opens the payment page on the sales screen's canvas, at
    // 1366 x 768 as at any size: the same background and brand header with
    // the user under it, sprite buttons (blue for the keypad and
    // "Inserir/Fechar", grey for the rest), "Falta", and "Descontos" without
    // a value and no line rows in the summary. Both pages are kept as
    // pictures side by side; no text on them is clipped.
    void paymentPageOnTheSalesCanvas()
    {
        DemoTerminal shop;
        ClassicPosHost &host = *shop.open(QSize(1366, 768));
        ClassicWorkspace *ws = host.workspace();
        ClassicArticleGrid *grid = host.screen()->articleGrid();
        _click(grid->cell(0));
        _click(grid->cell(1));
        QVERIFY(QTest::qWaitFor([ws] { return ws->ticketPanel().lines.size() == 2 && ws->pendingInsertions() == 0; },
                                TestSupport::waitLimitMs));
        const QString folder = QDir(QDir::currentPath()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        QVERIFY(host.grab().toImage().save(QDir(folder).filePath(QStringLiteral("classic_pos_1366x768.png"))));

        _click(host.screen()->control(QStringLiteral("key-Fechar")));
        ClassicPaymentScreen *payment = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The page is created by the tap, so it is searched for until it exists, shows and
                // has finished loading its series.
                payment = host.findChild<ClassicPaymentScreen *>();
                return payment && payment->isVisible()
                    && !payment->controller()->document().loadingSeries();
            },
            TestSupport::waitLimitMs));
        // Lets events still queued take effect before positions and texts are read.
        QCoreApplication::processEvents();

        // One canvas: background, brand and the user under it as the sales screen draws them.
        QCOMPARE(payment->canvas()->background(), host.screen()->canvas()->background());
        QVERIFY(!payment->canvas()->background().isEmpty());
        const QList<ClassicBrandHeader *> brands = payment->findChildren<ClassicBrandHeader *>();
        QCOMPARE(brands.size(), 1);
        QCOMPARE(brands.first()->brand(), host.screen()->findChild<ClassicBrandHeader *>()->brand());
        // Measured in design units, so the numbers hold at any window size.
        QCOMPARE(payment->canvas()->designRect(brands.first()), QRect(10, 4, 255, 70));
        bool userShown = false;
        for (QLabel *label : payment->findChildren<QLabel *>())
            userShown = userShown
                || (label->text() == u"demo" && payment->canvas()->designRect(label) == QRect(14, 62, 250, 15));
        QVERIFY(userShown);

        // Sprite buttons: blue for the keypad and "Inserir/Fechar".
        const PosText t = PosText::current();
        const QStringList blue{"1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", ",", t.ui("insertClose")};
        const QStringList grey{t.ui("back"), t.ui("simplifiedInvoiceShort"), t.ui("creditNoteShort"),
                               t.ui("cash"), t.ui("multibanco"), t.ui("forecast"), t.ui("partial"), t.ui("execute")};
        QHash<QString, QString> sprites;
        // Keyed by label, so if two buttons share one, the button found last decides the sprite.
        for (const ClassicButton *button : payment->findChildren<ClassicButton *>())
            sprites.insert(button->label(), button->sprite());
        for (const QString &label : blue)
            QCOMPARE(sprites.value(label, QStringLiteral("none: ") + label), QStringLiteral("pos_botoes_azul_peq.png"));
        for (const QString &label : grey)
            QCOMPARE(sprites.value(label, QStringLiteral("none: ") + label), QStringLiteral("pos_botoes_cinza_peq.png"));
        // Returns the first visible button with the label, or null if there is none. Hidden
        // buttons are skipped because a click needs one that shows.
        const auto button = [payment](const QString &label) -> ClassicButton * {
            for (ClassicButton *each : payment->findChildren<ClassicButton *>()) {
                if (each->label() == label && each->isVisible())
                    return each;
            }
            return nullptr;
        };
        QVERIFY(button(t.ui("cash"))->selected());
        QVERIFY(!button(t.ui("visa"))->selected());

        // "Falta", even once more is typed than the total: the change is the receipt's.
        _click(button(QStringLiteral("9")));
        _click(button(QStringLiteral("9")));
        QStringList texts;
        for (const QLabel *label : payment->findChildren<QLabel *>())
            texts.append(label->text());
        QVERIFY2(texts.contains(t.ui("missing")), qPrintable(texts.join(u'|')));
        QVERIFY(!texts.contains(t.ui("change")));
        // The missing amount stops at 0,00 when more is typed than is owed; it never turns
        // negative.
        QCOMPARE(qobject_cast<QLabel *>(payment->control(QStringLiteral("payment-missing")))->text(),
                 QStringLiteral("0,00"));

        // "Descontos" with no value; no line rows after the column header.
        QStringList discounts;
        for (const QLabel *label : payment->control(QStringLiteral("payment-summary-discounts"))->findChildren<QLabel *>())
            discounts.append(label->text());
        // Comparing the whole list fixes the count too: one heading, one empty value and nothing
        // else.
        QCOMPARE(discounts, (QStringList{t.ui("discounts"), QString()}));
        const QWidget *summary = payment->control(QStringLiteral("payment-summary"));
        for (const QLabel *label : summary->findChildren<QLabel *>()) {
            // contains() is true for an empty text, so a ticket line without a description would
            // fail here on any label.
            for (const ClassicTicketLine &line : ws->ticketPanel().lines)
                QVERIFY2(!label->text().contains(line.description), qPrintable(label->text()));
        }

        const QStringList clipped = _clipped(payment);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
        QVERIFY(host.grab().toImage().save(QDir(folder).filePath(QStringLiteral("classic_payment_1366x768.png"))));
        payment->leave();
        // Leaving removes the page from the host instead of only hiding it, so the payment pointer
        // must not be used any more.
        QVERIFY(QTest::qWaitFor([&host] { return !host.findChild<ClassicPaymentScreen *>(); }, TestSupport::waitLimitMs));
    }

    // Subtotal, tax and total stand 10 points apart, under the headings while
    // the ticket is empty and at the panel's foot once it has lines.
    void summaryRowsTenPointsApart()
    {
        Shop shop;
        Window window = _open(shop, PosTerminal::mesaZero);
        ClassicPosScreen *screen = window.screen();
        // The rectangles are read anew at each call, because the block moves when the ticket gets
        // its first line.
        const auto rows = [screen] {
            QList<QRect> rects;
            for (const char *key : {"subtotal", "tax", "summary-total"})
                rects.append(screen->canvas()->designRect(screen->control(QString::fromLatin1(key))));
            return rects;
        };
        // Each row's line (1.15 times its size) centred in its label: the
        // first starts at the block's top, and 10 points part each from the
        // next.
        const auto checkGaps = [](const QList<QRect> &rects, int top) {
            // Heights are 14.95 for the first two rows and 25.3 for the total. With two gaps of 10
            // the block is 75.2 high, under the limit of 80 checked below.
            const QList<double> lines{13 * 1.15, 13 * 1.15, 22 * 1.15};
            QList<double> lineTops, lineBottoms;
            // The gap is measured between lines of text, not between label rectangles, which may
            // be taller than their text.
            for (int i = 0; i < 3; ++i) {
                const double centre = rects[i].top() + rects[i].height() / 2.0;
                lineTops << centre - lines[i] / 2;
                lineBottoms << centre + lines[i] / 2;
            }
            // One point of tolerance absorbs the rounding of rectangles to whole units.
            QVERIFY2(std::abs(lineTops[0] - top) <= 1, qPrintable(QString::number(lineTops[0])));
            for (int i = 1; i < 3; ++i)
                QVERIFY2(std::abs(lineTops[i] - lineBottoms[i - 1] - 10) <= 1,
                         qPrintable(QString::number(lineTops[i] - lineBottoms[i - 1])));
            QVERIFY(lineBottoms[2] - top <= 80);
        };
        checkGaps(rows(), 299);
        ClassicWorkspace *ws = window.workspace();
        _click(screen->articleGrid()->cell(0));
        QVERIFY(QTest::qWaitFor([ws] { return ws->ticketPanel().lines.size() == 1 && ws->pendingInsertions() == 0; },
                                TestSupport::waitLimitMs));
        // Moved down for the panel's foot: 516 + 75.2 ends at 591.2, just inside the drawn border.
        checkGaps(rows(), 516);
    }

    // The window at its default size and at 1280 x 800, with a few lines:
    // no visible text is clipped; the pictures are kept for a look.
    void screenshotsAndClippedText_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("name");
        // The invalid size makes _open() keep the host's own size, so this row tests whatever the
        // default is.
        QTest::newRow("default") << QSize() << "classic_pos_default.png";
        QTest::newRow("1280x800") << QSize(1280, 800) << "classic_pos_1280x800.png";
    }
    void screenshotsAndClippedText()
    {
        QFETCH(QSize, size);
        QFETCH(QString, name);
        Shop shop;
        Window window = _open(shop, PosTerminal::restaurante, size);
        // A window system may apply a new size later, so it is awaited; measuring earlier could
        // check text against the old layout.
        if (size.isValid())
            QVERIFY(QTest::qWaitFor([&] { return window.host->size() == size; }, TestSupport::waitLimitMs));
        ClassicWorkspace *ws = window.workspace();
        _click(window.screen()->articleGrid()->cell(0));
        _click(window.screen()->articleGrid()->cell(1));
        QVERIFY(QTest::qWaitFor([ws] { return ws->ticketPanel().lines.size() == 2 && ws->pendingInsertions() == 0; }, TestSupport::waitLimitMs));
        // Searches from the host down, so whatever it shows around the sales screen is measured
        // too.
        const QStringList clipped = _clipped(window.host.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
        // The bottom total stays inside the drawn panel, whose border runs
        // along the design's last eight points.
        const QRect total = window.screen()->canvas()->designRect(window.screen()->control(QStringLiteral("summary-total")));
        QVERIFY2(total.bottom() < 592, qPrintable(QString::number(total.bottom())));

        const QString folder = QDir(QDir::currentPath()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        // Taken after the clipping check, so a run that fails there saves no new picture.
        const QImage shot = window.host->grab().toImage();
        QVERIFY(shot.save(QDir(folder).filePath(name)));
    }
};

// Supplies main() with an application object and runs the class's slots. The generated include has
// to follow the class, since Q_OBJECT is used in a source file and not in a header.
QTEST_MAIN(TestClassicPosScreen)
#include "tst_classic_pos_screen.moc"
