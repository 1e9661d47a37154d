// The e-invoice view on screen: the grid's cells and enabling, and the road
// from a line's print button and from "Imprimir" to the report in the
// preview, against the fake back end as report server.
#include "backend_test.h"
#include "grid_clicks.h"
#include "sample_report_pdf.h"
#include "shipped_icon_check.h"

#include "screens/finance/fiscal_grid.h"
#include "screens/finance/fiscal_view.h"
#include "screens/finance/fiscal_view_controller.h"
#include "services/client/brevant_service.h"
#include "support/json_support.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/bv_value_list.h"
#include "widgets/document_preview/document_pdf_view.h"
#include "widgets/document_preview/document_preview_dialog.h"
#include "widgets/document_preview/document_print_open.h"

#include <QApplication>
#include <QLabel>
#include <QPdfDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

namespace {

// The preview is a window of its own and cannot be found below the view, so the application's
// visible top-level windows are searched. Returns null while none is open, which lets the tests
// wait on it.
DocumentPreviewDialog *_openPreview()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<DocumentPreviewDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Answers any lookup with an empty list, whatever the two texts are.
QCoro::Task<RowList> _noRows(QString, QString)
{
    co_return RowList{};
}

// Both arguments are taken by value so that they live in the coroutine's frame while the preview
// is open. The QPointer turns null if the host is deleted in the meantime.
QCoro::Task<> _open(QPointer<QWidget> context, Row row)
{
    co_await openFiscalPrint(context, std::move(row), _noRows);
}

} // namespace

// Tests the e-invoice view from its grid to the printed report. Before every test, init answers
// the queries, builds the view in a host window and runs one search, so each test starts with the
// same three lines in the grid and nothing ticked. Prints then go the whole way: the row from the
// fake back end, the PDF fetched from that same back end, and the preview, which keeps the
// controller busy until it is closed.
class TestFiscalView : public BackendTest {
    Q_OBJECT

    QWidget *_host = nullptr;
    FiscalView *_view = nullptr;

    QModelIndex _cell(int line, int column) const { return _view->grid()->model()->index(line, column); }
    QString _text(int line, int column) const { return _cell(line, column).data().toString(); }

    // Used for the single line and for the ticked lines alike. The server is the fake back end
    // itself, so the report request can be read back from it.
    Row _printRow() const
    {
        return Row{{"Servidor", QStringLiteral("127.0.0.1:%1").arg(_backend->port())},
                   {"Sessao", "S-1"}, {"Empresa", "1"}, {"Utilizador", "ana"}, {"Pais", "PT"},
                   {"Codigo_Lingua", "PT"}, {"Relatorio", "EFAT"}};
    }

private Q_SLOTS:
    void init()
    {
        // The port appears in the print row, so the back end must be running before any reply is
        // put together.
        QVERIFY(startBackend());
        _backend->setReply("Fiscal.Entity.Query", FakeBackend::ok(FakeBackend::rows({})));
        // Three lines for three cases: an error flag with blanks around it, an error given only in
        // "_Erro_", and a blank document number.
        _backend->setReply("Fiscal.Query",
                           FakeBackend::ok(FakeBackend::rows(
                               {Row{{"Documento", "12"}, {"Numero_Documento", "FT A/12"}, {"Erro", " True "},
                                    {"Erro_", "NIF inválido"}, {"Email", "1"}, {"Nfe", ""}},
                                Row{{"Documento", "13"}, {"Numero_Documento", "FT A/13"}, {"Erro", ""}, {"_Erro_", "1"}, {"Nfe", "AT-13"}},
                                Row{{"Documento", " "}, {"Numero_Documento", "FT A/14"}, {"Nfe", ""}}})));
        _backend->setReply("Fiscal.Print.Prepare", FakeBackend::ok(FakeBackend::rows({_printRow()})));
        // A line's print row names its document.
        _backend->setResponder("Fiscal.Document.Print.Query", [printRow = _printRow()](const FakeBackend::Request &request) {
            // The captured row is const inside the lambda, so each answer is built on a copy, and
            // a document number set for one request cannot show up in the next.
            Row single = printRow;
            single.insert("Documento", request.elementText("Documento"));
            return FakeBackend::ok(FakeBackend::rows({single}));
        });
        // Two texts give a report of two pages, which the test of the ticked lines counts.
        _backend->setGetReply(QStringLiteral("/login.aspx"),
                              FakeBackend::ok(TestSupport::sampleReportPdf({"FT A/12", "FT A/13"})));
        _host = new QWidget;
        _host->resize(1200, 700);
        QPointer<QWidget> context = _host;
        auto *controller = new FiscalViewController(FiscalService(_service, BrevantSession{.sessao = "S-1", .empresa = "1"}),
                                                    [context](Row row) { return _open(context, std::move(row)); });
        _view = new FiscalView(controller, _host);
        _view->resize(1200, 700);
        _host->show();
        // The view loads by itself when it opens; the search is clicked only after that has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->busy(), TestSupport::waitLimitMs);
        _view->findChild<QPushButton *>("search")->click();
        // An error ends the wait as well, and the next check then shows its text.
        QTRY_VERIFY_WITH_TIMEOUT(controller->rows().size() == 3 || controller->error(), TestSupport::waitLimitMs);
        QVERIFY2(!controller->error(), qPrintable(controller->error().value_or(QString())));
        QCOMPARE(_view->grid()->model()->rowCount(), 3);
    }

    void cleanup()
    {
        // The view is a child of the host and is deleted with it, before the back end it talks to
        // stops.
        delete _host;
        stopBackend();
    }

    // The date fields' buttons show the calendar they open.
    void datesArePickedFromACalendar()
    {
        const QList<QToolButton *> calendars = _view->findChildren<QToolButton *>(
            QRegularExpression(QStringLiteral("Calendar$")));
        // The count guards the loop below, which would pass without checking anything if no button
        // matched.
        QCOMPARE(calendars.size(), 2);
        for (QToolButton *calendar : calendars)
            QVERIFY2(TestSupport::showsShippedIcon(calendar, QStringLiteral("calendar")),
                     qPrintable(calendar->objectName()));
    }

    void cellsAndEnabling()
    {
        // The flag came as " True ", so blanks around it and the capital letter must not matter.
        QCOMPARE(_text(0, 7), QStringLiteral("Sim"));
        QVERIFY(_cell(0, 7).data(Qt::ToolTipRole).toString().contains(u"NIF inválido"));
        // "Erro" is empty on this line; the "1" in "_Erro_" is enough by itself.
        QCOMPARE(_text(1, 7), QStringLiteral("Sim"));
        QCOMPARE(_text(2, 7), QStringLiteral("Não"));
        // The mail mark is the program's envelope, not a glyph of the font.
        QVERIFY(_text(0, 8).isEmpty());
        // QIcon has no comparison of its own, so both icons are drawn at the same size and their
        // images compared.
        QCOMPARE(_cell(0, 8).data(Qt::DecorationRole).value<QIcon>().pixmap(18, 18).toImage(),
                 ShippedIcon::icon(QStringLiteral("mail")).pixmap(18, 18).toImage());
        QVERIFY(_cell(1, 8).data(Qt::DecorationRole).isNull());
        // A line without a document can be neither ticked nor printed.
        QVERIFY(!(_cell(2, 0).flags() & Qt::ItemIsEnabled));
        QVERIFY(!GridClicks::buttons(_cell(2, 1)).value(0).enabled);
        QVERIFY(GridClicks::buttons(_cell(0, 1)).value(0).enabled);
        // No line is ticked yet, so there is nothing to print together.
        QVERIFY(!_view->findChild<QPushButton *>("printSelection")->isEnabled());
        if (qEnvironmentVariableIsSet("BREVANT_GRAB_VIEW"))
            _host->grab().save(qEnvironmentVariable("BREVANT_GRAB_VIEW"));
    }

    // The view's labels in its own words, not the catalogue's (where
    // French "Entidade" is "Tiers").
    void labelsInTheViewsOwnWords_data()
    {
        QTest::addColumn<QString>("language");
        // The order must match that of the shown list in the test below, since the two are
        // compared as whole lists.
        QTest::addColumn<QStringList>("labels"); // entity, all, start, end, search, print, state, sent, yes
        QTest::newRow("English") << "en"
                                 << QStringList{"Entity", "All", "Start", "End", "Search", "Print", "Status", "Sent",
                                                "Yes"};
        QTest::newRow("French") << "fr"
                                << QStringList{"Entité", "Tous", "Début", "Fin", "Rechercher", "Imprimer", "État",
                                               "Date d’envoi", "Oui"};
        QTest::newRow("Spanish") << "es"
                                 << QStringList{"Entidad", "Todos", "Inicio", "Fin", "Buscar", "Imprimir", "Estado",
                                                "Fecha de envío", "Sí"};
    }
    void labelsInTheViewsOwnWords()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, labels);
        // The catalogue is loaded so that its words are there to be picked by mistake; without it
        // the test could not tell the two sources apart.
        BvTranslations::loadFromJson(JsonSupport::readFile(QStringLiteral(":/assets/bv_translations.json")), "[]");
        PosLocaleController::useConfiguredCode(language);
        auto *entity = _view->findChild<BvValueList *>("entity");
        const QAbstractItemModel *grid = _view->grid()->model();
        // All texts are copied before the language is put back, because the view's labels may
        // change with it.
        const QStringList shown{entity->decoration().label,
                                entity->entries().first().label,
                                _view->findChild<QLabel *>("startLabel")->text(),
                                _view->findChild<QLabel *>("endLabel")->text(),
                                _view->findChild<QPushButton *>("search")->text(),
                                _view->findChild<QPushButton *>("printSelection")->text(),
                                grid->headerData(4, Qt::Horizontal).toString(),
                                grid->headerData(6, Qt::Horizontal).toString(),
                                _text(0, 7)};
        // Language and catalogue are shared by the whole program. They are put back before the
        // comparison because a failed QCOMPARE leaves the function at once, and later tests would
        // then run in the wrong language.
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(shown, labels);
    }

    void aLinesPrintButtonShowsItsReport()
    {
        QVERIFY(GridClicks::press(_view->grid(), _cell(1, 1), QStringLiteral("printRow")));
        QTRY_VERIFY_WITH_TIMEOUT(_openPreview(), TestSupport::waitLimitMs);
        DocumentPdfView *pdf = _openPreview()->pdfView();
        QTRY_VERIFY_WITH_TIMEOUT(pdf->state() == DocumentPdfView::State::shown, TestSupport::waitLimitMs);
        const QByteArray path = _backend->getRequests("/login.aspx").first().path;
        QVERIFY(path.contains("m=fiscal-document&d=13&"));
        _openPreview()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!_view->controller()->busy(), TestSupport::waitLimitMs);
    }

    void tickedLinesPrintAsOneReport()
    {
        // Ticked from the bottom up on purpose, to tell the order of ticking from the order of the
        // grid.
        GridClicks::tick(_view->grid(), _cell(1, 0));
        GridClicks::tick(_view->grid(), _cell(0, 0));
        QCOMPARE(_cell(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        auto *print = _view->findChild<QPushButton *>("printSelection");
        QVERIFY(print->isEnabled());
        print->click();
        QTRY_VERIFY_WITH_TIMEOUT(_openPreview(), TestSupport::waitLimitMs);
        // Document 13 was ticked first and comes first, although 12 stands above it in the grid.
        QCOMPARE(_backend->requestsFor("Fiscal.Print.Prepare").first().elementText("Documentos"),
                 QStringLiteral("13,12"));
        DocumentPdfView *pdf = _openPreview()->pdfView();
        QTRY_VERIFY_WITH_TIMEOUT(pdf->state() == DocumentPdfView::State::shown, TestSupport::waitLimitMs);
        // The pages can be counted only once the PDF has reached the shown state, hence the wait
        // before.
        QCOMPARE(pdf->document()->pageCount(), 2);
        if (qEnvironmentVariableIsSet("BREVANT_GRAB"))
            _openPreview()->grab().save(qEnvironmentVariable("BREVANT_GRAB"));
        // The view is busy until the preview closes.
        QVERIFY(!print->isEnabled());
        _openPreview()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(print->isEnabled(), TestSupport::waitLimitMs);
        // Both documents came in a single report: one fetch, not one for each line.
        QCOMPARE(_backend->getRequests("/login.aspx").size(), 1);
    }
};

QTEST_MAIN(TestFiscalView)
#include "tst_fiscal_view.moc"
