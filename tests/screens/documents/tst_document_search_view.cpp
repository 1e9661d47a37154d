// "Pesquisa Documento" in a real window: the filter card searches, the grid
// pages through rows loaded 20 at a time as it needs them, a tap on a column
// head sorts every row, and a row's PDF opens in the program's viewer.
#include "fake_backend.h"
#include "grid_clicks.h"
#include "task_runner.h"
#include "sample_report_pdf.h"

#include "screens/documents/document_search_view.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/documents/workspace_document_search.h"
#include "services/workspace/workspace_modules.h"
#include "screens/window/workspace_screen.h"
#include "services/client/brevant_service.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/action_grid_view.h"
#include "widgets/bv_value_list.h"
#include "widgets/cell_buttons_delegate.h"
#include "widgets/document_preview/document_pdf_view.h"
#include "widgets/document_preview/document_preview_dialog.h"
#include "widgets/document_search_results.h"
#include "widgets/page_stack.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// The 45 documents make server pages of 20, 20 and 5 rows, asked for as Page 0, 1 and 2. The
// expected counts and requests below rest on these two numbers.
constexpr int _serverPage = 20;
constexpr int _documents = 45;

const BrevantSession _session{QStringLiteral("s-1"), QStringLiteral("1"), QStringLiteral("Padaria Central"),
                              QStringLiteral("demo"), QStringLiteral("PT")};

// The document key is 500 + i while number and description carry i, so a check can tell the two
// apart: row 11 is "Fatura 11" but document 511. Multiplying by 37 and wrapping at 400 scatters
// the amounts and repeats none within the 45, so sorting by amount gives one definite order,
// unlike the loading order.
Row _document(int i)
{
    return Row{{"Documento", QString::number(500 + i)},
               {"Tipo_Documento", "FT"},
               {"Serie", "2026"},
               {"Numero_Documento", QString::number(i)},
               {"Descricao", QStringLiteral("Fatura %1").arg(i)},
               {"Data_Documento", "2026-03-10"},
               {"Nome_Entidade", i % 2 ? "Café Avenida" : "Hotel Miramar"},
               {"Valor_Total", QStringLiteral("%1.50").arg((i * 37) % 400 + 10)},
               {"Valor_Divida", i % 3 ? "0.00" : "10.00"},
               {"Fechado", "1"}};
}

FakeBackend::Reply _searchPage(const FakeBackend::Request &request)
{
    // A request without a readable Page yields 0 here and so gets the first page.
    const int page = request.elementText(QStringLiteral("Page")).toInt();
    RowList rows;
    // Documents count from 1 and pages from 0: page 1 gives 21 to 40, page 2 gives 41 to 45, and
    // page 3 would start at 61 and give no rows.
    for (int i = page * _serverPage + 1; i <= qMin(_documents, (page + 1) * _serverPage); ++i)
        rows << _document(i);
    // The total travels on the page's first row only. An empty page has no such row, and first()
    // must not be called on an empty list.
    if (!rows.isEmpty())
        rows.first().insert(QStringLiteral("Total"), QString::number(_documents));
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// Searches the application's windows afresh at each call and returns null while no preview shows.
// Hidden dialogs are passed over, so one already closed does not count even if it still exists.
DocumentPreviewDialog *_openPreview()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<DocumentPreviewDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QString _text(const QTableView *table, int line, int column)
{
    return table->model()->index(line, column).data().toString();
}

// Covers just the rows the table's model holds at the moment, which is one grid page and not every
// row loaded.
QStringList _column(const QTableView *table, int column)
{
    QStringList texts;
    for (int line = 0; line < table->model()->rowCount(); ++line)
        texts << _text(table, line, column);
    return texts;
}

} // namespace

class TestDocumentSearchView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixes the language whatever the machine's own is, since the checks compare Portuguese texts
    // such as "20 de 45 resultados" and the decimal comma in "17,50".
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void searchesPagesSortsAndOpensAPdf()
    {
        // Declared before the window, so it is destroyed after it and the server outlasts the
        // screen that calls it.
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // Actions without a reply of their own get an empty list, so the remaining lookups of the
        // preparation succeed with no entries.
        backend.setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        backend.setResponder(QStringLiteral("Document.Search"), _searchPage);
        // EUR is the one currency offered and is not marked as default; the search further down is
        // expected to send it without anyone choosing it.
        backend.setReply(QStringLiteral("Document.Search.Lookup.Currency"),
                         FakeBackend::ok(FakeBackend::rows({Row{{"Moeda", "EUR"}, {"Descricao", "Euro"}}})));
        backend.setReply(QStringLiteral("Company.Header"),
                         FakeBackend::ok(FakeBackend::rows({Row{{"Cabecalho", "<b>Padaria Central, Lda.</b>"}}})));
        // The report address carries the port this back end listens on, so listening has to come
        // first. The download then returns to the same server, where the GET reply below serves
        // the PDF.
        backend.setReply(QStringLiteral("Document.Print.Query"),
                         FakeBackend::ok(FakeBackend::rows({Row{
                             {"Servidor", QStringLiteral("127.0.0.1:%1/rel/doc.aspx").arg(backend.port())},
                             {"Relatorio", "FT_A4"},
                             {"Empresa", "1"},
                             {"Documento", "501"},
                             {"Tipo_Documento", "FT"},
                             {"Pais", "PT"},
                             {"Sessao", "s-1"},
                             {"Entidade", "C1"}}})));
        backend.setGetReply(QStringLiteral("/rel/doc.aspx"),
                            FakeBackend::ok(TestSupport::sampleReportPdf({QStringLiteral("Fatura 1")})));

        PageStack stack;
        auto *screen = new WorkspaceScreen(BrevantService::create({.api = backend.url().toString()}), _session,
                                           [] { return new QLabel(QStringLiteral("Loja 1")); });
        stack.setRoot(screen);
        stack.resize(1600, 1000);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack, TestSupport::waitLimitMs));
        screen->select(WorkspaceModules::documentSearch);
        DocumentSearchView *view = nullptr;
        // The assignment sits inside the retried condition, so the lookup repeats until the view
        // has been created and shows.
        QTRY_VERIFY((view = screen->findChild<DocumentSearchView *>()) && view->isVisible());
        // Waiting for the preparation makes sure the currency is settled before a search is sent.
        // The checks after it show that preparing alone searches nothing.
        QTRY_VERIFY_WITH_TIMEOUT(screen->documentSearch()->prepared(), TestSupport::waitLimitMs);
        QVERIFY(view->message()->isVisible());
        QCOMPARE(backend.requestsFor("Document.Search").size(), 0);

        auto *start = view->findChild<QLineEdit *>("startDate");
        // Selecting first makes the typed date replace the text in the field instead of being
        // added to it. Return then starts the search without the button.
        start->selectAll();
        QTest::keyClicks(start, "2026-01-01");
        QTest::keyClick(start, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(view->results() && view->results()->isVisible()
                                     && !screen->controller()->loading(), TestSupport::waitLimitMs);
        DocumentSearchResults *results = view->results();
        QTableView *table = results->table();
        // One server page of 20 fills two grid pages of 10, so the grid shows half of what is
        // held.
        QCOMPARE(table->model()->rowCount(), 10);
        QCOMPARE(results->countLabel()->text(), "20 de 45 resultados");
        const auto sent = backend.requestsFor("Document.Search");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Inicio"), "2026-01-01");
        QCOMPARE(sent.first().elementText("Moeda"), "EUR");
        if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            stack.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + "/document-search.png");

        // The second page is held; the third needs the next server page.
        QTest::mouseClick(results->nextButton(), Qt::LeftButton);
        // Rows 11 to 20 came with the first request, so the label is compared at once, without
        // waiting, and the request count stays at 1.
        QCOMPARE(results->pageLabel()->text(), "2");
        QCOMPARE(backend.requestsFor("Document.Search").size(), 1);
        QTest::mouseClick(results->nextButton(), Qt::LeftButton);
        // Rows 21 to 30 are not held yet, so the page turns only after the server has answered;
        // hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(results->pageLabel()->text(), "3", TestSupport::waitLimitMs);
        QCOMPARE(_text(table, 0, 0), "Fatura 21");
        QCOMPARE(backend.requestsFor("Document.Search").last().elementText("Page"), "1");

        // A tap on "Valor Doc." loads the rest, then sorts all 45 from page 1.
        QHeaderView *header = table->horizontalHeader();
        // Aims 20 pixels inside the column with index 5. The click goes to the header's viewport,
        // which is the widget that receives the mouse events of a scroll area.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(5) + 20, 10));
        QTRY_COMPARE_WITH_TIMEOUT(results->countLabel()->text(), "45 de 45 resultados", TestSupport::waitLimitMs);
        QTRY_COMPARE(results->pageLabel()->text(), "1");
        // Pages 0 and 1 were already held, so sorting costs a single further request, for page 2,
        // sent with the criteria of the running search.
        QCOMPARE(backend.requestsFor("Document.Search").size(), 3);
        QCOMPARE(backend.requestsFor("Document.Search").last().elementText("Page"), "2");
        QCOMPARE(backend.requestsFor("Document.Search").last().elementText("Inicio"), "2026-01-01");
        const QStringList values = _column(table, 5);
        // For i = 11, 11 * 37 = 407, which leaves 7 after 400, plus 10 makes 17.50. That row stood
        // on the second grid page, so finding it on top shows that the sort reached beyond the
        // page in view.
        QCOMPARE(values.first(), "17,50"); // the least of all 45
        QCOMPARE(_text(table, 0, 0), "Fatura 11");

        // The first row's PDF opens in the viewer; its row spins meanwhile.
        ActionGridView *actions = results->actions();
        const QModelIndex pdf = results->model()->index(0, DocumentSearchResults::pdfColumn);
        // Builds a new index at each call instead of keeping one, because an index must not be
        // held across model changes. The size is tested before first() is called.
        const auto pdfEnabled = [results] {
            const CellButtons buttons =
                CellButtonsDelegate::buttons(results->model()->index(0, DocumentSearchResults::pdfColumn));
            return buttons.size() == 1 && buttons.first().enabled;
        };
        QVERIFY(pdfEnabled());
        QVERIFY(GridClicks::press(actions, pdf, QStringLiteral("pdf")));
        QTRY_VERIFY_WITH_TIMEOUT(_openPreview(), TestSupport::waitLimitMs);
        QCOMPARE(backend.requestsFor("Document.Print.Query").size(), 1);
        // The top row after sorting is number 11, hence 500 + 11.
        QCOMPARE(backend.requestsFor("Document.Print.Query").first().elementText("Documento"), "511");
        // Closed once its download has ended, so that nothing of it is left
        // running when the test ends.
        QTRY_VERIFY(_openPreview()->pdfView()->state() == DocumentPdfView::State::shown);
        _openPreview()->reject();
        // Closing the viewer must give the button back and leave no cell marked as printing.
        QTRY_VERIFY(pdfEnabled() && !results->printingCell());
    }

    // The filter card as shown in another language: the lists open on the
    // translated "<Todos>", the date fields carry a calendar, the company
    // header keeps its room; a failed search offers to try again.
    void filterCardAndFailedSearch()
    {
        // The translations are loaded and the language switched before the screen is built. Both
        // outlive this test unless undone, which happens after the retry click.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        backend.setReply(QStringLiteral("Document.Search"),
                         FakeBackend::status(500, FakeBackend::fault(QStringLiteral("Base de dados ocupada"))));
        PageStack stack;
        auto *screen = new WorkspaceScreen(BrevantService::create({.api = backend.url().toString()}), _session,
                                           [] { return new QLabel(QStringLiteral("Loja 1")); });
        stack.setRoot(screen);
        stack.resize(1600, 1000);
        stack.show();
        screen->select(WorkspaceModules::documentSearch);
        DocumentSearchView *view = nullptr;
        QTRY_VERIFY((view = screen->findChild<DocumentSearchView *>()) && view->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(screen->documentSearch()->prepared(), TestSupport::waitLimitMs);
        // A failed QCOMPARE leaves the function at once. What the card shows is therefore gathered
        // in variables first and compared after the language has been put back.
        QStringList firstEntries;
        // An empty list gives a default entry here, so a missing "<All>" fails the comparison
        // later instead of reading out of range.
        for (const char *name : {"currency", "customer", "documentType"})
            firstEntries << view->findChild<BvValueList *>(QString::fromUtf8(name))->entries().value(0).label;
        QToolButton *calendar = view->findChild<QLineEdit *>("startDate")->parentWidget()->findChild<QToolButton *>();
        // QIcon has no comparison of its own, so the drawn pixels are compared.
        const QImage calendarShown = calendar->icon().pixmap(QSize(16, 16)).toImage();
        const int headerHeight = view->findChild<QWidget *>("companyHeader")->height();

        view->findChild<QPushButton *>("search")->click();
        QTRY_VERIFY_WITH_TIMEOUT(screen->controller()->error().has_value(), TestSupport::waitLimitMs);
        QPushButton *retry = nullptr;
        for (QPushButton *button : view->findChildren<QPushButton *>()) {
            if (button->isVisible() && button->text() == u"Try again")
                retry = button;
        }
        // Counted before the click, so the last check asks for exactly one search more than there
        // were.
        const int searches = int(backend.requestsFor("Document.Search").size());
        // A missing button is only skipped here; the check after the language reset reports it.
        if (retry)
            retry->click();
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(firstEntries, (QStringList{"<All>", "<All>", "<All>"}));
        QCOMPARE(calendarShown, QIcon(QStringLiteral(":/assets/icons/calendar.svg")).pixmap(QSize(16, 16)).toImage());
        QVERIFY(headerHeight >= 58);
        QVERIFY(retry);
        QTRY_COMPARE_WITH_TIMEOUT(int(backend.requestsFor("Document.Search").size()), searches + 1,
                                  TestSupport::waitLimitMs);
    }
};

QTEST_MAIN(TestDocumentSearchView)
#include "tst_document_search_view.moc"
