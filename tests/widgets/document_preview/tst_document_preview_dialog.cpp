// The report preview in a real window: the PDF served by the fake report
// server read back from the viewer's document, a report that is not a PDF,
// the browser fallback behind the user's word, and the recipient list.
#include "fake_backend.h"
#include "sample_report_pdf.h"
#include "small_screen.h"

#include "platform/url_opener.h"
#include "services/print/document_print.h"
#include "support/format_exception.h"
#include "widgets/dialogs.h"
#include "widgets/document_preview/document_pdf_view.h"
#include "widgets/document_preview/document_preview_dialog.h"

#include <QIcon>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QScreen>
#include <QTest>

namespace {

// Opens the preview dialog against a fake report server and follows a report from the served bytes
// to what the user sees and can click. init() puts a recording URL opener and scripted dialogs in
// place of the global ones before a test builds its dialog, and cleanup() takes them out again.
// The dialog works asynchronously, so tests wait for a state with a time limit before they
// compare. Recipients come from a loader given to the constructor; a test may leave it out, pass a
// fixed list or make it fail. Where the PDF does not matter, the server never answers, so the
// viewer's outcome cannot disturb the test.
QCoro::Task<QStringList> _recipients(QStringList list)
{
    co_return list;
}

// The first call throws inside the coroutine, so the error reaches whoever awaits the task; later
// calls deliver one address. The counter belongs to the caller and must outlive the task.
QCoro::Task<QStringList> _failingRecipients(int *calls)
{
    ++*calls;
    if (*calls == 1)
        throw FormatException(QStringLiteral("O servidor não devolveu a entidade do documento."));
    co_return QStringList{QStringLiteral("ana@loja.pt")};
}

// Runs the event loop until the condition holds and returns false when the time is up, so the
// caller has to check the result.
bool _waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, TestSupport::waitLimitMs);
}

} // namespace

class TestDocumentPreviewDialog : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // The test keeps its own pointer to the object installed globally, and so can read what the
    // dialog did with it.
    std::shared_ptr<RecordingUrlOpener> _opener;
    std::shared_ptr<ScriptedDialogs> _dialogs;

    // Needs a listening backend, because the port is part of the address. The same port gives the
    // same address again, which lets a test compare it with what the browser received.
    QUrl _reportUrl() const
    {
        return documentPrintUri(Row{{"Servidor", QStringLiteral("127.0.0.1:%1/rel/doc.aspx").arg(_backend->port())},
                                    {"Relatorio", "FT_A4"},
                                    {"Empresa", "1"},
                                    {"Documento", "42"},
                                    {"Tipo_Documento", "FT"},
                                    {"Pais", "PT"},
                                    {"Sessao", "S-77"}});
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        // Has to succeed before _reportUrl() is called, since the port is read from the listening
        // server.
        QVERIFY(_backend->listenTrusted());
        _opener = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setInstance(_opener);
        _dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(_dialogs);
    }

    void cleanup()
    {
        UrlOpener::setInstance(nullptr);
        Dialogs::setInstance(nullptr);
        // Deleting it by hand also removes it from its parent's children, so it is not deleted a
        // second time, and each test starts with no requests counted.
        delete _backend;
    }

    void thePdfIsShownInTheViewer()
    {
        // Each text gets a page of its own, which is why two pages are expected below and each
        // text is looked for on its page.
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"),
                              FakeBackend::Reply{.body = TestSupport::sampleReportPdf(
                                                     {QStringLiteral("Fatura FT A/42"), QStringLiteral("Total 12,30")}),
                                                 .contentType = "application/pdf"});
        DocumentPreviewDialog dialog(_reportUrl());
        dialog.show();
        DocumentPdfView *view = dialog.pdfView();
        QVERIFY(_waitFor([view] { return view->state() == DocumentPdfView::State::shown; }));
        QCOMPARE(view->document()->pageCount(), 2);
        QVERIFY(view->document()->getAllText(0).text().contains(u"Fatura FT A/42"));
        QVERIFY(view->document()->getAllText(1).text().contains(u"Total 12,30"));
        // One request in total: showing the report must not fetch it twice.
        QCOMPARE(_backend->getRequests(QStringLiteral("/rel/doc.aspx")).size(), 1);
        // No loader: an empty list, no progress, no error, and the note.
        QVERIFY(dialog.recipients().isEmpty());
        QVERIFY(!dialog.findChild<QProgressBar *>()->isVisible());
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("recipientsError"))->isVisible());
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("sendEmail"))->isEnabled());
    }

    // On a laptop's screen the viewer opens inside it, "Fechar" in view,
    // and stays usable at 1280x720.
    void fitsASmallScreen()
    {
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"),
                              FakeBackend::Reply{.body = TestSupport::sampleReportPdf({QStringLiteral("Fatura FT A/42")}),
                                                 .contentType = "application/pdf"});
        // Declared before the dialog, which is its child and also lives on the stack: the dialog
        // has to be destroyed first, or its parent would try to delete it.
        QWidget main;
        main.resize(TestSupport::smallScreen);
        main.show();
        // The lambda only passes the task on; _recipients() takes its list by value, so the
        // coroutine still owns it after the lambda has returned.
        DocumentPreviewDialog dialog(_reportUrl(), [] { return _recipients({QStringLiteral("ana@loja.pt")}); }, &main);
        dialog.show();
        QVERIFY(_waitFor([&dialog] { return dialog.pdfView()->state() == DocumentPdfView::State::shown; }));
        TestSupport::checkFitsSmallScreen(&dialog, {QStringLiteral("sendEmail"), QStringLiteral("close")});
    }

    // 16 in from the screen's sides (never past 1500 wide), as tall as the
    // screen less 48, with 16 of margin inside.
    void keepsItsInsetFromTheScreen()
    {
        QWidget main;
        main.show();
        DocumentPreviewDialog dialog(_reportUrl(), {}, &main);
        // The dialog is never shown here, so its size must already be set on construction. With
        // 1280x720 available it is 1248x672; with 1920x1080 the width stops at 1500 and the height
        // is 1032.
        const QSize room = main.screen()->availableGeometry().size();
        QCOMPARE(dialog.width(), std::min(DocumentPreviewDialog::maximumWidth, room.width() - 2 * 16));
        QCOMPARE(dialog.height(), room.height() - 48);
        QCOMPARE(dialog.layout()->contentsMargins(), QMargins(16, 16, 16, 16));
    }

    // An error page, a 404 and a broken body: the fixed text inside the
    // viewer, the dialog stays and nothing is asked again.
    void aReportThatIsNoPdfShowsTheText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Each row fails for a different reason: a good status with a body that is no PDF, a bad
        // status although the body starts like a PDF, and a good status and header with nothing
        // readable behind them.
        QTest::newRow("html page") << 200 << QByteArray("<html><body>Sessão inválida</body></html>");
        QTest::newRow("404") << 404 << QByteArray("%PDF-1.4 not found");
        QTest::newRow("pdf header, broken body") << 200 << QByteArray("%PDF-1.4\nbroken");
    }

    void aReportThatIsNoPdfShowsTheText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"), FakeBackend::status(status, body));
        DocumentPreviewDialog dialog(_reportUrl());
        dialog.show();
        DocumentPdfView *view = dialog.pdfView();
        QVERIFY(_waitFor([view] { return view->state() == DocumentPdfView::State::failed; }));
        QCOMPARE(view->messageText(), QStringLiteral("Não foi possível carregar o PDF neste momento."));
        QVERIFY(view->findChild<QLabel *>(QStringLiteral("pdfMessage"))->isVisible());
        // Leaves time for a repeated request or a closing dialog to show itself; checked at once,
        // the lines below would prove little.
        QTest::qWait(300);
        QVERIFY(dialog.isVisible());
        QCOMPARE(_backend->getRequests(QStringLiteral("/rel/doc.aspx")).size(), 1);
        // The failure is told inside the viewer only; the dialog's own status stays unset.
        QVERIFY(!dialog.statusText());
    }

    // The address carries the session: the browser gets it only on the
    // user's word, and then once.
    void theBrowserOpensOnlyOnTheUsersWord()
    {
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"), FakeBackend::never());
        DocumentPreviewDialog dialog(_reportUrl());
        dialog.show();
        // The answer has to be in place before the click, because the click is what leads to the
        // question.
        _dialogs->setNextAnswer(false);
        dialog.findChild<QPushButton *>(QStringLiteral("openInBrowser"))->click();
        // Waiting for the question first shows that the click was handled, so an empty opener
        // means a refusal and not a click still pending.
        QTRY_COMPARE_WITH_TIMEOUT(_dialogs->asked().size(), 1, TestSupport::waitLimitMs);
        QVERIFY(_opener->opened.isEmpty());

        _dialogs->setNextAnswer(true);
        dialog.findChild<QPushButton *>(QStringLiteral("openInBrowser"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(_opener->opened.size(), 1, TestSupport::waitLimitMs);
        // The browser gets the complete address, session included, exactly as the viewer was given
        // it.
        QCOMPARE(_opener->opened.first(), _reportUrl());
        QCOMPARE(_opener->opened.first().scheme(), QStringLiteral("https"));
        QVERIFY(!dialog.statusText());
    }

    void aRefusedBrowserShowsTheStatusInRed()
    {
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"), FakeBackend::never());
        // Plain http, where _reportUrl() gives https. The user says yes, and still nothing is
        // recorded as opened.
        DocumentPreviewDialog dialog(QUrl(QStringLiteral("http://127.0.0.1:%1/r").arg(_backend->port())));
        dialog.show();
        _dialogs->setNextAnswer(true);
        dialog.findChild<QPushButton *>(QStringLiteral("openInBrowser"))->click();
        // The text is optional and unset until the attempt has failed, so it must be present
        // before it is dereferenced below.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.statusText().has_value(), TestSupport::waitLimitMs);
        QCOMPARE(*dialog.statusText(), QStringLiteral("Não foi possível abrir o navegador para a impressão."));
        QVERIFY(dialog.statusIsError());
        QVERIFY(_opener->opened.isEmpty());
        QVERIFY(dialog.isVisible());
    }

    // The recipient list takes the row less room for the two buttons beside
    // it when the row is wide, the whole row when it is not.
    void recipientListWidthFollowsTheRow_data()
    {
        QTest::addColumn<int>("dialogWidth");
        QTest::newRow("wide") << 1200;
        QTest::newRow("narrow") << 560;
    }

    void recipientListWidthFollowsTheRow()
    {
        QFETCH(int, dialogWidth);
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"), FakeBackend::never());
        DocumentPreviewDialog dialog(_reportUrl(), [] { return _recipients({QStringLiteral("ana@loja.pt")}); });
        // Replaces the size taken from the screen, so the two rows of data give the same widths on
        // any machine.
        dialog.resize(dialogWidth, 600);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.loadingRecipients(), TestSupport::waitLimitMs);
        auto *box = dialog.findChild<QWidget *>(QStringLiteral("recipient"));
        // The row is two levels above the box, so an extra container between them in the dialog
        // would make this measure the wrong widget.
        QWidget *row = box->parentWidget()->parentWidget();
        const int rowWidth = row->width();
        // A row 1168 wide gives the box 838, one 528 wide gives it the full 528, and exactly 650
        // still counts as wide and gives 320. The comparison is retried because the layout may
        // settle after the window is shown.
        QTRY_COMPARE(box->width(), rowWidth >= 650 ? rowWidth - 330 : rowWidth);
    }

    // The browser fallback shows the open-in-new symbol, the e-mail button
    // an envelope.
    void buttonsShowTheirSymbols_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("icon");
        QTest::newRow("browser") << "openInBrowser" << ":/assets/icons/open.svg";
        QTest::newRow("e-mail") << "sendEmail" << ":/assets/icons/mail.svg";
    }

    void buttonsShowTheirSymbols()
    {
        QFETCH(QString, button);
        QFETCH(QString, icon);
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"), FakeBackend::never());
        DocumentPreviewDialog dialog(_reportUrl());
        auto *shown = dialog.findChild<QPushButton *>(button);
        QVERIFY(shown);
        // QIcon has no comparison of its own, so both icons are drawn at the same size and
        // compared pixel by pixel.
        QCOMPARE(shown->icon().pixmap(QSize(16, 16)).toImage(), QIcon(icon).pixmap(QSize(16, 16)).toImage());
    }

    void recipientsAreCleanedAndChosenByTheUser()
    {
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"), FakeBackend::never());
        DocumentPreviewDialog dialog(_reportUrl(), [] {
            // Four entries become two: the second repeats the first apart from case, and the first
            // spelling stays; x@y is dropped; the last loses its spaces.
            return _recipients({QStringLiteral("Ana@Loja.pt"), QStringLiteral("ana@loja.pt"), QStringLiteral("x@y"),
                                QStringLiteral(" rui@loja.pt ")});
        });
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.loadingRecipients(), TestSupport::waitLimitMs);
        QCOMPARE(dialog.recipients(), (QStringList{"Ana@Loja.pt", "rui@loja.pt"}));
        // Nothing is chosen in advance even though addresses are available, so a mail cannot go to
        // someone the user did not pick.
        QVERIFY(!dialog.chosenRecipient());
        dialog.chooseRecipient(QStringLiteral("rui@loja.pt"));
        QCOMPARE(dialog.chosenRecipient().value_or(QString()), QStringLiteral("rui@loja.pt"));
    }

    void failedRecipientsOfferARetry()
    {
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"), FakeBackend::never());
        // Declared before the dialog, whose loader holds a reference to it and may run again on a
        // retry.
        int calls = 0;
        DocumentPreviewDialog dialog(_reportUrl(), [&calls] { return _failingRecipients(&calls); });
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.recipientsError().has_value(), TestSupport::waitLimitMs);
        // The text of the exception is shown unchanged, so it has to be fit for the user to read.
        QCOMPARE(*dialog.recipientsError(), QStringLiteral("O servidor não devolveu a entidade do documento."));
        QVERIFY(dialog.recipients().isEmpty());
        auto *retry = dialog.findChild<QPushButton *>(QStringLiteral("retryRecipients"));
        QVERIFY(retry->isVisible());
        retry->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.recipients(), QStringList{QStringLiteral("ana@loja.pt")}, TestSupport::waitLimitMs);
        // A retry that succeeds also clears the earlier error, not just fills the list.
        QVERIFY(!dialog.recipientsError());
        // One load on opening and one for the click: the dialog does not retry by itself.
        QCOMPARE(calls, 2);
    }
};

SMALL_SCREEN_TEST_MAIN(TestDocumentPreviewDialog)
#include "tst_document_preview_dialog.moc"
