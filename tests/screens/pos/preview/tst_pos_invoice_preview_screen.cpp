// The document preview on screen (real widgets, offscreen): the receipt
// paper at both widths without clipping, the second language, the print
// that closes the page, and the address dialog.
#include "sample_receipts.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "platform/printer_link.h"
#include "pos/services/invoice/pos_invoice_sheet_layout.h"
#include "screens/pos/preview/pos_email_address_dialog.h"
#include "screens/pos/preview/pos_invoice_paper.h"
#include "screens/pos/preview/pos_invoice_preview_screen.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/busy_indicator.h"
#include "widgets/completion.h"
#include "widgets/elided_label.h"
#include "widgets/page_stack.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <utility>

namespace {

// The print ends as the test says, once the hold (when there is one) is
// released.
QCoro::Task<> _printOutcome(std::optional<Completion<bool>> hold, std::optional<QString> failure)
{
    // The hold comes before the failure, so a print that is to fail also stays running until the
    // test releases it. Both arguments are taken by value and live in the coroutine, so resetting
    // the fixture's members later does not change a print already started.
    if (hold)
        co_await hold->wait();
    if (failure)
        throw PrinterException(*failure);
    co_return;
}

// Stands in for the settings read: with no stored configuration the screen falls back to its own
// default width, which paperAtBothWidths expects to be 58 mm.
QCoro::Task<std::optional<AppConfig>> _noSettings()
{
    co_return std::nullopt;
}

// Waits for as long as the page is open and then writes its closing value. The shared pointer is
// held by value, so the target lives on even if the fixture has moved to a new one by then.
QCoro::Task<> _push(PageStack *stack, QWidget *page, std::shared_ptr<std::optional<QVariant>> result)
{
    // push() finishes when the page is closed, not when it is shown. Until then the optional stays
    // empty, which is how a test tells an open page from one closed with some value.
    QVariant value = co_await stack->push(page);
    *result = value;
}

} // namespace

// Each test builds its page through _open() on the stack that init() made, and steers the fake
// print through _printFailure and _printHold before it clicks. The page's closing value arrives in
// _result.
class TestPosInvoicePreviewScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The texts below are the Portuguese ones.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    void cleanupTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(std::nullopt); }
    void init();
    void cleanup();
    void paperAtBothWidths();
    void secondLanguageChangesThePaper();
    void printClosesThePageOnlyWhenItWorked();
    void addressDialog();
    void addressRowsKeepTheMarkBesideTheAddress();
    void englishScreenAroundAPortugueseReceipt();

private:
    // Pushes a preview of the invoice and returns the screen at once. The caller still has to wait
    // until it is on top of the stack before measuring or clicking.
    PosInvoicePreviewScreen *_open(PosInvoice invoice = SampleReceipts::saleWithDiscountAndChange());
    // No ink on the paper outside its content column.
    void _checkInk(PosInvoicePaper *paper);

    // Carries the pages and serves as the context of the push task, so it has to exist before
    // _open() is called.
    std::unique_ptr<PageStack> _stack;
    // The outer pointer is shared with the running _push(); the optional inside is empty while the
    // page is open.
    std::shared_ptr<std::optional<QVariant>> _result;
    // Read at the moment of each print, so a test can make one click fail and the next succeed on
    // the same screen.
    std::optional<QString> _printFailure;
    // Empty means that prints end without waiting. When set, a print stays under way until the
    // test completes it.
    std::optional<Completion<bool>> _printHold;
};

void TestPosInvoicePreviewScreen::init()
{
    // A new store for each test keeps a preference written by one from reaching the next.
    PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
    _stack = std::make_unique<PageStack>();
    // A page below the preview gives the stack something to return to when the preview closes.
    _stack->setRoot(new QLabel(QStringLiteral("root")));
    _stack->resize(720, 1000);
    _stack->show();
    // Geometry and painting count only once the window is exposed. If this fails, the test
    // function itself is not run.
    QVERIFY(QTest::qWaitForWindowExposed(_stack.get(), TestSupport::waitLimitMs));
    // A new object rather than a reset: a push left over from an earlier test would write into its
    // own old optional, not into this one.
    _result = std::make_shared<std::optional<QVariant>>();
    _printFailure.reset();
    _printHold.reset();
}

void TestPosInvoicePreviewScreen::cleanup()
{
    // The stack goes first, so its pages are destroyed while the preference store is still in
    // place.
    _stack.reset();
    PreferenceStore::setInstance(nullptr);
}

// Starts from the default services and replaces just printing and the settings read. The test thus
// reaches neither a printer nor a stored configuration, while the rest of the screen is wired as
// usual.
PosInvoicePreviewScreen *TestPosInvoicePreviewScreen::_open(PosInvoice invoice)
{
    PosInvoicePreviewServices services = PosInvoicePreviewServices::defaults();
    // The members are copied when the screen prints, not here, so what a test sets after _open()
    // still takes effect. The invoice and language handed over are ignored.
    services.print = [this](PosInvoice, PosDocumentLanguage) { return _printOutcome(_printHold, _printFailure); };
    services.loadSettings = _noSettings;
    auto *screen = new PosInvoicePreviewScreen(std::move(invoice), SampleReceipts::session(), services);
    // Started rather than awaited: the push ends only when the page closes, and waiting for it
    // here would keep the test from ever touching the page.
    TaskStarter::start(_stack.get(), _push(_stack.get(), screen, _result));
    // One round of events gets the push going. It need not finish the page change, which is why
    // the tests follow with a retried comparison of the top page.
    QApplication::processEvents();
    return screen;
}

// Renders the widget and walks the sheet pixel by pixel in logical coordinates. A failed check
// returns from this helper alone: the test is marked as failed, but its loop goes on.
void TestPosInvoicePreviewScreen::_checkInk(PosInvoicePaper *paper)
{
    const QImage image = paper->grab().toImage();
    const QRect sheet = paper->paperRect();
    const QRectF content = paper->contentRect();
    // The rectangles are in logical pixels and the image in device pixels. With a ratio of 2, the
    // logical point 10,20 is read at 20,40.
    const qreal ratio = image.devicePixelRatio();
    // Leaves out the edge of the sheet, so that its outline does not count as ink. For a sheet
    // from 0 with height 100, bottom() is 99 and the rows read are 1 to 97.
    for (int y = sheet.top() + 1; y < sheet.bottom() - 1; ++y) {
        for (int x = sheet.left() + 1; x < sheet.right() - 1; ++x) {
            // qGray runs from 0 for black to 255 for white. Anything lighter than 160 passes as
            // paper, including the faint fringe of smoothed text; 160 and darker is ink.
            if (qGray(image.pixel(int(x * ratio), int(y * ratio))) > 160)
                continue;
            // One pixel of slack on each side, because the content rectangle has fractional edges
            // while the loop steps in whole pixels.
            QVERIFY2(x >= content.left() - 1 && x <= content.right() + 1 && y >= content.top() - 1
                         && y <= content.bottom() + 1,
                     qPrintable(QStringLiteral("ink at %1,%2 outside the content").arg(x).arg(y)));
        }
    }
}

void TestPosInvoicePreviewScreen::paperAtBothWidths()
{
    PosInvoicePreviewScreen *screen = _open();
    QTRY_COMPARE(_stack->top(), screen);
    PosInvoicePaper *paper = screen->paper();
    QVERIFY(paper->isVisible());
    // With no settings loaded the narrow paper is the one in force before any pill is clicked.
    QCOMPARE(screen->controller()->layout(), PosInvoicePreviewController::Layout::mm58);

    // Filled in during the narrow pass and compared after the loop, so that a sheet without any QR
    // item does not slip through.
    double narrowQr = 0;
    // The order matters: the 80 mm pill is clicked last, and the PDF built after the loop must
    // have that width. 80 mm is 80 / 25.4 * 72 = 226.77 points, the figure looked for in its
    // MediaBox.
    for (QPushButton *pill : {screen->pill58(), screen->pill80()}) {
        QTest::mouseClick(pill, Qt::LeftButton);
        QApplication::processEvents();
        const bool narrow = pill == screen->pill58();
        QCOMPARE(paper->narrow(), narrow);
        // The same box for both widths, centred in the page.
        QCOMPARE(paper->width(), PosInvoicePreviewScreen::paperWidth);
        // The new height arrives with the next layout pass, so it is retried rather than read
        // once.
        QTRY_COMPARE(paper->height(), paper->heightForWidth(paper->width()));
        const QWidget *body = paper->parentWidget();
        QVERIFY(paper->geometry().left() >= 0 && paper->geometry().right() < body->width());
        // Centres are whole pixels: halving an odd width drops half a pixel, hence the tolerance
        // of 1.
        QVERIFY(qAbs(paper->geometry().center().x() - body->width() / 2) <= 1);

        // Every line and rule inside the column; the column inside the sheet.
        const PosInvoiceSheetLayout &sheet = paper->sheet();
        const QRectF content = paper->contentRect();
        // The layout measures in fractions and the widget takes whole pixels; half a pixel covers
        // the rounding.
        QVERIFY(sheet.height() <= content.height() + 0.5);
        QVERIFY(QRectF(paper->paperRect()).contains(content));
        QStringList texts;
        for (const PosInvoiceSheetLayout::Item &item : sheet.items()) {
            // Item rectangles count from the left edge of the content column, not of the widget,
            // so they are held between 0 and the column's width. The 0.01 absorbs floating-point
            // error.
            QVERIFY2(item.rect.left() >= -0.01 && item.rect.right() <= content.width() + 0.01, qPrintable(item.text));
            if (item.kind == PosInvoiceSheetLayout::Item::Kind::qr) {
                QCOMPARE(item.rect.width(), narrow ? 150.0 : 170.0);
                // Keeps the narrow size when the wide pass comes by; a plain assignment would
                // leave 170 here.
                narrowQr = narrow ? item.rect.width() : narrowQr;
            }
            texts.append(item.text);
        }
        QVERIFY(texts.contains(QStringLiteral("25,70 \u20AC")));
        QVERIFY(texts.contains(QStringLiteral("Fatura Simplificada")));
        // The side margin grows with the paper: 26 pixels on the narrow sheet, 30 on the wide one.
        QCOMPARE(content.left() - paper->paperRect().left(), narrow ? 26.0 : 30.0);
        _checkInk(paper);
    }
    // Still 0 if the narrow sheet had no QR item, since the comparison inside the loop runs only
    // when one is met.
    QCOMPARE(narrowQr, 150.0);
    // The PDF follows the width shown.
    QVERIFY(screen->controller()->buildPdf().contains("/MediaBox [0 0 226.77"));
}

void TestPosInvoicePreviewScreen::secondLanguageChangesThePaper()
{
    PosInvoicePreviewScreen *screen = _open(SampleReceipts::simpleSale());
    QTRY_COMPARE(_stack->top(), screen);
    QComboBox *box = screen->languageBox();
    QCOMPARE(box->count(), 20);
    QVERIFY(box->maximumWidth() <= 230);
    // findData() gives -1 for a missing language, and entry 0 is the choice of no second language,
    // so a real match is above 0.
    const int spanish = box->findData(int(PosDocumentLanguage::esEs));
    QVERIFY(spanish > 0);
    box->setCurrentIndex(spanish);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user.
    // The test emits it by hand to act as that user.
    Q_EMIT box->activated(spanish);
    // Both sides of QCOMPARE must have the same type, so the bare enumerator is wrapped in a
    // PosDocumentLanguage.
    QCOMPARE(screen->controller()->secondaryLanguage(), PosDocumentLanguage(PosDocumentLanguage::esEs));
    QStringList texts;
    for (const PosInvoiceSheetLayout::Item &item : screen->paper()->sheet().items())
        texts.append(item.text);
    // Labels are printed in both languages, Portuguese first, with a slash between. On failure all
    // the texts found are listed.
    QVERIFY2(texts.contains(QStringLiteral("Data / Fecha")), qPrintable(texts.join(u'|')));
    // The e-mail follows the second language too. The expected code is worked out by the language
    // itself for the country PT, so the check is about which language the controller used.
    QCOMPARE(screen->controller()->emailLanguageCode(),
             PosDocumentLanguage(PosDocumentLanguage::esEs).resolveEmailLanguageCode(QStringLiteral("PT")));
}

// Two prints on one page: the first is held and then fails, which must leave the page open and
// usable; the second succeeds and closes it.
void TestPosInvoicePreviewScreen::printClosesThePageOnlyWhenItWorked()
{
    PosInvoicePreviewScreen *screen = _open();
    QTRY_COMPARE(_stack->top(), screen);
    // A printer icon, its word in the tooltip.
    const QToolButton *print = screen->printButton();
    QCOMPARE(print->toolTip(), QStringLiteral("Imprimir"));
    QCOMPARE(print->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QVERIFY(!print->icon().isNull());
    // While it prints, an arc stands in place of the icon: the button is
    // disabled and neither it nor the paper moves.
    const QRect buttonPlace = print->geometry();
    // Measured in the screen's coordinates, so a shift of any widget between the paper and the
    // screen shows up as well.
    const QPoint paperPlace = screen->paper()->mapTo(screen, QPoint());
    // Hold and failure are set before the click, because the print service copies them when it is
    // called.
    _printHold = Completion<bool>();
    _printFailure = QStringLiteral("Configure a impressora antes de imprimir.");
    QTest::mouseClick(screen->printButton(), Qt::LeftButton);
    QTRY_VERIFY(screen->controller()->printing());
    // The pointer is kept for the check after the print, where the same arc must be hidden again.
    const auto *arc = print->findChild<BusyIndicator *>();
    QVERIFY(arc && arc->isVisible());
    QVERIFY(print->rect().contains(arc->geometry()));
    QVERIFY(!print->isEnabled());
    QVERIFY(print->icon().isNull());
    // Applies any pending layout change now. Without it the comparisons below could pass only
    // because the move had not happened yet.
    screen->layout()->activate();
    QCOMPARE(print->geometry(), buttonPlace);
    QCOMPARE(screen->paper()->mapTo(screen, QPoint()), paperPlace);
    // Releases the waiting print. _printOutcome() discards the value given here, so it is the
    // failure set above that decides the result.
    _printHold->complete(true);
    QTRY_VERIFY(Toast::currentText(screen).startsWith(QStringLiteral("Falha ao imprimir: ")));
    QVERIFY(!arc->isVisible());
    QVERIFY(!print->icon().isNull());
    QCOMPARE(_stack->top(), screen);
    QVERIFY(screen->printButton()->isEnabled());
    // Nothing in _result means that the push is still waiting: the failed print did not close the
    // page.
    QVERIFY(!_result->has_value());

    // Only the failure is cleared. The hold stays set but is already completed, so this print does
    // not stop at it.
    _printFailure.reset();
    QTest::mouseClick(screen->printButton(), Qt::LeftButton);
    QTRY_VERIFY(_result->has_value());
    // The page closes with true, which tells whoever pushed it that the document was printed.
    QCOMPARE(_result->value(), QVariant(true));
}

void TestPosInvoicePreviewScreen::addressDialog()
{
    PosInvoicePreviewScreen *screen = _open(SampleReceipts::simpleSale());
    QTRY_COMPARE(_stack->top(), screen);
    QTest::mouseClick(screen->emailPill(), Qt::LeftButton);
    QTRY_VERIFY(screen->emailDialog() && screen->emailDialog()->isVisible());
    PosEmailAddressDialog *dialog = screen->emailDialog();
    // The title stands whole, and the window leaves a title bar room to
    // show it whole too (its icon and buttons take about 160).
    auto *title = dialog->findChild<QLabel *>(QStringLiteral("email-title"));
    QCOMPARE(title->text(), dialog->windowTitle());
    // The width the text needs in the title's own font, so the checks follow whatever font the
    // machine has.
    const int titleWidth = title->fontMetrics().horizontalAdvance(title->text());
    QVERIFY(title->width() >= titleWidth);
    QVERIFY(dialog->width() >= titleWidth + 160);
    // The signed-in user's address is the first suggestion, in the field;
    // the list is as tall as its one row.
    QCOMPARE(dialog->list()->count(), 1);
    QVERIFY(dialog->list()->height() < 190);
    // The row's lower edge lies inside the viewport, so the single suggestion is seen without
    // scrolling.
    QVERIFY(dialog->list()->visualItemRect(dialog->list()->item(0)).bottom() < dialog->list()->viewport()->height());
    QCOMPARE(dialog->field()->text(), QStringLiteral("operador@padaria.pt"));
    QCOMPARE(dialog->markedRow(), 0);
    dialog->field()->setText(QStringLiteral("outro@cliente.pt"));
    // The mark follows the text of the field: an address that matches no suggestion leaves no row
    // marked, reported as -1.
    QCOMPARE(dialog->markedRow(), -1);
    // The message under the field comes and goes without moving the form.
    QPushButton *send = nullptr;
    // The button is picked by its Portuguese caption, which the language set in initTestCase()
    // makes stable.
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Enviar"))
            send = button;
    }
    QVERIFY(send);
    // Activates the layout before measuring, so a pending move is counted. Button place and dialog
    // height are returned together, so one comparison covers both.
    const auto place = [&] {
        dialog->layout()->activate();
        return std::pair(send->geometry(), dialog->height());
    };
    const auto before = place();
    // Blanks count as empty: they give the message that asks for an address, not the one about an
    // invalid address.
    dialog->field()->setText(QStringLiteral("  "));
    dialog->accept();
    // accept() with a refused address keeps the dialog open and shows the reason.
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->error()->isVisible());
    QCOMPARE(dialog->error()->text(), QStringLiteral("Indique o email."));
    QCOMPARE(place(), before);
    dialog->field()->setText(QStringLiteral("sem-dominio@local"));
    // Editing the field takes the old message away at once, before the next attempt to send.
    QVERIFY(!dialog->error()->isVisible());
    QCOMPARE(place(), before);
    // "sem-dominio@local" has an @ but no dot in its domain, and is refused as invalid.
    dialog->accept();
    QCOMPARE(dialog->error()->text(), QStringLiteral("Indique um email válido."));
    QCOMPARE(place(), before);
    // The e-mail pill stays enabled while the dialog is open.
    QVERIFY(screen->emailPill()->isEnabled());

    // Cancelled: nothing sent, nothing said.
    dialog->reject();
    // The screen lets go of its dialog after the rejection, so the local pointer must not be used
    // from here on.
    QTRY_VERIFY(!screen->emailDialog());
    QCOMPARE(Toast::currentText(screen), QString());
    QCOMPARE(_stack->top(), screen);
}

// Each row's mark stands beside its address, never under it; an address
// too long for the row is cut with an ellipsis on its one line, whole in
// its tooltip; the check follows the field.
void TestPosInvoicePreviewScreen::addressRowsKeepTheMarkBesideTheAddress()
{
    // Long enough to need cutting in the row, which the checks on the second row depend on.
    const QString longAddress =
        QStringLiteral("departamento.de.contabilidade.e.faturacao.central@empresa-de-exemplo-muito-comprida.pt");
    PosEmailSuggestionResult suggestions;
    suggestions.candidates = {{QStringLiteral("operador@padaria.pt"), QStringLiteral("Utilizador")},
                              {longAddress, QStringLiteral("Ficha do cliente")}};
    // Built directly, without the screen, to control the suggestions. The first candidate fills
    // the field, so row 0 starts out marked.
    PosEmailAddressDialog dialog(suggestions);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.list()->count(), 2);
    // A suggestion fills the field: the field is not focused at once.
    QVERIFY(dialog.focusWidget() != dialog.field());
    for (int row = 0; row < 2; ++row) {
        QLabel *mark = dialog.rowMark(row);
        ElidedLabel *address = dialog.rowAddress(row);
        QVERIFY(mark && address);
        QVERIFY(mark->isVisible() && address->isVisible());
        QVERIFY(!mark->pixmap().isNull());
        // Mark and address are mapped to the list's viewport, because positions relative to
        // different parents could not be compared.
        const QRect markBox(mark->mapTo(dialog.list()->viewport(), QPoint()), mark->size());
        const QRect addressBox(address->mapTo(dialog.list()->viewport(), QPoint()), address->size());
        QVERIFY(!markBox.intersects(addressBox));
        // Stricter than not overlapping: a mark above or below its address would pass the check
        // before this one but not this one.
        QVERIFY(markBox.right() < addressBox.left());
        QVERIFY(addressBox.right() <= dialog.list()->viewport()->width());
        QCOMPARE(address->font().bold(), true);
        QCOMPARE(address->maxLines(), 1);
    }
    ElidedLabel *cut = dialog.rowAddress(1);
    QCOMPARE(cut->shownLines().size(), 1);
    QVERIFY(cut->shownLines().first().endsWith(QStringLiteral("…")));
    QCOMPARE(cut->toolTip(), longAddress);
    // The short address fits and is shown as it is, without an ellipsis.
    QCOMPARE(dialog.rowAddress(0)->shownLines(), QStringList{QStringLiteral("operador@padaria.pt")});
    // Both rows stand whole; eight would scroll in 190 pixels.
    QVERIFY(dialog.list()->visualItemRect(dialog.list()->item(1)).bottom() < dialog.list()->viewport()->height());
    PosEmailSuggestionResult many;
    for (int i = 0; i < 8; ++i)
        many.candidates.append({QStringLiteral("cliente%1@padaria.pt").arg(i), QStringLiteral("Talões do NIF")});
    // Eight rows reach the list's largest height, and it scrolls from there. The dialog is never
    // shown, so this height is already set on construction.
    QCOMPARE(PosEmailAddressDialog(many).list()->height(), 190);

    const QImage check = dialog.rowMark(0)->pixmap().toImage();
    const QImage envelope = dialog.rowMark(1)->pixmap().toImage();
    // The two symbols must differ, or the comparisons after the change of address would prove
    // nothing.
    QVERIFY(check != envelope);
    // Typed in capitals to show that matching an address to its row ignores case. The check then
    // moves from row 0 to row 1 and the envelope takes its place.
    dialog.field()->setText(longAddress.toUpper());
    QCOMPARE(dialog.markedRow(), 1);
    QCOMPARE(dialog.rowMark(0)->pixmap().toImage(), envelope);
    QCOMPARE(dialog.rowMark(1)->pixmap().toImage(), check);
}

// In English the page and its dialog speak English; the receipt on it stays
// the Portuguese document it is (its second language is the user's pick).
void TestPosInvoicePreviewScreen::englishScreenAroundAPortugueseReceipt()
{
    // The English texts come from the loaded translations, so loading has to finish before the
    // language changes.
    QVERIFY(TestSupport::run(BvTranslations::load()).ok());
    PosLocaleController::useConfiguredCode(QStringLiteral("en"));
    // Runs on every way out, including the early return of a failed check, so later tests find the
    // device language and no loaded translations.
    const auto portuguese = qScopeGuard([] {
        PosLocaleController::followDevice();
        BvTranslations::clear();
    });
    PosInvoicePreviewScreen *screen = _open(SampleReceipts::simpleSale());
    QTRY_COMPARE(_stack->top(), screen);
    QCOMPARE(screen->printButton()->toolTip(), QStringLiteral("Print"));
    // The fiscal check's refusal, with the items it names.
    _printFailure = QStringLiteral("Impressao fiscal bloqueada: faltam uNike. Atualize os dados pelo GetPOS 2.0 antes "
                                   "de imprimir.");
    QTest::mouseClick(screen->printButton(), Qt::LeftButton);
    // Both parts of the toast are translated, the prefix and the reason behind it, while the item
    // name inside the reason is carried over unchanged.
    QTRY_COMPARE(Toast::currentText(screen),
                 QStringLiteral("Printing failed: Fiscal print blocked: uNike missing. Update the data through GetPOS "
                                "2.0 before printing."));
    QCOMPARE(screen->emailPill()->text(), QStringLiteral("Send by email"));
    QCOMPARE(screen->languageBox()->itemText(0), QStringLiteral("None"));
    QStringList texts;
    for (const PosInvoiceSheetLayout::Item &item : screen->paper()->sheet().items())
        texts.append(item.text);
    // The paper keeps its Portuguese headings although the labels around it are English.
    QVERIFY(texts.contains(QStringLiteral("Fatura Simplificada")));
    QVERIFY(texts.contains(QStringLiteral("CLIENTE")));
    QTest::mouseClick(screen->emailPill(), Qt::LeftButton);
    QTRY_VERIFY(screen->emailDialog() && screen->emailDialog()->isVisible());
    PosEmailAddressDialog *dialog = screen->emailDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Send document by email"));
    // The last label in the row says where the address comes from. The suggestion's source is
    // translated for display like the rest of the dialog.
    QCOMPARE(dialog->rowAddress(0)->parentWidget()->findChildren<QLabel *>().last()->text(), QStringLiteral("User"));
    dialog->field()->clear();
    dialog->accept();
    QCOMPARE(dialog->error()->text(), QStringLiteral("Enter the email address."));
    // Pictures are saved only on request; the variable names an existing folder to put them in.
    // Nothing is checked here, so a failed save does not fail the test.
    if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS")) {
        _stack->window()->grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + QStringLiteral("/preview-en.png"));
        dialog->grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + QStringLiteral("/preview-email-en.png"));
    }
    // Closes the dialog before the test ends, so it is not left open when the language and the
    // stack are put back.
    dialog->reject();
    QTRY_VERIFY(!screen->emailDialog());
}

// Widgets need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestPosInvoicePreviewScreen)
#include "tst_pos_invoice_preview_screen.moc"
