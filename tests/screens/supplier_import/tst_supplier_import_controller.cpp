// The import dialog's steps on the demo back end: the sample invoice chosen
// from disk as XML and as PDF, converted from the Base64 the server gets,
// mapped, completed with one article and imported, confirmed with the file
// attached; files refused before any request; the pick lists' entries.
#include "demo_supplier_import.h"
#include "backend_test.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "screens/documents/document_editor_controller.h"
#include "services/documents/document_service.h"
#include "platform/preference_store.h"
#include "screens/supplier_import/supplier_article_search.h"
#include "screens/supplier_import/supplier_import_controller.h"
#include "screens/supplier_import/supplier_import_dialog.h"
#include "services/client/brevant_service.h"
#include "services/documents/document_rules.h"
#include "services/supplier_import/supplier_import.h"
#include "widgets/bv_value_list.h"
#include "widgets/value_list_dialog.h"

#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// No test here signs in; the controllers, the dialogs and the direct query are all given this
// session.
const BrevantSession session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                             QStringLiteral("Loja"), QStringLiteral("ana")};

// The samples are read from the source tree. With BREVANT_SOURCE_DIR unset the path would begin at
// "/tools" and the file would not be found.
QString _sample(const QString &name)
{
    return qEnvironmentVariable("BREVANT_SOURCE_DIR") + QStringLiteral("/tools/fake_backend/supplier_invoice/") + name;
}

} // namespace

// BackendTest supplies the running fake server and the service bound to it. A test queues a path
// in the chooser, lets a controller or a dialog pick it, and then reads the controller's model and
// error, or the requests the server received.
class TestSupplierImportController : public BackendTest {
    Q_OBJECT

    static QCoro::Task<std::optional<QString>> _made(std::optional<QString> reference) { co_return reference; }

    // Kept here as well as in FileChooser, so that a test can queue the answers to coming picks
    // and afterwards read what was asked.
    std::shared_ptr<MemoryFileChooser> _chooser;

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        // An action without a reply of its own gets an empty list of rows, so a lookup a test does
        // not care about ends quietly. The demo's replies and the particular ones are set after
        // it.
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        installDemoSupplierImport(*_backend);
        _backend->setReply(
            "Lookup.Warehouse",
            FakeBackend::ok(FakeBackend::rows({Row{{"Codigo", "A1"}, {"Descricao", "Armazém principal"}}})));
        // "BEB12" is the article the tests give to the invoice's last line, the one left without
        // an article by the mapping.
        _backend->setReply("Catalog.Read", FakeBackend::ok(FakeBackend::rows({Row{{"Referencia", "BEB12"}}})));
        _chooser = std::make_shared<MemoryFileChooser>();
        FileChooser::setInstance(_chooser);
    }
    void cleanup()
    {
        // The chooser is shared by the whole process, so it is taken out before the next test puts
        // in its own.
        FileChooser::setInstance(nullptr);
        stopBackend();
    }

    // Both files hold the same invoice, so one set of expected values serves for both rows. Only
    // the file name and the MIME type sent with the attachment differ.
    void sampleImported_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("type");
        QTest::newRow("XML") << "fatura_bebidas_atlantico.xml"
                             << "application/xml";
        QTest::newRow("PDF") << "fatura_bebidas_atlantico.pdf"
                             << "application/pdf";
    }
    void sampleImported()
    {
        QFETCH(QString, file);
        QFETCH(QString, type);
        QFile sample(_sample(file));
        // The message prints the path, which shows at once when the source directory was set
        // wrongly.
        QVERIFY2(sample.open(QIODevice::ReadOnly), qPrintable(sample.fileName()));
        const QByteArray bytes = sample.readAll();
        // Answers the next pick() in place of a file dialog. Each pick needs its own queued
        // answer.
        _chooser->enqueue(sample.fileName());
        SupplierImportController controller(_service, session);
        // ok() tells only that the step ran to its end. A refusal by the rules or by the server is
        // put in `error()`, so the tests check both.
        QVERIFY(TestSupport::run(controller.pick()).ok());
        QVERIFY2(!controller.error(), qPrintable(controller.error().value_or(QString())));
        QCOMPARE(_chooser->asked().first().filters, QStringList{"PDF/XML (*.pdf *.xml)"});
        const auto analyze = _backend->requestsFor("Supplier.Document.Import/Analyze");
        // Decoding what was sent must give back the file byte for byte. This would catch an XML
        // file that was read as text and encoded again on the way.
        QCOMPARE(QByteArray::fromBase64(analyze.first().elementText("Conteudo_Base64").toLatin1()), bytes);

        // A reference to the controller's own model, so the later checks see what commit() and
        // chooseReference() change in it.
        SupplierImport &model = controller.model();
        QCOMPARE(model.lines.size(), 12);
        QCOMPARE(model.supplierCode, QStringLiteral("F0007"));
        QCOMPARE(model.documentType, QStringLiteral("FacF"));
        QCOMPARE(model.entryWarehouse, QStringLiteral("A1"));
        QCOMPARE(model.internalReferences.size(), 11);
        QVERIFY(!model.internalReferences.contains(11));
        // The one warehouse comes from the reply set in init(); it is also the code found above in
        // `entryWarehouse`.
        QCOMPARE(controller.lookup("Warehouse").size(), 1);
        QCOMPARE(controller.lookup("Key").size(), 2);

        // The last line has no article yet: importing names it.
        model.seriesCode = "2026";
        QVERIFY(TestSupport::run(controller.commit()).ok());
        QCOMPARE(controller.error().value_or(QString()), QStringLiteral("Falta o artigo interno da linha 12."));
        // A successful step also clears the message of the refused one, which the next check
        // confirms.
        QVERIFY(TestSupport::run(controller.chooseReference(11, "BEB12")).ok());
        QVERIFY2(!controller.error(), qPrintable(controller.error().value_or(QString())));
        QVERIFY(TestSupport::run(controller.commit()).ok());
        QVERIFY2(!controller.error(), qPrintable(controller.error().value_or(QString())));
        QVERIFY(model.confirmed);
        QVERIFY(model.validation->resultado);
        // Counted over both commits. Twelve requests for twelve lines also show that the refused
        // commit had not created any line.
        QCOMPARE(_backend->requestsFor("Supplier.Document.Import/CreateLine").size(), 12);
        // The file is attached under its bare name, without the directory it was picked from, and
        // with the MIME type of its format.
        const Row attached = _backend->requestsFor("Supplier.Document.File.Save").first().children("xml");
        QCOMPARE(attached.value(u"Ficheiro_Tipo"), type);
        QCOMPARE(attached.value(u"Ficheiro_Nome"), file);
        QCOMPARE(controller.result().value_or(Row()), (Row{{"Documento", model.documentNumber}}));
        // Once the document is made the import can no longer be changed, so the same controller
        // cannot alter what was confirmed.
        QVERIFY(!controller.editable());

        // Opened among the supplier documents, it shows the totals its lines make.
        auto suppliers = BrevantService::create({.api = _backend->url().toString(), .supplierDocuments = true});
        // A second service on the same back end, with `supplierDocuments` turned on, reads the
        // document just created. The editor loads by itself after it is built, hence the wait.
        DocumentEditorController editor(Row{{"Documento", model.documentNumber}}, false, "PT",
                                        DocumentService(suppliers, session), {});
        QTRY_VERIFY_WITH_TIMEOUT(editor.loaded(), TestSupport::waitLimitMs);
        QCOMPARE(editor.lines().size(), 12);
        // A total that is missing would be displayed as a dash, so each of the three has to show
        // something else.
        for (const char *key : {"Sub_Total", "IVA_Total", "Total"})
            QVERIFY2(DocumentRules::displayPositive(editor.field(key)) != u"—", key);
        // Turns an amount written with a comma or a point into whole cents: "538,74" becomes
        // 538.74 and then 53874. Adding whole cents avoids the rounding errors of adding doubles.
        const auto cents = [&editor](const char *key) { return qRound64(editor.field(key).replace(u',', u'.').toDouble() * 100); };
        QVERIFY(cents("Sub_Total") > 0);
        QCOMPARE(cents("Sub_Total") + cents("IVA_Total"), cents("Total"));
    }

    // The website whose notice leaves the notes is the device's setting,
    // read when the import is made.
    void noticeWebsiteFromTheDeviceSettings()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        // The spaces around the address are deliberate: the model has to end up with the trimmed
        // text.
        store->values.insert("supplierImport/noticeWebsite", " www.bebidas-atlantico.pt ");
        PreferenceStore::setInstance(store);
        // A failed check returns from the test at once. The guard still takes the store out then,
        // which a plain call at the end would not.
        const auto restore = qScopeGuard([] { PreferenceStore::setInstance(nullptr); });
        _chooser->enqueue(_sample("fatura_bebidas_atlantico.xml"));
        SupplierImportController controller(_service, session);
        QVERIFY(TestSupport::run(controller.pick()).ok());
        // Still empty after the pick, filled after the commit: this is what shows that the setting
        // is read at the import and not earlier.
        QVERIFY(controller.model().noticeWebsite.isEmpty());
        controller.model().seriesCode = "2026";
        QVERIFY(TestSupport::run(controller.chooseReference(11, "BEB12")).ok());
        QVERIFY(TestSupport::run(controller.commit()).ok());
        QVERIFY2(!controller.error(), qPrintable(controller.error().value_or(QString())));
        QCOMPARE(controller.model().noticeWebsite, QStringLiteral("www.bebidas-atlantico.pt"));
    }

    // The demo keeps what it created: the same invoice again, as the other
    // file, is refused as a duplicate and the list shows the one document.
    void sameInvoiceTwice()
    {
        // The order matters: the XML file creates the document and the PDF file is the repeat.
        // Each round has a new controller, so the refusal can come only from what the back end
        // remembers.
        for (const QString file : {"fatura_bebidas_atlantico.xml", "fatura_bebidas_atlantico.pdf"}) {
            SupplierImportController controller(_service, session);
            _chooser->enqueue(_sample(file));
            QVERIFY(TestSupport::run(controller.pick()).ok());
            controller.model().seriesCode = "2026";
            QVERIFY(TestSupport::run(controller.chooseReference(11, "BEB12")).ok());
            QVERIFY(TestSupport::run(controller.commit()).ok());
            if (file.endsWith(u".xml"))
                QVERIFY(controller.model().confirmed);
            else
                QCOMPARE(controller.error().value_or(QString()),
                         QStringLiteral("Já existe um documento fornecedor não anulado para esta entidade e "
                                        "referência externa."));
        }
        // Asks the service directly, without a controller, so the count is that of the back end
        // itself.
        const auto listed = TestSupport::run(_service->query(session, "Supplier.Document.Query"));
        QVERIFY(listed.ok());
        QCOMPARE(listed.value->size(), 1);
        QCOMPARE(listed.value->first().value(u"Valor_Total"), QStringLiteral("538.74"));
    }

    void refusedBeforeAnyRequest()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile large(dir.filePath("grande.pdf"));
        // resize() gives the file its length without any content being written. One byte over the
        // maximum is the smallest size that must be refused.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(SupplierImport::maximumFileSize + 1));
        large.close();
        SupplierImportController controller(_service, session);
        _chooser->enqueue(large.fileName());
        QVERIFY(TestSupport::run(controller.pick()).ok());
        QCOMPARE(controller.error().value_or(QString()), QStringLiteral("Escolha um ficheiro não vazio até 25 MB."));
        // A cancelled choice says nothing and clears nothing else.
        _chooser->enqueue(std::nullopt);
        // The cancelled pick also removes the message left by the file that was too large.
        QVERIFY(TestSupport::run(controller.pick()).ok());
        QVERIFY2(!controller.error(), qPrintable(controller.error().value_or(QString())));
        // Covers both picks: neither the large file nor the cancelled choice sent anything to the
        // server.
        QVERIFY(_backend->requests().isEmpty());
        QVERIFY(controller.model().analysis.isEmpty());
    }

    void unreadableFileKeepsWhatWasShown()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile other(dir.filePath("outro.xml"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        // Well-formed XML that is not an invoice and is small enough to pass the size check, so
        // the refusal comes from the conversion.
        other.write("<encomenda/>");
        other.close();
        SupplierImportController controller(_service, session);
        _chooser->enqueue(other.fileName());
        QVERIFY(TestSupport::run(controller.pick()).ok());
        QCOMPARE(controller.error().value_or(QString()), QStringLiteral("O conversor não devolveu dados."));
        // The name of the picked file stays in the model after the failure, so the user can see
        // which file the message is about. The lists stay empty, and `busy()` must be false again
        // or no further step could be started.
        QCOMPARE(controller.model().fileName, QStringLiteral("outro.xml"));
        QVERIFY(controller.lookup("Warehouse").isEmpty());
        QVERIFY(!controller.busy());
    }

    void listEntries()
    {
        const RowList rows{Row{{"Serie", "A"}, {"Descricao", "Primeira"}}, Row{{"Codigo", "B"}},
                           Row{{"Serie", ""}, {"Descricao", "Sem código"}}, Row{{"serie", "A"}, {"Nome", "Última"}}};
        // The first code column with a value gives the code. Row 1 gives A, "Primeira"; row 2 has
        // no "Serie" and gives B with an empty description; row 3 has no code and is left out. Row
        // 4 matches "serie" whatever its case and repeats A, so it replaces the description by
        // "Última" while A keeps its first place.
        const auto entries = SupplierImportController::entries(rows, {"Serie", "Codigo"}, {"Descricao", "Nome"});
        QCOMPARE(entries, (QList<std::pair<QString, QString>>{{"A", "Última"}, {"B", ""}}));
    }

    // The review drawn from the model: the sample's 12 lines, the lists with
    // their choices, then the validation line once imported.
    void dialogReview()
    {
        SupplierImportDialog dialog(_service, session, {});
        dialog.resize(1200, 900);
        dialog.show();
        _chooser->enqueue(_sample("fatura_bebidas_atlantico.xml"));
        // The click only starts the pick; the test goes on while the dialog works.
        dialog.findChild<QPushButton *>("supplier-import-pick")->click();
        // The import button does not exist until the review has been drawn, so finding it marks
        // the end of the conversion. The dialog may still be busy then, and that is waited for
        // next.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QPushButton *>("supplier-import-commit"), TestSupport::waitLimitMs);
        QTRY_VERIFY(!dialog.controller()->busy());
        // The cards are numbered from 1, unlike the model's lines. Finding card 12 and no card 13
        // proves the count.
        QVERIFY(dialog.findChild<QWidget *>("supplier-import-line-12"));
        QVERIFY(!dialog.findChild<QWidget *>("supplier-import-line-13"));
        QCOMPARE(dialog.findChild<QLabel *>("supplier-import-number")->text(),
                 QStringLiteral("FT A/2026/1187 · 2026-12-10"));
        QCOMPARE(dialog.findChild<QLabel *>("supplier-import-total")->text(), QStringLiteral("Total: 538.74 EUR"));
        QCOMPARE(dialog.findChildren<QPushButton *>("supplier-import-article").last()->text(),
                 QStringLiteral("Escolher artigo interno"));

        // The series is written straight into the model, which skips the pick list;
        // pickClearsStaleError() goes through that list.
        dialog.controller()->model().seriesCode = "2026";
        QVERIFY(TestSupport::run(dialog.controller()->chooseReference(11, "BEB12")).ok());
        dialog.findChild<QPushButton *>("supplier-import-commit")->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QLabel *>("supplier-import-validated"), TestSupport::waitLimitMs);
        QCOMPARE(dialog.findChild<QLabel *>("supplier-import-validated")->text(),
                 QStringLiteral("Importação validada: SIM"));
        // "Ver JSON e validação" comes before what the created document offers.
        const auto top = [&dialog](QWidget *widget) { return widget->mapTo(&dialog, QPoint()).y(); };
        // The three heights are taken relative to the dialog, so they can be compared although the
        // widgets may have different parents.
        QVERIFY(top(dialog.findChild<QPushButton *>("supplier-import-json"))
                < top(dialog.findChild<QLabel *>("supplier-import-validated")));
        QVERIFY(top(dialog.findChild<QLabel *>("supplier-import-validated"))
                < top(dialog.findChild<QPushButton *>("supplier-import-open")));
        // Neither of these appears after an import that went through completely, and picking
        // another file is no longer possible.
        QVERIFY(!dialog.findChild<QPushButton *>("supplier-import-adjust"));
        QVERIFY(!dialog.findChild<QLabel *>("supplier-import-partial"));
        QVERIFY(!dialog.findChild<QPushButton *>("supplier-import-pick")->isEnabled());
        QTRY_VERIFY(!dialog.controller()->busy());
        // Opening closes the dialog with the created document as its result, here number 5001 from
        // the demo.
        dialog.findChild<QPushButton *>("supplier-import-open")->click();
        QCOMPARE(dialog.result().value_or(Row()).value(u"Documento"), QStringLiteral("5001"));
    }

    // A refused import's message answers what the user picks next: a pick
    // in any of the lists that send nothing clears it, as every step does.
    void pickClearsStaleError_data()
    {
        // An empty card means a list in the dialog's upper part; otherwise the list is looked for
        // inside that line's card, as lists of the same name may occur on each line. `entry` is
        // the text clicked and `code` the value it must give.
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("code");
        QTest::newRow("series") << "" << "Série" << "Série B" << "B";
        QTest::newRow("currency") << "" << "Moeda" << "Dólar" << "USD";
        QTest::newRow("warehouse") << "" << "Armazém de entrada" << "Armazém da loja" << "A2";
        QTest::newRow("financial category") << "supplier-import-line-1" << "Categoria financeira" << "Compras" << "COM";
        QTest::newRow("cost centre") << "supplier-import-line-1" << "Centro de custo" << "Armazém" << "ARM";
        QTest::newRow("key") << "supplier-import-line-1" << "Chave" << "Alimentação" << "ALI";
    }
    void pickClearsStaleError()
    {
        QFETCH(QString, card);
        QFETCH(QString, list);
        QFETCH(QString, entry);
        QFETCH(QString, code);
        // Makes the reply for one list. The code column has another name in each list, so it is
        // passed in: rows("Moeda", {{"EUR", "Euro"}}) gives a row with Moeda = EUR and Descricao =
        // Euro.
        const auto rows = [](const char *key, QList<std::pair<QString, QString>> entries) {
            RowList out;
            for (const auto &[value, description] : entries)
                out << Row{{key, value}, {"Descricao", description}};
            return FakeBackend::ok(FakeBackend::rows(out));
        };
        // These are set before the file is picked, as the lists are filled from them for the
        // review. Each has two entries and the test picks the second, so a value that was merely
        // preset would not pass. The "key" row uses the demo's own list.
        _backend->setReply("Lookup.DocumentSeries", rows("Serie", {{"2026", "Série 2026"}, {"B", "Série B"}}));
        _backend->setReply("Lookup.Currency", rows("Moeda", {{"EUR", "Euro"}, {"USD", "Dólar"}}));
        _backend->setReply("Lookup.Warehouse",
                           rows("Armazem", {{"A1", "Armazém principal"}, {"A2", "Armazém da loja"}}));
        _backend->setReply("Lookup.FinancialCategory", rows("Categoria", {{"VEN", "Vendas"}, {"COM", "Compras"}}));
        _backend->setReply("Lookup.CostCenter", rows("Centro_Custo", {{"LOJA", "Loja"}, {"ARM", "Armazém"}}));
        SupplierImportDialog dialog(_service, session, {});
        dialog.resize(1200, 900);
        dialog.show();
        _chooser->enqueue(_sample("fatura_bebidas_atlantico.xml"));
        dialog.findChild<QPushButton *>("supplier-import-pick")->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QPushButton *>("supplier-import-commit"), TestSupport::waitLimitMs);
        QTRY_VERIFY(!dialog.controller()->busy());
        dialog.findChild<QPushButton *>("supplier-import-commit")->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QLabel *>("supplier-import-error"), TestSupport::waitLimitMs);
        QTRY_VERIFY(!dialog.controller()->busy());
        QCOMPARE(dialog.controller()->error().value_or(QString()),
                 QStringLiteral("Falta o artigo interno da linha 12."));

        // The field is looked up at every use and not kept, because a redraw of the review may
        // replace it. It can be null for a moment, which the wait after the click allows for.
        const auto field = [&dialog, card, list] {
            QWidget *within = card.isEmpty() ? static_cast<QWidget *>(&dialog) : dialog.findChild<QWidget *>(card);
            return within ? within->findChild<BvValueList *>(list) : nullptr;
        };
        QVERIFY(field());
        field()->openPicker();
        QTRY_VERIFY(field()->findChild<ValueListDialog *>());
        auto *choices = field()->findChild<ValueListDialog *>()->findChild<QListWidget *>();
        // Matches the whole text of the entry. Exactly one match is required, so the click cannot
        // land on another entry with a similar name.
        const auto items = choices->findItems(entry, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        // An item view receives mouse events through its viewport, and the item's rectangle is in
        // the viewport's coordinates, so the click is sent there.
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualItemRect(items.first()).center());
        QTRY_COMPARE(field() ? field()->value().toString() : QString(), code);
        QTRY_VERIFY(!dialog.controller()->busy());
        // Both sides are checked: the controller has dropped the error, and the label that showed
        // it is gone from the dialog.
        QVERIFY2(!dialog.controller()->error(), qPrintable(dialog.controller()->error().value_or(QString())));
        QVERIFY(!dialog.findChild<QLabel *>("supplier-import-error"));
    }

    // "Importar" at the foot of the review, on a laptop's screen, with a
    // line still without its article: the message, at the top of the body,
    // comes into view.
    void refusedImportBringsItsMessageIntoView()
    {
        SupplierImportDialog dialog(_service, session, {});
        dialog.resize(1366, 700);
        dialog.show();
        _chooser->enqueue(_sample("fatura_bebidas_atlantico.xml"));
        dialog.findChild<QPushButton *>("supplier-import-pick")->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QPushButton *>("supplier-import-commit"), TestSupport::waitLimitMs);
        QTRY_VERIFY(!dialog.controller()->busy());
        dialog.controller()->model().seriesCode = "2026";
        auto *scroll = dialog.findChild<QScrollArea *>();
        // Moves the widget's rectangle into the viewport's coordinates and requires all of it to
        // lie inside. A message cut off at the edge does not count as seen.
        const auto inView = [scroll](QWidget *widget) {
            const QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            return scroll->viewport()->rect().contains(shown);
        };
        auto *commit = dialog.findChild<QPushButton *>("supplier-import-commit");
        // Brings the button at the foot into view, as it would be for a user who has gone through
        // the lines. The message then appears at the other end of the body.
        scroll->ensureWidgetVisible(commit);
        QTRY_VERIFY(inView(commit));

        commit->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QLabel *>("supplier-import-error"), TestSupport::waitLimitMs);
        QTRY_VERIFY(!dialog.controller()->busy());
        auto *error = dialog.findChild<QLabel *>("supplier-import-error");
        QCOMPARE(error->text(), QStringLiteral("Falta o artigo interno da linha 12."));
        // Waited for, since the label can exist before the area has scrolled to it.
        QTRY_VERIFY(inView(error));
        // The missing article is noticed before the document is created, so a refused import
        // leaves nothing behind on the server.
        QVERIFY(_backend->requestsFor("Supplier.Document.Create").isEmpty());
    }

    // "Importar" at the foot of the review, in a laptop's window: once the
    // document is made, what the user does next ("Ver JSON e validação",
    // "Abrir documento") is in view, whole, and the foot of the body can be
    // scrolled to.
    void aMadeDocumentsButtonsComeIntoView()
    {
        SupplierImportDialog dialog(_service, session, {});
        dialog.resize(1366, 768);
        dialog.show();
        _chooser->enqueue(_sample("fatura_bebidas_atlantico.xml"));
        dialog.findChild<QPushButton *>("supplier-import-pick")->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QPushButton *>("supplier-import-commit"), TestSupport::waitLimitMs);
        QTRY_VERIFY(!dialog.controller()->busy());
        dialog.controller()->model().seriesCode = "2026";
        QVERIFY(TestSupport::run(dialog.controller()->chooseReference(11, "BEB12")).ok());
        auto *scroll = dialog.findChild<QScrollArea *>();
        // Unlike the helper of the test before, this one also asks for isVisible(), since a hidden
        // widget still has a position and a size.
        const auto inView = [scroll](QWidget *widget) {
            const QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            return widget->isVisible() && scroll->viewport()->rect().contains(shown);
        };
        auto *commit = dialog.findChild<QPushButton *>("supplier-import-commit");
        scroll->ensureWidgetVisible(commit);
        QTRY_VERIFY(inView(commit));

        commit->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QPushButton *>("supplier-import-open"), TestSupport::waitLimitMs);
        QTRY_VERIFY(!dialog.controller()->busy());
        // Once this button is in view the other two are checked without a wait, because all three
        // must fit in the window at the same scroll position.
        QTRY_VERIFY(inView(dialog.findChild<QPushButton *>("supplier-import-open")));
        QVERIFY(inView(dialog.findChild<QPushButton *>("supplier-import-json")));
        QVERIFY(inView(dialog.findChild<QLabel *>("supplier-import-validated")));
        QScrollBar *bar = scroll->verticalScrollBar();
        // The foot of the body must show the button too, so the user does not lose it by scrolling
        // down.
        bar->setValue(bar->maximum());
        QVERIFY(inView(dialog.findChild<QPushButton *>("supplier-import-open")));
    }

    // The article search: the supplier's articles as found, a failure shown
    // inside it, a tap or a saved new article closing it with a reference,
    // an editor left without saving keeping it open.
    void articleSearch()
    {
        SupplierImportController controller(_service, session);
        // Set by hand because no file is picked here. The search sends it as "Entidade", which
        // limits the articles to those of this supplier.
        controller.model().supplierCode = "F0007";
        std::optional<QString> made;
        // Both callbacks refer to local variables declared before the dialog, so these outlive it.
        // `made` is read each time newArticle() runs, and the test changes it between the two
        // calls: no value stands for an editor left without saving.
        SupplierArticleSearch search([&controller](QString text) { return controller.searchArticles(text); },
                                     [&made] { return _made(made); });
        search.show();
        auto *label = search.findChild<QLabel *>("article-search-label");
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Pesquisar artigo"));
        QCOMPARE(label->buddy(), search.field());
        search.field()->setText("sumo");
        QVERIFY(TestSupport::run(search.search()).ok());
        QCOMPARE(search.list()->count(), 1);
        // An entry shows the description and, on a second line, the reference that is returned
        // when it is chosen.
        QCOMPARE(search.list()->item(0)->text(), QStringLiteral("Sumo de maçã\nBEB11"));
        const Row sent = _backend->requestsFor("Supplier.Document.Import/SearchCatalog").first().children("xml");
        QCOMPARE(sent.value(u"Entidade"), QStringLiteral("F0007"));
        QCOMPARE(sent.value(u"Descricao"), QStringLiteral("sumo"));

        _backend->setResponder("Supplier.Document.Import/SearchCatalog", [](const FakeBackend::Request &) {
            return FakeBackend::ok(FakeBackend::rows({Row{{"Erro", "1"}, {"Erro_Texto", "Pesquisa indisponível."}}}));
        });
        // The first search found an article; this one gets an error row from the new responder.
        // The message belongs to the search dialog, and the controller's own error stays empty so
        // the import behind it shows nothing.
        QVERIFY(TestSupport::run(search.search()).ok());
        QCOMPARE(search.findChild<QLabel *>("article-search-error")->text(), QStringLiteral("Pesquisa indisponível."));
        QVERIFY(!controller.error());

        QVERIFY(TestSupport::run(search.newArticle()).ok());
        QVERIFY(search.isVisible());
        made = "BEB12";
        QVERIFY(TestSupport::run(search.newArticle()).ok());
        QCOMPARE(search.chosen().value_or(QString()), QStringLiteral("BEB12"));
        QCOMPARE(search.result(), int(QDialog::Accepted));
    }

    // Enter in the search field searches and leaves the dialog open with
    // the articles found, to be chosen.
    void articleSearchEnterKeepsDialog()
    {
        SupplierImportController controller(_service, session);
        controller.model().supplierCode = "F0007";
        std::optional<QString> made;
        SupplierArticleSearch search([&controller](QString text) { return controller.searchArticles(text); },
                                     [&made] { return _made(made); });
        search.show();
        search.field()->setText("sumo");
        // In a QDialog, Return can also press the default button. The test makes sure that the key
        // only searches and does not close the dialog or choose an article.
        QTest::keyClick(search.field(), Qt::Key_Return);
        QTRY_COMPARE(search.list()->count(), 1);
        QVERIFY(search.isVisible());
        QVERIFY(!search.chosen());
        // Chooses the first row as a tap on it would; only now does the dialog close with a
        // reference.
        search.choose(0);
        QCOMPARE(search.chosen().value_or(QString()), QStringLiteral("BEB11"));
        QCOMPARE(search.result(), int(QDialog::Accepted));
    }

    // The dialog closes with the created document only, and not while a
    // step runs.
    void dialogCloses()
    {
        SupplierImportDialog dialog(_service, session, {});
        // Closed before a document was made, the dialog has no result, so the caller has nothing
        // to open.
        dialog.reject();
        QVERIFY(!dialog.result());
        QCOMPARE(dialog.findChild<QPushButton *>("supplier-import-pick")->isEnabled(), true);
        QVERIFY(!dialog.findChild<QPushButton *>("supplier-import-commit"));

        SupplierImportDialog created(_service, session, {});
        // These two values put the model in the state that follows a creation, with no import run.
        // Closing must then hand over the document even though the user only dismissed the dialog,
        // because it already exists on the server.
        created.controller()->model().documentNumber = "5001";
        created.controller()->model().createAttempted = true;
        created.reject();
        QCOMPARE(created.result().value_or(Row()), (Row{{"Documento", "5001"}}));
    }
};

// Supplies main() and runs the private slots as tests, one call for each data row.
QTEST_MAIN(TestSupplierImportController)
#include "tst_supplier_import_controller.moc"
