// The document editor in a real window inside the workspace: a listed
// document opens in place of the list, a line is edited in the line dialog,
// the document is saved and finalised, and the A4 report opens in the
// viewer.
#include "document_editor_fixture.h"
#include "fake_backend.h"
#include "grid_clicks.h"
#include "sample_report_pdf.h"

#include "screens/documents/document_action_bar.h"
#include "screens/documents/document_complement_view.h"
#include "screens/documents/document_editor_controller.h"
#include "screens/documents/document_editor_view.h"
#include "screens/documents/document_line_dialog.h"
#include "screens/documents/document_lines_table.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/window/workspace_screen.h"
#include "screens/workspace/workspace_table.h"
#include "services/documents/document_delete_text.h"
#include "support/json_support.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"
#include "widgets/elided_label.h"
#include "widgets/document_preview/document_pdf_view.h"
#include "widgets/document_preview/document_preview_dialog.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/page_stack.h"
#include "widgets/toast.h"

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <algorithm>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPushButton>
#include <QAbstractItemModel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QFrame>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace DocumentEditorFixture;

class TestDocumentEditorView : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    PageStack *_stack = nullptr;
    WorkspaceScreen *_workspace = nullptr;

    // The editor loaded in a window lower than its page, so the page
    // scrolls; a new line is accepted as line 9. None when it does not load.
    std::unique_ptr<DocumentEditorView> _openShortEditor()
    {
        _backend->setReply("Document.Line.Create", rowsReply({Row{{"Numero_Linha_Documento", "9"}}}));
        auto editor = _openEditor();
        editor->resize(1366, 640);
        if (!QTest::qWaitFor([&editor] { return editor->controller()->loaded(); }, TestSupport::waitLimitMs))
            return {};
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (editor->findChild<QScrollArea *>()->verticalScrollBar()->maximum() <= 0)
            return {};
        return editor;
    }

    // An editor of document 17 over the fake back end, on screen.
    std::unique_ptr<DocumentEditorView> _openEditor()
    {
        auto service = BrevantService::create({.api = _backend->url().toString()});
        auto view = std::make_unique<DocumentEditorView>(
            new DocumentEditorController(Row{{"Documento", "17"}}, false, "pt", documents(service), {}));
        view->resize(1400, 900);
        view->show();
        return view;
    }

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(rowsReply({}));
        _backend->setReply("Document.OpenEntity.Query", rowsReply({Row{{"Entidade", "C1"}, {"Nome", "Padaria Central"}}}));
        _backend->setReply("Document.Query",
                           rowsReply({Row{{"Documento", "17"}, {"Cliente", "Padaria Central"}, {"Tipo", "FT"},
                                          {"Valor_Total", "9,00"}}}));
        _backend->setReply("Document.Read", rowsReply({header}));
        _backend->setReply("Document.Line.Query", rowsReply(lines));
        _backend->setReply("Catalog.Read", rowsReply({Row{{"Referencia", "PAO"}, {"Stock", "1"}}}));
        _backend->setReply("Document.Update", rowsReply({Row{{"Documento", "17"}}}));
        _backend->setReply("Document.Close", rowsReply({Row{{"Fechado", "1"}}}));
        _backend->setReply("Document.Print.Query",
                           rowsReply({Row{{"Servidor", QStringLiteral("127.0.0.1:%1/rel/doc.aspx").arg(_backend->port())},
                                          {"Relatorio", "FT_A4"},
                                          {"Empresa", "1"},
                                          {"Documento", "17"},
                                          {"Tipo_Documento", "FT"},
                                          {"Pais", "PT"},
                                          {"Sessao", "S-77"}}}));
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"),
                              FakeBackend::Reply{.body = TestSupport::sampleReportPdf({QStringLiteral("Fatura FT A/17")}),
                                                 .contentType = "application/pdf"});
        auto service = BrevantService::create({.api = _backend->url().toString()});
        _stack = new PageStack;
        _workspace = new WorkspaceScreen(service, session, [] { return new QLabel(QStringLiteral("Loja 1")); });
        _stack->setRoot(_workspace);
        _stack->resize(1500, 950);
        _stack->show();
    }

    void cleanup()
    {
        PosLocaleController::followDevice();
        delete _stack;
        delete _backend;
    }

    void openEditSaveFinaliseAndPreview()
    {
        _workspace->select(2);
        QTRY_COMPARE_WITH_TIMEOUT(_workspace->controller()->rows().size(), 1, TestSupport::waitLimitMs);
        auto *table = _workspace->findChild<WorkspaceTable *>();
        QVERIFY(table);
        Q_EMIT table->rowActivated(_workspace->controller()->rows().first());
        QTRY_VERIFY_WITH_TIMEOUT(_workspace->documentEditor() != nullptr, TestSupport::waitLimitMs);
        DocumentEditorView *editor = _workspace->documentEditor();
        QTRY_VERIFY_WITH_TIMEOUT(editor->controller()->loaded(), TestSupport::waitLimitMs);
        QVERIFY(editor->isVisible());
        DocumentLinesView *lines = editor->linesTable();
        QTRY_COMPARE_WITH_TIMEOUT(lines->model()->rowCount(), 3, TestSupport::waitLimitMs);

        // The pencil of the first line opens the line dialog.
        const QRect pencil =
            GridClicks::buttonRect(lines, lines->model()->index(0, DocumentLinesModel::actions), DocumentLinesView::edit);
        QVERIFY(pencil.isValid());
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, pencil.center());
        DocumentLineDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = editor->findChild<DocumentLineDialog *>()) != nullptr, TestSupport::waitLimitMs);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(dialog->input("Descricao")->isReadOnly()); // a stock article
        // "Artigo" shows its magnifier and is never offered.
        QPushButton *article = nullptr;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == u"Artigo")
                article = button;
        }
        QVERIFY(article && !article->isEnabled());
        QCOMPARE(article->icon().pixmap(QSize(16, 16)).toImage(),
                 QIcon(QStringLiteral(":/assets/icons/search.svg")).pixmap(QSize(16, 16)).toImage());
        dialog->input("Quantidade")->setText("4");
        QTest::mouseClick(dialog->findChild<QPushButton *>("line-save"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(_backend->requestsFor("Document.Line.Update").size(), 1, TestSupport::waitLimitMs);
        QCOMPARE(sentFields(_backend->requestsFor("Document.Line.Update").first()).value(u"Quantidade"), "4");
        QTRY_VERIFY_WITH_TIMEOUT(!editor->controller()->busy(), TestSupport::waitLimitMs);

        QTest::mouseClick(editor->button("save"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(_backend->requestsFor("Document.Update").size(), 1, TestSupport::waitLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(editor->button("finalise")->isEnabled(), TestSupport::waitLimitMs);

        QTest::mouseClick(editor->button("finalise"), Qt::LeftButton);
        DocumentPreviewDialog *preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = editor->findChild<DocumentPreviewDialog *>()) != nullptr, TestSupport::waitLimitMs);
        DocumentPdfView *pdf = preview->pdfView();
        QTRY_VERIFY_WITH_TIMEOUT(pdf->state() == DocumentPdfView::State::shown, TestSupport::waitLimitMs);
        QVERIFY(pdf->document()->getAllText(0).text().contains(u"Fatura FT A/17"));
        QCOMPARE(editor->controller()->field("Estado"), "Fechado");
        preview->reject();
    }

    // The main section sums up loading and delivery, read-only: an address
    // by its description (its code when the list lacks it), a date and time
    // joined, a dash for nothing; it follows what the data section changes.
    void deliverySummaryOnTheMainSection()
    {
        Row read = header;
        read.insert("Codigo_Morada_Carga", "X9");
        read.insert("Data_Carga", "2024-05-02");
        read.insert("Hora_Carga", "10:30");
        _backend->setReply("Document.Read", rowsReply({read}));
        auto service = BrevantService::create({.api = _backend->url().toString()});
        auto *controller = new DocumentEditorController(Row{{"Documento", "17"}}, false, "pt", documents(service), {});
        DocumentEditorView view(controller);
        view.resize(1400, 900);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestSupport::waitLimitMs);
        const auto label = [&view](const char *name) {
            return view.findChild<ElidedLabel *>(QStringLiteral("document-delivery-") + QString::fromUtf8(name));
        };
        const auto shown = [&label](const char *name) { return label(name)->text(); };
        QVERIFY(view.findChild<QWidget *>("document-delivery-summary")->isVisible());
        QCOMPARE(shown("loading-address"), "x9");
        QCOMPARE(shown("loading-time"), "2024-05-02 10:30");
        QCOMPARE(shown("delivery-address"), "—");
        QCOMPARE(shown("delivery-time"), "—");
        controller->setField("Hora_Entrega", "18:00");
        QCOMPARE(shown("delivery-time"), "18:00");
        // An address too long for its place stops at two lines, the second
        // cut with an ellipsis.
        const QString longCode = QStringLiteral("armazém central ").repeated(12).trimmed();
        controller->setField("Codigo_Morada_Carga", longCode);
        QCOMPARE(shown("loading-address"), longCode);
        const QStringList lines = label("loading-address")->shownLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(u'…'));
    }

    // The delete button speaks the configured language (from the shipped
    // catalogue), whatever the editor's own, and follows it when it changes.
    void deleteLabelFollowsTheConfiguredLanguage()
    {
        BvTranslations::loadFromJson(JsonSupport::readFile(QStringLiteral(":/assets/bv_translations.json")), "[]");
        auto service = BrevantService::create({.api = _backend->url().toString()});
        DocumentEditorController::Callbacks withDelete;
        withDelete.remove = []() -> QCoro::Task<> { co_return; };
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        auto *controller =
            new DocumentEditorController(Row{{"Documento", "17"}}, false, "pt", documents(service), withDelete);
        DocumentEditorView view(controller);
        QCOMPARE(view.button("delete")->text(), documentDeleteText("delete", "en"));
        QCOMPARE(view.button("delete")->text(), "Delete");
        PosLocaleController::useConfiguredCode(QStringLiteral("de"));
        QCOMPARE(view.button("delete")->text(), documentDeleteText("delete", "de"));
        QVERIFY(view.button("delete")->text() != "Delete");
        PosLocaleController::followDevice();
        QCOMPARE(view.button("delete")->text(), "Eliminar");
        BvTranslations::clear();
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestSupport::waitLimitMs);
    }

    // "DOCUMENTOS" and "DADOS COMPLEMENTARES" read as tabs: the open
    // section's is drawn selected (filled), the other not, and a tap on
    // "DOCUMENTOS" from a panel brings the main section back.
    void topTabsShowTheOpenSection()
    {
        auto editor = _openEditor();
        DocumentEditorView &view = *editor;
        const auto fill = [&view](const char *name) {
            QPushButton *tab = view.button(QString::fromUtf8(name));
            return tab->grab().toImage().pixelColor(8, tab->height() / 2);
        };
        QCOMPARE(fill("tab-main"), BvLook::seed);
        QVERIFY(fill("tab-data") != BvLook::seed);
        QTest::mouseClick(view.button("tab-data"), Qt::LeftButton);
        QCOMPARE(view.section(), 2);
        QCOMPARE(fill("tab-data"), BvLook::seed);
        QVERIFY(fill("tab-main") != BvLook::seed);
        QTest::mouseClick(view.button("tab-main"), Qt::LeftButton);
        QCOMPARE(view.section(), 0);
        QCOMPARE(fill("tab-main"), BvLook::seed);
        QTest::mouseClick(view.button("tab-main"), Qt::LeftButton);
        QVERIFY(view.button("tab-main")->isChecked());
    }

    // On the main section the header's lists show their value and offer no
    // choice; on a complementary panel they offer it, except while a save
    // runs, when no list of the editor does, nor the product search. The existing document's type is
    // never offered.
    void headerListsFollowTheSectionAndBusy()
    {
        _backend->setReply("Document.Update", FakeBackend::never());
        auto editor = _openEditor();
        DocumentEditorView &view = *editor;
        DocumentEditorController *controller = view.controller();
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestSupport::waitLimitMs);
        const auto list = [&view](const char *key) {
            return view.findChild<BvValueList *>(QStringLiteral("document-list-") + QString::fromUtf8(key));
        };
        const QList<const char *> header{"Vendedor", "Morada", "Serie"};
        for (const char *key : header) {
            QVERIFY2(!list(key)->isEnabled(), key);
            list(key)->openPicker();
            QVERIFY2(!list(key)->findChild<QDialog *>(), key);
        }
        QVERIFY(!list("Tipo")->isEnabled());
        QVERIFY(list("LinhaIVA")->isEnabled());

        QTest::mouseClick(view.button("tab-data"), Qt::LeftButton);
        for (const char *key : header)
            QVERIFY2(list(key)->isEnabled(), key);
        QVERIFY(!list("Tipo")->isEnabled());

        QTest::mouseClick(view.button("save"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(controller->busy(), TestSupport::waitLimitMs);
        const QList<BvValueList *> lists = view.findChildren<BvValueList *>();
        QVERIFY(lists.size() > 5);
        for (BvValueList *shown : lists)
            QVERIFY2(!shown->isEnabled(), qPrintable(shown->objectName()));
        // Nor the product search of the line creator.
        QVERIFY(!view.findChild<QToolButton *>("document-product-search")->isEnabled());
    }

    // The action bar: from 1100 wide the tabs fill one row with the buttons
    // 12 after them; narrower, the buttons stand 8 under the tabs, at the end.
    void actionBarIsOneRowFrom1100Wide()
    {
        // Outlives the editor, whose buttons it takes.
        QWidget holder;
        auto editor = _openEditor();
        DocumentEditorView &view = *editor;
        auto *bar = view.findChild<DocumentActionBar *>("document-action-bar");
        QVERIFY(bar);
        // Alone in a column as in the editor, so that its width is the test's.
        auto *column = new QVBoxLayout(&holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(bar);
        column->addStretch();
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        const auto at = [bar](QWidget *part) { return QRect(part->mapTo(bar, QPoint(0, 0)), part->size()); };
        for (const int width : {1100, 1099, 1100}) {
            holder.resize(width, 300);
            QTRY_COMPARE(bar->width(), width);
            QTRY_COMPARE(bar->height(), bar->heightForWidth(width));
            const QRect tabs = at(bar->tabArea());
            const QRect back = at(view.button("back"));
            const QRect finalise = at(view.button("finalise"));
            QCOMPARE(bar->isOneRow(), width >= 1100);
            if (width >= 1100) {
                QCOMPARE(at(view.button("tab-main")).top(), back.top());
                QCOMPARE(back.left() - tabs.right() - 1, 12);
                // "A4", last, keeps its place while it is not shown.
                QCOMPARE(at(view.button("print")).left() - finalise.right() - 1, 8);
                QCOMPARE(at(view.button("print")).right(), bar->width() - 1);
            } else {
                QCOMPARE(at(bar->buttonArea()).top() - tabs.bottom() - 1, 8);
                QVERIFY(back.top() > at(view.button("tab-data")).bottom());
                QCOMPARE(at(bar->buttonArea()).right(), bar->width() - 1);
            }
            QCOMPARE(at(view.button("save")).left() - back.right() - 1, 8);
        }
    }

    // An input is as wide as its preferred width allows in the window (its
    // width less 190, never under 120); "Morada" and "- Referência externa"
    // take the full width.
    void inputWidthsFollowTheWindow_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QList<int>>("widths"); // Data, Morada, Referencia, Serie, Codigo_Morada_Carga
        QTest::newRow("wide") << 1366 << QList<int>{200, 1176, 1176, 160, 320};
        QTest::newRow("narrow") << 480 << QList<int>{200, 290, 290, 160, 290};
        QTest::newRow("narrower than the least") << 250 << QList<int>{120, 120, 120, 120, 120};
    }

    void inputWidthsFollowTheWindow()
    {
        QFETCH(int, windowWidth);
        QFETCH(QList<int>, widths);
        auto editor = _openEditor();
        DocumentEditorView &view = *editor;
        view.setSection(2);
        view.resize(windowWidth, 900);
        const auto box = [&view](const char *key) {
            QWidget *input = view.input(QString::fromUtf8(key));
            if (!input)
                input = view.findChild<BvValueList *>(QStringLiteral("document-list-") + QString::fromUtf8(key));
            return input->parentWidget();
        };
        QList<int> shown;
        for (const char *key : {"Data", "Morada", "Referencia", "Serie", "Codigo_Morada_Carga"})
            shown << box(key)->maximumWidth();
        QCOMPARE(shown, widths);
    }

    // The notes take several lines: two on a new document's form, four (as
    // wide as the editor) on the complementary data. A note read with a line
    // break keeps it, a typed one adds a line, and a save sends them.
    void notesTakeSeveralLines_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("width");
        QTest::newRow("new document") << true << 2 << 330;
        QTest::newRow("complementary data") << false << 4 << 1400 - 190;
    }

    void notesTakeSeveralLines()
    {
        QFETCH(bool, isNew);
        QFETCH(int, lines);
        QFETCH(int, width);
        const QString stored = QStringLiteral("Entregar de manhã\nPortão lateral");
        Row read = header;
        read.insert("Observacoes", stored);
        _backend->setReply("Document.Read", rowsReply({read}));
        auto service = BrevantService::create({.api = _backend->url().toString()});
        auto *controller = new DocumentEditorController(
            isNew ? Row{{"Observacoes", stored}} : Row{{"Documento", "17"}}, isNew, "pt", documents(service), {});
        DocumentEditorView view(controller);
        view.resize(1400, 900);
        view.show();
        if (!isNew) {
            QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestSupport::waitLimitMs);
            view.setSection(2);
        }
        QCOMPARE(controller->field("Observacoes"), stored);
        auto *notes = view.findChild<QWidget *>(QStringLiteral("document-field-Observacoes"));
        QVERIFY(notes);
        QVERIFY(notes->isVisible());
        QVERIFY(notes->height() >= lines * notes->fontMetrics().lineSpacing());
        QCOMPARE(notes->parentWidget()->maximumWidth(), width);
        notes->setFocus();
        QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClicks(notes, "Tocar");
        const QString typed = stored + QStringLiteral("\nTocar");
        QCOMPARE(controller->field("Observacoes"), typed);
        if (!isNew) {
            QVERIFY(TestSupport::run(controller->save()).ok());
            QCOMPARE(sentFields(_backend->requestsFor("Document.Update").last()).value(u"Observacoes"), typed);
        }
    }

    // The editor's card stands centred in a wide window, a rule under the
    // header; the totals stand beside the loading and delivery summary on
    // the main section and beside the loading and delivery panel on the
    // complementary one, with a rule before "Total"; a panel's inputs wrap
    // within the card.
    void cardHeaderRuleAndTotalsBesideDelivery()
    {
        auto editor = _openEditor();
        DocumentEditorView &view = *editor;
        view.resize(1600, 900);
        QTRY_VERIFY_WITH_TIMEOUT(view.controller()->loaded(), TestSupport::waitLimitMs);
        auto *scroll = view.findChild<QScrollArea *>();
        QWidget *card = scroll->widget();
        QTRY_COMPARE(card->width(), 1240);
        QVERIFY(qAbs(card->x() - (scroll->viewport()->width() - card->width()) / 2) <= 1);
        auto *headerRule = view.findChild<QFrame *>("document-header-rule");
        QVERIFY(headerRule && headerRule->isVisible());
        const auto top = [&view](const QWidget *part) { return part->mapTo(&view, QPoint(0, 0)).y(); };
        const auto shownTotals = [&view]() -> QWidget * {
            for (QLabel *label : view.findChildren<QLabel *>("document-summary-Total")) {
                if (label->isVisible())
                    return label->parentWidget();
            }
            return nullptr;
        };
        QWidget *totals = shownTotals();
        QVERIFY(totals);
        QTRY_COMPARE(top(totals), top(view.findChild<QWidget *>("document-delivery-summary")));
        auto *totalRule = totals->findChild<QFrame *>("document-summary-rule");
        QVERIFY(totalRule && totalRule->isVisible());
        if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            view.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + "/document-editor.png");
        view.setSection(3);
        totals = shownTotals();
        QVERIFY(totals);
        auto *panel = view.findChild<QWidget *>("document-complement-delivery");
        QVERIFY(panel && panel->isVisible());
        QTRY_COMPARE(top(totals), top(panel));
        if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            view.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + "/document-editor-transport.png");
        // The transport inputs flow into as many rows as the card needs.
        QWidget *complement = view.complement();
        const QRect navio(view.input("Navio")->mapTo(complement, QPoint(0, 0)), view.input("Navio")->size());
        QVERIFY(complement->rect().contains(navio));
    }

    // The editor's captions, titles and totals follow the interface
    // language while it is open.
    void labelsFollowTheLanguage()
    {
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        auto editor = _openEditor();
        DocumentEditorView &view = *editor;
        QTRY_VERIFY_WITH_TIMEOUT(view.controller()->loaded(), TestSupport::waitLimitMs);
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        QStringList shown;
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            if (label->isVisible())
                shown << label->text();
        }
        QStringList missing;
        for (const char *source : {"Data documento", "Vencimento", "Resumo", "Débito", "Linhas do documento",
                                   "Saída e entrega", "Morada de entrega"}) {
            const QString wanted = FervText::tr(QString::fromUtf8(source));
            if (wanted == QString::fromUtf8(source) || !shown.contains(wanted))
                missing << QString::fromUtf8(source);
        }
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(missing, QStringList());
    }

    // While the value lists load, the company header's place shows a
    // spinner; a header that never came is then said in red. A new
    // document's form shows it the same way, with a rule 180 high between it
    // and the customer, and its "CRIAR DOCUMENTO" shows its whole label.
    void companyHeaderWaitsThenSaysWhenMissing_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::newRow("existing document") << false;
        QTest::newRow("new document") << true;
    }

    void companyHeaderWaitsThenSaysWhenMissing()
    {
        QFETCH(bool, isNew);
        _backend->setReply("Company.Header", rowsReply({}, 800));
        auto service = BrevantService::create({.api = _backend->url().toString()});
        auto *controller = new DocumentEditorController(isNew ? Row{{"Nome", "Padaria Central"}} : Row{{"Documento", "17"}},
                                                        isNew, "pt", documents(service), {});
        DocumentEditorView view(controller);
        view.resize(1400, 900);
        view.show();
        auto *company = view.findChild<QLabel *>("document-company");
        const auto spinning = [&view] {
            auto *spinner = view.findChild<QWidget *>("document-company-loading");
            return spinner && spinner->isVisible();
        };
        QVERIFY(spinning());
        QCOMPARE(view.findChild<QWidget *>("document-company-loading")->height(), 72);
        QSignalSpy lists(controller, &DocumentEditorController::lookupsLoaded);
        QVERIFY(lists.wait(TestSupport::waitLimitMs));
        QVERIFY(!spinning());
        QVERIFY(company->isVisible());
        QCOMPARE(company->text(), "Cabeçalho da empresa não recebido.");
        if (isNew) {
            QFrame *rule = nullptr;
            for (QFrame *frame : view.findChildren<QFrame *>()) {
                if (frame->frameShape() == QFrame::VLine && frame->isVisible())
                    rule = frame;
            }
            QVERIFY(rule);
            QCOMPARE(rule->height(), 180);
            // "CRIAR DOCUMENTO" is 160 by 48 and its label fits in it.
            QPushButton *create = view.button("create");
            QCOMPARE(create->size(), QSize(160, 48));
            QVERIFY(create->sizeHint().width() <= 160);
            if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
                view.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + "/document-new.png");
        }
    }

    // The line creator: from 1100 wide one row, the product and the
    // description sharing the free room; narrower it wraps, those two at most
    // 300 wide.
    void lineCreatorRowOrWrap_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("wide") << 1400;
        QTest::newRow("narrow") << 900;
    }

    void lineCreatorRowOrWrap()
    {
        QFETCH(int, windowWidth);
        _backend->setReply("Lookup.Vat",
                           rowsReply({Row{{"Codigo_Iva_Empresa", "N"}, {"Descricao", "Normal 23%"}},
                                      Row{{"Codigo_Iva_Empresa", "I"}, {"Descricao", "Intermédia 13%"}}}));
        auto editor = _openEditor();
        DocumentEditorView &view = *editor;
        view.resize(windowWidth, 900);
        QTRY_VERIFY_WITH_TIMEOUT(view.controller()->loaded(), TestSupport::waitLimitMs);
        // The VAT list grows from its 120 to show any of its entries whole.
        auto *vat = view.findChild<BvValueList *>("document-list-LinhaIVA");
        QTRY_COMPARE_WITH_TIMEOUT(vat->entries().size(), 2, TestSupport::waitLimitMs);
        view.controller()->setField("LinhaIVA", "I");
        QTRY_COMPARE(vat->findChild<ElidedLabel *>()->shownLines(), QStringList{"Intermédia 13%"});
        QVERIFY(vat->parentWidget()->width() >= 120);
        QWidget *product = view.input("LinhaProduto")->parentWidget();
        QWidget *description = view.input("LinhaDescricao")->parentWidget();
        QWidget *creator = product->parentWidget();
        QPushButton *clear = view.button("clear-line");
        const auto at = [creator](QWidget *part) { return QRect(part->mapTo(creator, QPoint(0, 0)), part->size()); };
        if (creator->width() >= 1100) {
            QTRY_COMPARE(at(clear).right(), creator->width() - 1);
            QCOMPARE(at(clear).top(), at(product).top());
            QVERIFY(qAbs(product->width() - description->width()) <= 1);
            QVERIFY(product->width() > 110);
        } else {
            QTRY_COMPARE(product->width(), qMin(creator->width(), 300));
            QCOMPARE(description->width(), qMin(creator->width(), 300));
        }
    }

    // A closed or cancelled document takes no line: its line entry, the
    // lines' pencils and bins are off, and nothing writes a line. An open
    // one offers them. "A4" is a text button, shown for a closed one.
    void aClosedDocumentTakesNoLineChanges_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("open");
        QTest::newRow("open") << "" << true;
        QTest::newRow("closed") << "Fechado" << false;
        QTest::newRow("cancelled") << "Anulado" << false;
    }
    void aClosedDocumentTakesNoLineChanges()
    {
        QFETCH(QString, flag);
        QFETCH(bool, open);
        Row read = header;
        if (!flag.isEmpty())
            read.insert(flag, "1");
        _backend->setReply("Document.Read", rowsReply({read}));
        auto editor = _openEditor();
        DocumentEditorView &view = *editor;
        DocumentEditorController *controller = view.controller();
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestSupport::waitLimitMs);
        DocumentLinesView *table = view.linesTable();
        QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), 3, TestSupport::waitLimitMs);
        QCOMPARE(controller->acceptsChanges(), open);
        for (const char *name : {"create-line", "clear-line"})
            QCOMPARE(view.button(QString::fromLatin1(name))->isEnabled(), open);
        QCOMPARE(view.findChild<QToolButton *>("document-product-search")->isEnabled(), open);
        QCOMPARE(view.input("LinhaProduto")->isReadOnly(), !open);
        QCOMPARE(view.findChild<BvValueList *>("document-list-LinhaIVA")->isEnabled(), open);
        const CellButtons buttons = CellButtonsDelegate::buttons(table->model()->index(0, DocumentLinesModel::actions));
        QCOMPARE(buttons.size(), 2);
        for (const CellButton &button : buttons)
            QCOMPARE(button.enabled, open);
        QPushButton *print = view.button("print");
        QCOMPARE(print->isVisible(), flag == u"Fechado");
        QCOMPARE(print->property("bvButton").toString(), QStringLiteral("text"));
        // Nor does anything reach the server from the editor's own roads.
        TestSupport::run(controller->lineEditor().deleteLine(lines.first()));
        TestSupport::run(controller->lineEditor().saveLine(lines.first(), false));
        QCOMPARE(_backend->requestsFor("Document.Line.Delete").isEmpty(), !open);
        QCOMPARE(_backend->requestsFor("Document.Line.Update").isEmpty(), !open);
    }

    // "CRIAR LINHA" is off while its line is written; the focus it held
    // waits beside it instead of going down to the lines table, which
    // scrolled the page under the pointer, and comes back with the button.
    void creatingALineKeepsThePageStill()
    {
        auto editor = _openShortEditor();
        QVERIFY(editor);
        DocumentEditorView &view = *editor;
        DocumentEditorController *controller = view.controller();
        QScrollBar *bar = view.findChild<QScrollArea *>()->verticalScrollBar();
        bar->setValue(0);
        controller->setField("LinhaProduto", "PAO");
        controller->setField("LinhaPreco", "10");
        QPushButton *create = view.button("create-line");
        QVERIFY(create->isEnabled());
        create->setFocus();
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(_backend->requestsFor("Document.Line.Create").size(), 1, TestSupport::waitLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->busy(), TestSupport::waitLimitMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(view.focusWidget(), create);
    }

    // Nothing moves under the pointer. A line refused for its price says so
    // above the document, in view, without scrolling it, and under the
    // price in a line kept for it; the corrected price loses its message.
    // "GRAVAR" says it saved. "A4" comes with the closed state in a place
    // kept for it.
    void messagesAndTheA4MoveNothing()
    {
        auto editor = _openShortEditor();
        QVERIFY(editor);
        DocumentEditorView &view = *editor;
        DocumentEditorController *controller = view.controller();
        QScrollBar *bar = view.findChild<QScrollArea *>()->verticalScrollBar();
        bar->setValue(bar->maximum());
        const int scrolled = bar->value();
        const auto place = [&view](QWidget *widget) { return QRect(widget->mapTo(&view, QPoint(0, 0)), widget->size()); };
        const QRect lines = place(view.linesTable());
        const QRect finalise = place(view.button("finalise"));
        const auto still = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return bar->value() == scrolled && place(view.linesTable()) == lines
                   && place(view.button("finalise")) == finalise;
        };
        auto *priceMessage = view.findChild<ElidedLabel *>("document-message-LinhaPreco");
        QVERIFY(priceMessage && !priceMessage->isVisible());

        controller->setField("LinhaProduto", "PAO");
        controller->setField("LinhaPreco", "abc");
        QTest::mouseClick(view.button("create-line"), Qt::LeftButton);
        auto *error = view.findChild<QLabel *>("document-error");
        QTRY_VERIFY(error->isVisible() && !error->visibleRegion().isEmpty());
        QVERIFY2(error->text().startsWith(u"Preco: Número inválido"), qPrintable(error->text()));
        QVERIFY(priceMessage->isVisible());
        QVERIFY(!priceMessage->text().isEmpty());
        QCOMPARE(_backend->requestsFor("Document.Line.Create").size(), 0);
        QVERIFY(still());
        QTest::keyClick(view.input("LinhaPreco"), Qt::Key_Backspace);
        QVERIFY(!priceMessage->isVisible());
        QVERIFY(still());

        QSignalSpy notices(controller, &DocumentEditorController::notice);
        QTest::mouseClick(view.button("save"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, TestSupport::waitLimitMs);
        QCOMPARE(notices.first().first().toString(), "Documento gravado.");
        QCOMPARE(Toast::currentText(&view), "Documento gravado.");
        QCOMPARE(_backend->requestsFor("Document.Update").size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!controller->busy(), TestSupport::waitLimitMs);
        QVERIFY(still());

        QVERIFY(!view.button("print")->isVisible());
        controller->setField("Estado", "Fechado");
        QVERIFY(view.button("print")->isVisible());
        QVERIFY(still());
    }

    // The header is read-only on the main section and editable on the data
    // section; nothing that writes the whole header is offered before the
    // document is read back, and a failed first read offers to read again.
    // "No lines" is said only of a document read back without any.
    void headerAndActionsFollowTheEditorState()
    {
        _backend->setReply("Document.Read", FakeBackend::status(500, FakeBackend::fault("Base de dados ocupada")));
        _backend->setReply("Document.Line.Query", rowsReply({}));
        auto editor = _openEditor();
        DocumentEditorView &view = *editor;
        DocumentEditorController *controller = view.controller();
        QVERIFY(!view.button("save")->isEnabled());
        QVERIFY(!view.button("finalise")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(view.button("retry")->isVisible(), TestSupport::waitLimitMs);
        QVERIFY(view.findChild<QLabel *>("document-error")->isVisible());
        // A document not read yet is not said to have no lines.
        QVERIFY(!view.findChild<QLabel *>("document-no-lines")->isVisible());
        _backend->setReply("Document.Read", rowsReply({header}));
        QTest::mouseClick(view.button("retry"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view.button("save")->isEnabled(), TestSupport::waitLimitMs);
        QVERIFY(!view.button("retry")->isVisible());
        QVERIFY(view.findChild<QLabel *>("document-no-lines")->isVisible());
        QCOMPARE(view.input("Data_Vencimento")->text(), "2024-05-31");
        // A field that takes no typing looks so.
        const auto base = [&view](const char *key) {
            return view.input(QString::fromUtf8(key))->palette().color(QPalette::Base);
        };
        for (const char *key : {"Data_Vencimento", "Referencia"}) {
            QVERIFY2(view.input(QString::fromUtf8(key))->isReadOnly(), key);
            QCOMPARE(base(key), BvLook::Colour::readOnlyField);
        }
        QCOMPARE(base("LinhaProduto"), BvLook::Colour::base);
        QTest::mouseClick(view.button("tab-data"), Qt::LeftButton);
        for (const char *key : {"Data_Vencimento", "Referencia"}) {
            QVERIFY2(!view.input(QString::fromUtf8(key))->isReadOnly(), key);
            QCOMPARE(base(key), BvLook::Colour::base);
        }
        // A due date that breaks its rule shows under its field; nothing goes out.
        QTest::keyClick(view.input("Data_Vencimento"), Qt::Key_End);
        QTest::keyClicks(view.input("Data_Vencimento"), "x");
        QTest::mouseClick(view.button("save"), Qt::LeftButton);
        QCOMPARE(controller->fieldError("Data_Vencimento").value_or(""), "Use uma data válida (aaaa-mm-dd)");
        const auto shown = view.input("Data_Vencimento")->parentWidget()->findChildren<ElidedLabel *>();
        QVERIFY(std::any_of(shown.cbegin(), shown.cend(), [](ElidedLabel *label) {
            return label->isVisible() && label->text() == u"Use uma data válida (aaaa-mm-dd)";
        }));
        QCOMPARE(_backend->requestsFor("Document.Update").size(), 0);
        QCOMPARE(view.input("Data_Vencimento")->text(), "2024-05-31x");
    }
};

QTEST_MAIN(TestDocumentEditorView)
#include "tst_document_editor_view.moc"
