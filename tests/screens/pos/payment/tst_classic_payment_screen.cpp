// The payment page, the join dialog and the partial-close page on screen
// (offscreen): each opens on the page stack and closes with its answer.
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "screens/pos/payment/classic_payment_customer.h"
#include "screens/pos/payment/classic_payment_document.h"
#include "screens/pos/payment/classic_payment_screen.h"
#include "screens/pos/payment/pos_partial_close_screen.h"
#include "screens/pos/shared/classic_button.h"
#include "screens/pos/tables/classic_join_tables_dialog.h"
#include "support/task_starter.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"
#include "widgets/elided_label.h"
#include "widgets/page_stack.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Looks the expected text up in the same catalogue the pages use, so the tests depend on the key
// and not on the wording. The result follows the language tag in force at the call: pt-PT after
// init(), en-GB in the caption test.
QString ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

// A ticket line whose reference doubles as its description and whose total doubles as its unit
// price, whatever the quantity. line("BICA", "2", "1,60") therefore has both a price and a total
// of 1,60; a test that needs these to differ must fill in LinhaPos itself.
LinhaPos line(const QString &reference, const QString &quantity, const QString &total)
{
    return LinhaPos{.Referencia = reference,
                    .Descricao = reference,
                    .Quantidade = quantity,
                    .Valor = total,
                    .Valor_Linha_Total = total};
}

// A shown button by its caption: a sprite button's label or a push button's text.
QAbstractButton *buttonWithText(QWidget *root, const QString &text)
{
    // The search goes through all descendants and takes the first visible match, so a hidden
    // button with the same caption is passed over. isVisible() also needs every ancestor to be
    // shown, which is why init() shows the stack.
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        const auto *sprite = qobject_cast<ClassicButton *>(button);
        if ((sprite ? sprite->label() : button->text()) == text && button->isVisible())
            return button;
    }
    // qFatal ends the whole test program, not just the current test. It never returns, so no value
    // is needed after it.
    qFatal("no button %s", qPrintable(text));
}

// What a page's task came back with. An empty value is a proper answer, given when the user leaves
// without choosing, so `done` is kept apart from it to tell "left" from "still open".
template<typename T> struct Answer {
    std::optional<T> value;
    bool done = false;
};

// Waits for the page's task and stores its result where the test can poll it. Both parameters are
// taken by value: the coroutine outlives the call that starts it, and its frame must own the task
// and share the Answer, even if the test function has already returned.
template<typename T> QCoro::Task<> keep(QCoro::Task<std::optional<T>> task, std::shared_ptr<Answer<T>> answer)
{
    // The value is stored before `done` is set, so a test that sees `done` can read the value
    // straight away.
    answer->value = co_await std::move(task);
    answer->done = true;
}

// The close flow's lookup, as it answers for a number of a customer.
QCoro::Task<std::optional<PosEntitySearchResult>> _lojaAzul(QString taxId)
{
    // Echoes the number it was asked for and answers without suspending. The name and e-mail are
    // the ones the customer test expects to find in the fields.
    co_return PosEntitySearchResult{.entityCode = QStringLiteral("77"),
                                    .name = QStringLiteral("Loja Azul, Lda"),
                                    .taxId = taxId,
                                    .email = QStringLiteral("compras@lojaazul.pt")};
}

} // namespace

// Every test runs between its own init() and cleanup(), so each one, and each row of a data-driven
// one, gets a new backend, preference store and page stack. The tests start a page's task on that
// stack, act on the page by mouse, keys or direct calls, and wait for the Answer.
class TestClassicPaymentScreen : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // New for each test, so a preference saved by one test cannot change the next.
    std::shared_ptr<MemoryPreferenceStore> _preferences;
    // Owns the stack the pages open on. cleanup() resets it before the backend is deleted.
    std::unique_ptr<PageStack> _stack;

    // The usual ticket: one line of 12,50, matching the 1250 cents of the total. Each call builds
    // a new value that a test may change freely. It reads the backend's address, so it can be
    // called only once init() has the backend listening.
    ClassicPaymentInput _input() const
    {
        ClassicPaymentInput in;
        in.session = GlobalData({.empresa = "1", .sessao = "s", .pais = "PT", .apiUrl = _backend->url().toString()});
        in.ticket = QStringLiteral("101");
        in.totalCents = 1250;
        in.lines = {line("BICA", "1", "12,50")};
        in.position = QStringLiteral("4");
        in.positionLabel = QStringLiteral("Posição");
        in.documentType = QStringLiteral("FS");
        in.user = QStringLiteral("ana");
        in.country = QStringLiteral("PT");
        return in;
    }

    // Opens the page with the usual ticket, for tests that need nothing special in it.
    ClassicPaymentScreen *_openPayment(std::shared_ptr<Answer<ClassicPaymentRequest>> answer)
    {
        return _openPayment(answer, _input());
    }

    // Starts the page's task, takes the page from the top of the stack and returns it once its
    // document series are read. `answer` is filled in later, when the page closes. `in` is the
    // method's own copy, so the caller can change its input and open another page with it.
    ClassicPaymentScreen *_openPayment(std::shared_ptr<Answer<ClassicPaymentRequest>> answer, ClassicPaymentInput in)
    {
        // The page is looked up directly after the start, with no event loop in between. This
        // relies on open() pushing the page before it first suspends.
        TaskStarter::start(this, keep(ClassicPaymentScreen::open(_stack.get(), std::move(in)), answer));
        auto *screen = qobject_cast<ClassicPaymentScreen *>(_stack->top());
        if (!screen)
            qFatal("the payment page did not open");
        // The wait runs the event loop, which lets the backend's reply come in. Without it a test
        // could press the closing button while the series are still being read.
        const auto seriesRead = [screen] { return !screen->controller()->document().loadingSeries(); };
        if (!QTest::qWaitFor(seriesRead, TestSupport::waitLimitMs))
            qFatal("the series did not load");
        return screen;
    }

private Q_SLOTS:
    void init()
    {
        // Set again for every test, because the caption test switches to English and the setting
        // would otherwise carry over to the next one.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _preferences = std::make_shared<MemoryPreferenceStore>();
        PreferenceStore::setInstance(_preferences);
        // One series, "A", for each series lookup. The reply has to be in place before a test
        // opens a payment page, as _openPayment() gives up when the series do not load.
        _backend->setReply("Lookup.DocumentSeries",
                           FakeBackend::ok(FakeBackend::rows({{{"Serie", "A"}}}, QStringLiteral("Table"))));
        _stack = std::make_unique<PageStack>();
        _stack->setRoot(new QWidget);
        // A fixed size keeps the geometry checks repeatable, and showing the stack makes the
        // isVisible() checks meaningful.
        _stack->resize(970, 600);
        _stack->show();
    }

    void cleanup()
    {
        // The stack goes first, so that the pages on it are destroyed while the preference store
        // and the backend still exist.
        _stack.reset();
        PreferenceStore::setInstance(nullptr);
        // The backend is also a child of the test object, but that object lives through all the
        // tests. Deleting it here keeps one backend per test instead of letting them pile up until
        // the end.
        delete _backend;
    }

    // Waiting for `done` comes first: an empty value alone would also be true of a page that is
    // still open.
    void backLeavesWithoutARequest()
    {
        auto answer = std::make_shared<Answer<ClassicPaymentRequest>>();
        ClassicPaymentScreen *screen = _openPayment(answer);
        QTest::mouseClick(buttonWithText(screen, ui("back")), Qt::LeftButton);
        QTRY_VERIFY(answer->done);
        QVERIFY(!answer->value);
    }

    // The close flow names the position's kind in Portuguese; the page shows
    // it in the interface language, for a table and a command card alike.
    void positionCaptionInTheInterfaceLanguage_data()
    {
        // Qt Test pairs this function with the test by its name and the _data suffix. The column
        // names must match the QFETCH names in the test.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::newRow("table") << QStringLiteral("Posição") << QStringLiteral("Position");
        QTest::newRow("command card") << QStringLiteral("Comanda") << QStringLiteral("Order card");
    }

    void positionCaptionInTheInterfaceLanguage()
    {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        // Must come before the page is opened, so that its captions are built in English. From
        // here on ui("back") gives the English caption too, which is what the search for the
        // button below needs.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("en-GB"));
        auto answer = std::make_shared<Answer<ClassicPaymentRequest>>();
        ClassicPaymentInput in = _input();
        in.positionLabel = kind;
        ClassicPaymentScreen *screen = _openPayment(answer, in);
        QStringList captions;
        for (const QLabel *label : screen->findChildren<QLabel *>())
            captions.append(label->text());
        QVERIFY2(captions.contains(caption), qPrintable(captions.join(u'|')));
        // The list compares whole captions, so this fails only if some label still shows exactly
        // the Portuguese word.
        QVERIFY(!captions.contains(kind));

        // Leaves the page so that its task finishes while the stack still exists.
        QTest::mouseClick(buttonWithText(screen, ui("back")), Qt::LeftButton);
        QTRY_VERIFY(answer->done);
    }

    // Pays 12,50 in two parts. Typing 5,5 and inserting it as visa leaves 12,50 − 5,50 = 7,00,
    // which the page offers as the next amount; inserting that as cash covers the total and closes
    // the page.
    void keypadAndInsertCloseGiveTheRequest()
    {
        auto answer = std::make_shared<Answer<ClassicPaymentRequest>>();
        ClassicPaymentScreen *screen = _openPayment(answer);
        auto *amount = qobject_cast<QLabel *>(screen->control("payment-amount-display"));
        QVERIFY(amount);
        QCOMPARE(amount->text(), QStringLiteral("12,50"));
        // A field is named by its caption for assistive tools.
        QCOMPARE(screen->control("payment-tax-id-input")->accessibleName(), ui("taxId"));
        QTest::mouseClick(buttonWithText(screen, ui("visa")), Qt::LeftButton);
        QTRY_VERIFY(!screen->controller()->document().loadingSeries());
        // The first digit replaces the offered 12,50 instead of being added to it. The display
        // then keeps the amount as typed, "5,5", without filling up the cents.
        for (const char *key : {"5", ",", "5"})
            QTest::mouseClick(buttonWithText(screen, QString::fromLatin1(key)), Qt::LeftButton);
        QCOMPARE(amount->text(), QStringLiteral("5,5"));
        QTest::mouseClick(buttonWithText(screen, ui("insertClose")), Qt::LeftButton);
        QTRY_VERIFY(screen->control("payment-part-0"));
        // A part that leaves something to pay keeps the page open; only the part that covers the
        // rest gives the answer.
        QVERIFY(!answer->done);
        QCOMPARE(amount->text(), QStringLiteral("7,00"));
        // A method change reads the series again; finish waits for them.
        QTest::mouseClick(buttonWithText(screen, ui("cash")), Qt::LeftButton);
        QTRY_VERIFY(!screen->controller()->document().loadingSeries());
        QTest::mouseClick(buttonWithText(screen, ui("insertClose")), Qt::LeftButton);
        QTRY_VERIFY(answer->done);
        QVERIFY(answer->value);
        // The request carries the whole total, not the last part, and writes it with a point where
        // the page shows a comma.
        QCOMPARE(answer->value->amount, QStringLiteral("12.50"));
        QCOMPARE(answer->value->paymentParts.size(), 2);
        // The request's own payment type is that of the visa part inserted first, although the
        // cash part came last and is larger.
        QCOMPARE(answer->value->paymentType, QStringLiteral("V"));
    }

    // A number the check finds a customer for: the tax number, name and
    // e-mail stay fields in their place, with the customer's name and
    // e-mail, nothing below them moves, and the number stays open to
    // correction: a new one lets the customer go. A customer the ticket came
    // with shows as text, the document details nearer.
    void aFoundCustomerKeepsTheFieldsInPlace()
    {
        auto answer = std::make_shared<Answer<ClassicPaymentRequest>>();
        ClassicPaymentInput in = _input();
        // The lookup is answered by a local function, so the customer check needs no reply from
        // the backend.
        in.findCustomerByTaxId = _lojaAzul;
        ClassicPaymentScreen *screen = _openPayment(answer, in);
        auto *tax = qobject_cast<QLineEdit *>(screen->control("payment-tax-id-input"));
        QWidget *warehouse = screen->control("payment-warehouse");
        // These same pointers are used again after the lookup, so the checks rely on the page
        // keeping its field widgets and not building new ones. The list holds hidden fields as
        // well, and their geometry must not change either.
        const QList<QLineEdit *> fields = screen->findChildren<QLineEdit *>();
        QHash<QWidget *, QRect> before;
        for (QWidget *widget : fields)
            before.insert(widget, widget->geometry());
        const QRect warehouseBefore = warehouse->geometry();

        tax->setFocus();
        // Real key presses with a closing Return, so that the check starts the way it does for a
        // user, not through a call to the controller.
        QTest::keyClicks(tax, QStringLiteral("501234560"));
        QTest::keyClick(tax, Qt::Key_Return);
        QTRY_VERIFY(screen->controller()->customer().record().has_value());
        QVERIFY(!screen->controller()->customer().validating());
        QVERIFY(tax->isVisible());
        QVERIFY(!tax->isReadOnly());
        for (QWidget *widget : fields)
            QCOMPARE(widget->geometry(), before.value(widget));
        QCOMPARE(warehouse->geometry(), warehouseBefore);
        QStringList shown;
        for (const QLineEdit *field : fields) {
            // Hidden fields are left out: a name or e-mail held by a field the user cannot see
            // would not count as shown.
            if (field->isVisible())
                shown << field->text();
        }
        QVERIFY(shown.contains(QStringLiteral("Loja Azul, Lda")));
        QVERIFY(shown.contains(QStringLiteral("compras@lojaazul.pt")));

        // Removes the last digit, giving 50123456. The checks that follow do not wait, so the
        // customer and the name must be gone by the time the key press returns.
        QTest::keyClick(tax, Qt::Key_Backspace);
        QCOMPARE(screen->controller()->customer().record(), std::nullopt);
        QCOMPARE(screen->controller()->customer().nameText(), QString());
        QCOMPARE(warehouse->geometry(), warehouseBefore);

        // The first page has to be closed before the second opens, or two payment pages would lie
        // on the stack. `in` is still whole here, because _openPayment() took a copy.
        QTest::mouseClick(buttonWithText(screen, ui("back")), Qt::LeftButton);
        QTRY_VERIFY(answer->done);
        in.customerChosen = true;
        in.customerCode = QStringLiteral("77");
        in.customerName = QStringLiteral("Loja Azul, Lda");
        in.taxId = QStringLiteral("501234560");
        in.customerEmail = QStringLiteral("compras@lojaazul.pt");
        // A new Answer, because the first one is already marked as done.
        answer = std::make_shared<Answer<ClassicPaymentRequest>>();
        screen = _openPayment(answer, in);
        QVERIFY(!screen->control("payment-tax-id-input")->isVisible());
        // With the customer's fields hidden, the warehouse moves up. The two positions can be
        // compared because both pages were laid out in a stack of the same size.
        QVERIFY(screen->control("payment-warehouse")->geometry().top() < warehouseBefore.top());
    }

    // A part row: the method's code in bold in a narrow column, its label,
    // and the amount in bold with a comma and the euro sign; a tap on the
    // row takes the part away.
    void partRowsShowCodeLabelAndAmount()
    {
        auto answer = std::make_shared<Answer<ClassicPaymentRequest>>();
        ClassicPaymentScreen *screen = _openPayment(answer);
        QTest::mouseClick(buttonWithText(screen, ui("visa")), Qt::LeftButton);
        QTRY_VERIFY(!screen->controller()->document().loadingSeries());
        for (const char *key : {"5", ",", "5"})
            QTest::mouseClick(buttonWithText(screen, QString::fromLatin1(key)), Qt::LeftButton);
        QTest::mouseClick(buttonWithText(screen, ui("insertClose")), Qt::LeftButton);
        // control() gives null for a key that has no widget, so this waits for the row to appear;
        // further down, the same test in reverse waits for it to go.
        QTRY_VERIFY(screen->control("payment-part-0"));
        QWidget *row = screen->control("payment-part-0");
        const QList<QLabel *> cells = row->findChildren<QLabel *>();
        QCOMPARE(cells.size(), 3);
        QCOMPARE(cells.at(0)->text(), QStringLiteral("V"));
        QCOMPARE(cells.at(1)->text(), ui("visa"));
        // The amount typed as "5,5" is written with full cents in the row.
        QCOMPARE(cells.at(2)->text(), QStringLiteral("5,50 €"));
        QVERIFY(cells.at(0)->font().bold());
        QVERIFY(!cells.at(1)->font().bold());
        QVERIFY(cells.at(2)->font().bold());
        // Side by side once laid out: the code, then the label, then the amount.
        QTRY_VERIFY(cells.at(0)->geometry().right() < cells.at(1)->geometry().left()
                    && cells.at(1)->geometry().right() < cells.at(2)->geometry().left());
        QVERIFY(cells.at(0)->width() < cells.at(1)->width());

        // The click goes to the label inside the row and not to the row itself, so it also shows
        // that the labels do not swallow the tap.
        QTest::mouseClick(row->findChildren<QLabel *>().at(1), Qt::LeftButton);
        // Two waits, for the controller to drop the part and for the page to drop its row, as
        // neither has to happen within the click.
        QTRY_VERIFY(screen->controller()->paymentParts().isEmpty());
        QTRY_VERIFY(!screen->control("payment-part-0"));
        QTest::mouseClick(buttonWithText(screen, ui("back")), Qt::LeftButton);
        QTRY_VERIFY(answer->done);
    }

    // A ticket with a 10 % discount: the summary shows "Descontos" without a
    // value, the payable total, and no line rows under the column header;
    // "Falta" is the whole total until an amount is typed, and stays
    // "Falta" (0,00) when more than the total is typed.
    void summaryAsThePageLaysItOut()
    {
        // The line totals are the discounted ones: 0,72 + 1,17 + 1,57 = 3,46, the 346 cents of the
        // total. The unit prices would add up to 3,85, so a summary that used them would fail the
        // check on the total.
        ClassicPaymentInput in = _input();
        in.totalCents = 346;
        in.lines = {{.Referencia = "CAF", .Descricao = QStringLiteral("Café expresso"), .Quantidade = "1",
                     .Valor = "0,80", .Valor_Linha_Total = "0,72", .Percentagem_Imposto = "23"},
                    {.Referencia = "GAL", .Descricao = QStringLiteral("Galão"), .Quantidade = "1", .Valor = "1,30",
                     .Valor_Linha_Total = "1,17", .Percentagem_Imposto = "23"},
                    {.Referencia = "TOR", .Descricao = QStringLiteral("Torrada"), .Quantidade = "1",
                     .Valor = "1,75", .Valor_Linha_Total = "1,57", .Percentagem_Imposto = "13"}};
        auto answer = std::make_shared<Answer<ClassicPaymentRequest>>();
        ClassicPaymentScreen *screen = _openPayment(answer, in);
        // The texts of all labels inside one part of the page, in child order. The comparisons
        // with a caption and a value rely on the caption having been created first.
        const auto texts = [screen](const QString &key) {
            QStringList found;
            for (const QLabel *label : screen->control(key)->findChildren<QLabel *>())
                found.append(label->text());
            return found;
        };
        // The second label is there but empty: the discount row keeps its place for a value
        // without showing one.
        QCOMPARE(texts("payment-summary-discounts"), (QStringList{ui("discounts"), QString()}));
        QCOMPARE(texts("payment-summary-total"), (QStringList{ui("total"), QStringLiteral("3,46")}));
        // "Descontos" and "Total" as large as "Falta" (22 points), in the
        // page's colour as every text of it.
        auto *missing = qobject_cast<QLabel *>(screen->control("payment-missing"));
        for (const char *key : {"payment-summary-discounts", "payment-summary-total"}) {
            for (QLabel *label : screen->control(QString::fromLatin1(key))->findChildren<QLabel *>()) {
                // Qt may leave a widget's styled font and palette unset until it is polished, so
                // this is done before they are compared.
                label->ensurePolished();
                QCOMPARE(label->font().pixelSize(), missing->font().pixelSize());
                QCOMPARE(label->palette().color(QPalette::WindowText), missing->palette().color(QPalette::WindowText));
            }
        }
        for (const QString &text : texts("payment-summary")) {
            // Looks for the description anywhere within each text, so a row that joined it with a
            // quantity or a price would be caught as well.
            for (const char *description : {"Café expresso", "Galão", "Torrada"})
                QVERIFY2(!text.contains(QString::fromUtf8(description)), qPrintable(text));
        }
        QCOMPARE(missing->text(), QStringLiteral("3,46"));
        // "2" is read as 2,00, leaving 3,46 − 2,00 = 1,46. The "0" after it makes the amount
        // 20,00, which is more than the total, and the missing amount stops at 0,00 instead of
        // going below it.
        QTest::mouseClick(buttonWithText(screen, QStringLiteral("2")), Qt::LeftButton);
        QCOMPARE(missing->text(), QStringLiteral("1,46"));
        QTest::mouseClick(buttonWithText(screen, QStringLiteral("0")), Qt::LeftButton);
        QCOMPARE(missing->text(), QStringLiteral("0,00"));
        QStringList captions;
        for (const QLabel *label : screen->findChildren<QLabel *>())
            captions.append(label->text());
        QVERIFY(captions.contains(ui("missing")));
        // Even with 20,00 typed against 3,46, no label is captioned as change.
        QVERIFY(!captions.contains(ui("change")));
    }

    // A credit note shows its block and hides the discount; a delivery note
    // hides the keypad and shows 0,00.
    void documentTypesChangeThePage()
    {
        auto answer = std::make_shared<Answer<ClassicPaymentRequest>>();
        ClassicPaymentScreen *screen = _openPayment(answer);
        QVERIFY(!screen->control("credit-note-reason")->isVisible());
        QVERIFY(screen->control("discount-percent")->isVisible());
        // The checks after each click do not wait, so the page must change over within the click
        // itself.
        QTest::mouseClick(buttonWithText(screen, ui("creditNoteShort")), Qt::LeftButton);
        QVERIFY(screen->control("credit-note-reason")->isVisible());
        QVERIFY(!screen->control("discount-percent")->isVisible());
        QTest::mouseClick(buttonWithText(screen, ui("deliveryNoteShort")), Qt::LeftButton);
        QCOMPARE(qobject_cast<QLabel *>(screen->control("payment-amount-display"))->text(), QStringLiteral("0,00"));
        // The digit 7 stands for the whole keypad. buttonWithText() cannot be used here: it finds
        // only visible buttons and ends the program when there is none.
        for (ClassicButton *button : screen->findChildren<ClassicButton *>()) {
            if (button->label() == u"7")
                QVERIFY(!button->isVisible());
        }
    }

    void joinDialogAnswersInTickingOrder()
    {
        // The first table gives its amount as "Total", with a point for the thousands that the
        // list leaves out; the second has only "Valor". The dialog is built directly and never
        // shown, which is enough for reading its items and its button.
        ClassicJoinTablesDialog dialog({{{"Mesa", "3"}, {"Talao", "30"}, {"Total", "1.234,50"}},
                                        {{"Mesa", "5"}, {"Talao", "50"}, {"Valor", "2"}}});
        QVERIFY(!dialog.joinButton()->isEnabled());
        // Headed by its title, as the window is.
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("join-title"))->text(), ui("joinTables"));
        QCOMPARE(dialog.list()->item(0)->text(), ui("table") + QStringLiteral(" 3"));
        QCOMPARE(dialog.list()->item(0)->data(ClassicJoinTablesDialog::subtitleRole).toString(),
                 QStringLiteral("1234,50"));
        // Ticket 50 is ticked, then 30, then 50 is unticked and ticked again. Unticking gives up
        // its earlier place, so the answer is 30, 50; had the first place been kept, it would be
        // 50, 30. The answer holds the ticket numbers from "Talao", not the table numbers.
        dialog.setTicked(1, true);
        dialog.setTicked(0, true);
        dialog.setTicked(1, false);
        QVERIFY(dialog.joinButton()->isEnabled());
        dialog.setTicked(1, true);
        QCOMPARE(dialog.chosen(), (QStringList{"30", "50"}));
        // The button follows the ticks both ways: with the last one gone it is disabled again, as
        // it was at the start.
        dialog.setTicked(0, false);
        dialog.setTicked(1, false);
        QVERIFY(!dialog.joinButton()->isEnabled());
    }

    void joinDialogWithoutTables()
    {
        ClassicJoinTablesDialog dialog({});
        QVERIFY(!dialog.joinButton()->isEnabled());
        bool said = false;
        // Visibility is not checked here, because the dialog is never shown and all of its labels
        // would count as hidden.
        for (QLabel *label : dialog.findChildren<QLabel *>())
            said = said || label->text() == ui("noTablesToJoin");
        QVERIFY(said);
    }

    void partialPageAnswersTheChosenLines()
    {
        auto answer = std::make_shared<Answer<QList<PosPartialCloseLine>>>();
        // Two identical lines on purpose. The page must keep the choice by row and not by
        // reference, or a tap on one line would select from the other as well.
        const QList<LinhaPos> lines = {line("BICA", "2", "1,60"), line("BICA", "2", "1,60")};
        TaskStarter::start(this, keep(PosPartialCloseScreen::choose(_stack.get(), "Mesa 4", lines), answer));
        auto *page = qobject_cast<PosPartialCloseScreen *>(_stack->top());
        QVERIFY(page);
        // With nothing selected there is nothing to close, so the button stays disabled until a
        // quantity is chosen.
        QVERIFY(!page->continueButton()->isEnabled());
        // Rows are numbered from 0, so this is the second line's button. One click selects 1 of
        // its 2, and the answer holds that line alone with a quantity of 1.
        QTest::mouseClick(page->findChild<QPushButton *>("partial-plus-1"), Qt::LeftButton);
        QVERIFY(page->continueButton()->isEnabled());
        QTest::mouseClick(page->continueButton(), Qt::LeftButton);
        QTRY_VERIFY(answer->done);
        QVERIFY(answer->value);
        QCOMPARE(answer->value->size(), 1);
        QCOMPARE(answer->value->first().selectedQuantity, 1.0);
    }

    // A line's notes show under it; "-", the server's word for none, shows
    // nothing, and neither does a "-" among other notes.
    void partialPageShowsTheLineNotes_data()
    {
        QTest::addColumn<QString>("flavours");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << "-" << QString();
        QTest::newRow("none, padded") << " - " << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("one note") << "Sem açúcar" << "Sem açúcar";
        // Both the semicolon and the line break part the notes. This gives "Sem açúcar", "-" and
        // "Morno"; the dash is dropped and the rest are joined by a line break.
        QTest::newRow("notes and a dash") << "Sem açúcar;-\nMorno" << "Sem açúcar\nMorno";
    }

    void partialPageShowsTheLineNotes()
    {
        QFETCH(QString, flavours);
        QFETCH(QString, shown);
        auto answer = std::make_shared<Answer<QList<PosPartialCloseLine>>>();
        LinhaPos bica = line("BICA", "2", "1,60");
        bica.Flavours = flavours;
        TaskStarter::start(this, keep(PosPartialCloseScreen::choose(_stack.get(), "4", {bica}), answer));
        auto *page = qobject_cast<PosPartialCloseScreen *>(_stack->top());
        QVERIFY(page);
        // The card as the user reads it: quantity, "de" and the full
        // quantity, description, reference and total, then the notes.
        QStringList card;
        // The texts are compared as one ordered list, so the order in which the card's widgets are
        // created matters. Hidden widgets are skipped, so a notes label that is kept but hidden
        // adds nothing to the list.
        for (QWidget *widget : page->findChild<QWidget *>("partial-line-0")->findChildren<QWidget *>()) {
            if (!widget->isVisible())
                continue;
            if (auto *label = qobject_cast<QLabel *>(widget))
                card.append(label->text());
            else if (auto *capped = qobject_cast<ElidedLabel *>(widget))
                card.append(capped->text());
        }
        // "0" is the quantity selected so far. "BICA" comes up twice because line() uses the
        // reference as the description too.
        QStringList expected{"0", ui("of") + " 2", "BICA", "BICA • 1,60"};
        if (!shown.isEmpty())
            expected.append(shown);
        QCOMPARE(card, expected);
        // Closes the page without a choice, so that its task ends before cleanup() takes the stack
        // away.
        page->leave();
        QTRY_VERIFY(answer->done);
    }

    // A long description and long notes stop at two lines each, the second
    // ending in an ellipsis; notes keep their own lines within the two.
    void partialPageCapsTheLineTexts()
    {
        auto answer = std::make_shared<Answer<QList<PosPartialCloseLine>>>();
        LinhaPos tosta = line("TOSTA", "1", "4,50");
        tosta.Descricao = QStringLiteral("Tosta mista de pão de forma com fiambre, queijo flamengo, tomate, "
                                         "orégãos e manteiga de ervas aromáticas da casa");
        tosta.Flavours = QStringLiteral("Sem tomate\nBem tostada dos dois lados\nCortada em triângulos pequenos\nSem manteiga nem sal");
        TaskStarter::start(this, keep(PosPartialCloseScreen::choose(_stack.get(), "4", {tosta}), answer));
        auto *page = qobject_cast<PosPartialCloseScreen *>(_stack->top());
        QVERIFY(page);
        // The page opens at 970 pixels wide and is narrowed only now, so the texts have to wrap
        // again on an open page. The new layout may come later, which is why the checks on the
        // shown lines wait.
        _stack->resize(360, 640);
        auto *description = page->findChild<ElidedLabel *>("partial-description-0");
        auto *notes = page->findChild<ElidedLabel *>("partial-notes-0");
        QVERIFY(description && notes);
        // text() keeps the whole description; the cut shows only in shownLines().
        QCOMPARE(description->text(), tosta.Descricao);
        for (ElidedLabel *capped : {description, notes}) {
            // Laid out at the narrow width: two lines, the last cut, both drawn in full.
            QTRY_VERIFY2(capped->shownLines().size() == 2 && capped->shownLines().last().endsWith(QStringLiteral("…"))
                             && capped->height() >= capped->heightForWidth(capped->width()),
                         qPrintable(capped->shownLines().join(u'|')));
        }
        // The first note is short enough to share a line with the next one, yet it stands alone:
        // the notes' own line breaks are kept and the text is not run together.
        QCOMPARE(notes->shownLines().first(), QStringLiteral("Sem tomate"));
        page->leave();
        QTRY_VERIFY(answer->done);
    }

    void partialPageLeftAnswersNothing()
    {
        auto answer = std::make_shared<Answer<QList<PosPartialCloseLine>>>();
        TaskStarter::start(this,
                           keep(PosPartialCloseScreen::choose(_stack.get(), "4", {line("A", "3", "30,00")}), answer));
        auto *page = qobject_cast<PosPartialCloseScreen *>(_stack->top());
        QVERIFY(page);
        // A quantity is chosen first, so the empty answer shows that leaving drops the choice, not
        // merely that there was none.
        page->change(0, 1);
        QTest::mouseClick(buttonWithText(page, ui("back")), Qt::LeftButton);
        QTRY_VERIFY(answer->done);
        QVERIFY(!answer->value);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included here,
// after the class; without it the test's slots and meta-object would be undefined at link time.
QTEST_MAIN(TestClassicPaymentScreen)
#include "tst_classic_payment_screen.moc"
