// The complementary section on screen: its tabs against the top tabs, the
// Spanish rectification field, the two tax tables with their empty-list
// notes and a failed read, and the map of the customer's address.
#include "document_editor_fixture.h"
#include "fake_backend.h"

#include "screens/documents/document_complement_view.h"
#include "screens/documents/document_editor_controller.h"
#include "screens/documents/document_editor_view.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/entity_google_map.h"
#include "widgets/toast.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace DocumentEditorFixture;

Q_DECLARE_METATYPE(RowList)

class TestDocumentComplementView : public Fixture {
    Q_OBJECT

    // An editor view on document 17 with its first re-read and value lists in.
    std::unique_ptr<DocumentEditorView> _view(const Row &company = {})
    {
        auto *controller = new DocumentEditorController(Row{{"Documento", "17"}, {"Entidade", "C1"}}, false, "pt",
                                                        documents(_service), {});
        controller->setCompany(company);
        auto view = std::make_unique<DocumentEditorView>(controller);
        view->resize(1300, 900);
        view->show();
        QSignalSpy lists(controller, &DocumentEditorController::lookupsLoaded);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestSupport::waitLimitMs); }();
        if (lists.isEmpty())
            lists.wait(TestSupport::waitLimitMs);
        return view;
    }

    static QPushButton *_tab(DocumentEditorView &view, int number)
    {
        return view.complement()->findChild<QPushButton *>(QStringLiteral("document-complement-tab-%1").arg(number));
    }

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void complementaryTabsAndTopTabs()
    {
        auto view = _view();
        view->button("tab-data")->click();
        QCOMPARE(view->section(), 2);
        QVERIFY(view->button("tab-data")->isChecked());
        QVERIFY(_tab(*view, 2)->isChecked());
        _tab(*view, 3)->click();
        QCOMPARE(view->section(), 3);
        QVERIFY(!view->button("tab-data")->isChecked());
        QVERIFY(!view->button("tab-main")->isChecked());
        QVERIFY(_tab(*view, 3)->isChecked());
        QVERIFY(!_tab(*view, 2)->isChecked());
        // The header is editable off the main section, and the typed values
        // stay when going back and forth.
        QVERIFY(!view->input("Data")->isReadOnly());
        view->controller()->setField("Navio", "Santa Maria");
        view->button("tab-main")->click();
        QVERIFY(view->input("Data")->isReadOnly());
        _tab(*view, 3)->click();
        QCOMPARE(view->input("Navio")->text(), "Santa Maria");
    }

    // The complementary tabs show their labels as written, in every
    // interface language; the rest of the editor is translated.
    void complementaryTabsKeepTheirLabels()
    {
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        auto view = _view();
        view->button("tab-data")->click();
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        QStringList shown;
        for (int number : DocumentComplementView::sections())
            shown << _tab(*view, number)->text();
        const QString back = view->button("back")->text();
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(shown, QStringList({"DADOS", "TRANSPORTE", "VOLUMES", "IMPOSTOS", "DUPLICATA", "IMP/EXP", "MAPA",
                                     "COMANDOS", "FICHEIROS", "PAGAMENTOS", "LACRES"}));
        QCOMPARE(back, QStringLiteral("BACK"));
    }

    // The panels are made when first opened: what was typed or read before
    // shows in their fields and tables, and the editor's notices show on the
    // main section before any panel exists.
    void panelsOpenedLaterShowWhatCameBefore()
    {
        _backend->setReply("Document.Seal.Query", rowsReply({Row{{"Lacres", "LC-7"}, {"Peso_Bruto", "12"}}}));
        auto view = _view();
        QTRY_VERIFY_WITH_TIMEOUT(view->controller()->sections().rows(DocumentSection::seals).has_value(), TestSupport::waitLimitMs);
        view->controller()->setField("Navio", "Santa Maria");
        view->controller()->setField("Observacoes", "Entregar de manhã");
        view->controller()->setField("LinhaProduto", "pa");
        view->findChild<QToolButton *>("document-product-search")->click();
        QCOMPARE(Toast::currentText(view.get()), "Digite pelo menos 3 caracteres.");
        view->button("tab-data")->click();
        QCOMPARE(view->notes("Observacoes")->toPlainText(), "Entregar de manhã");
        _tab(*view, 3)->click();
        QCOMPARE(view->input("Navio")->text(), "Santa Maria");
        QVERIFY(view->input("Navio")->isVisible());
        _tab(*view, 15)->click();
        QTableWidget *seals = view->complement()->table("seals");
        QVERIFY(seals->isVisible());
        QCOMPARE(seals->rowCount(), 1);
        QCOMPARE(seals->item(0, 0)->text(), "LC-7");
        QCOMPARE(seals->horizontalHeaderItem(1)->text(), "Peso líquido");
    }

    // A date and a time picked beside their fields: the calendar opens on
    // the field's date, a chosen day and time are written as yyyy-MM-dd and
    // hh:mm, a closed picker changes nothing; the header's calendar is off
    // where the header is read-only.
    void datesAndTimesArePicked()
    {
        auto view = _view();
        auto *headerDate = view->findChild<QToolButton *>("document-pick-Data");
        QVERIFY(headerDate);
        QCOMPARE(headerDate->toolTip(), "Escolher data");
        QVERIFY(!headerDate->isEnabled());
        view->button("tab-data")->click();
        QVERIFY(headerDate->isEnabled());

        view->controller()->setField("Data_Carga", "05/03/2024");
        view->findChild<QToolButton *>("document-pick-Data_Carga")->click();
        QCalendarWidget *calendar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((calendar = view->findChild<QCalendarWidget *>("calendar")) != nullptr, TestSupport::waitLimitMs);
        QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 5));
        QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
        calendar->setSelectedDate(QDate(2024, 3, 9));
        Q_EMIT calendar->clicked(QDate(2024, 3, 9));
        QTRY_COMPARE_WITH_TIMEOUT(view->controller()->field("Data_Carga"), "2024-03-09", TestSupport::waitLimitMs);
        QTRY_COMPARE(view->input("Data_Carga")->text(), "2024-03-09");

        auto *clockButton = view->findChild<QToolButton *>("document-pick-Hora_Carga");
        QCOMPARE(clockButton->toolTip(), "Escolher hora");
        view->controller()->setField("Hora_Carga", "9:30");
        clockButton->click();
        QTimeEdit *clock = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((clock = view->findChild<QTimeEdit *>("clock")) != nullptr, TestSupport::waitLimitMs);
        QCOMPARE(clock->time(), QTime(9, 30));
        clock->setTime(QTime(7, 5));
        clock->parentWidget()->findChild<QPushButton *>("accept")->click();
        QTRY_COMPARE_WITH_TIMEOUT(view->controller()->field("Hora_Carga"), "07:05", TestSupport::waitLimitMs);
        QTRY_VERIFY(!view->findChild<QTimeEdit *>("clock"));

        clockButton->click();
        QTRY_VERIFY_WITH_TIMEOUT((clock = view->findChild<QTimeEdit *>("clock")) != nullptr, TestSupport::waitLimitMs);
        clock->setTime(QTime(12, 0));
        clock->parentWidget()->findChild<QPushButton *>("cancel")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view->findChild<QTimeEdit *>("clock"), TestSupport::waitLimitMs);
        QCOMPARE(view->controller()->field("Hora_Carga"), "07:05");
    }

    // The attachment's name and type come from the chosen file: shown, not
    // typed; its description stays free.
    void attachmentNameAndTypeAreReadOnly()
    {
        auto view = _view();
        view->button("tab-data")->click();
        _tab(*view, 12)->click();
        view->controller()->setField("Ficheiro_Nome", "fatura.pdf");
        QTRY_COMPARE(view->input("Ficheiro_Nome")->text(), "fatura.pdf");
        QVERIFY(view->input("Ficheiro_Nome")->isReadOnly());
        QVERIFY(view->input("Ficheiro_Tipo")->isReadOnly());
        QVERIFY(!view->input("Ficheiro_Descricao")->isReadOnly());
        // Still so after leaving the panel and coming back.
        view->button("tab-main")->click();
        _tab(*view, 12)->click();
        QVERIFY(view->input("Ficheiro_Nome")->isReadOnly());
    }

    void rectificationReasonOnlyForSpanishNotes_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Spain, ND lower case with a blank") << "es" << "nd " << true;
        QTest::newRow("Portugal, ND") << "PT" << "ND" << false;
        QTest::newRow("Spain, invoice") << "ES" << "FT" << false;
    }

    void rectificationReasonOnlyForSpanishNotes()
    {
        QFETCH(QString, country);
        QFETCH(QString, type);
        QFETCH(bool, shown);
        Row read = header;
        read.insert("Tipo_Documento", type);
        _backend->setReply("Document.Read", rowsReply({read}));
        auto view = _view(Row{{"Empresa", "1"}, {"Pais", country}});
        view->setSection(2);
        QCOMPARE(view->findChild<QWidget *>("document-list-AEATTipoFactura")->isVisibleTo(view.get()), shown);
    }

    void taxTablesSplitAndSayWhenEmpty_data()
    {
        QTest::addColumn<RowList>("taxes");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("external");
        QTest::addColumn<int>("internal");
        QTest::addColumn<bool>("notes");
        const Row vat{{"Descricao", "IVA 23%"}, {"Incidencia", "100,00"}, {"Taxa", "23"}, {"Valor", "23"}};
        const Row withheld{{"Descricao", "IRS"}, {"Interno", "true"}, {"Valor", "25"}};
        QTest::newRow("both kinds") << RowList{vat, withheld, vat} << false << 2 << 1 << false;
        QTest::newRow("only external rows") << RowList{vat} << false << 1 << 0 << false;
        QTest::newRow("none") << RowList{} << false << 0 << 0 << true;
        QTest::newRow("failed read hides the notes") << RowList{} << true << 0 << 0 << false;
    }

    void taxTablesSplitAndSayWhenEmpty()
    {
        QFETCH(RowList, taxes);
        QFETCH(bool, fails);
        QFETCH(int, external);
        QFETCH(int, internal);
        QFETCH(bool, notes);
        _backend->setReply("Document.Tax.Query",
                           fails ? FakeBackend::status(500, FakeBackend::fault("Impostos indisponíveis."))
                                 : rowsReply(taxes));
        auto view = _view();
        QTRY_VERIFY_WITH_TIMEOUT(view->controller()->sections().rows(DocumentSection::taxes).has_value()
                                     || !view->controller()->sections().errors().isEmpty(), TestSupport::waitLimitMs);
        view->button("tab-data")->click();
        _tab(*view, 7)->click();
        DocumentComplementView *panels = view->complement();
        QCOMPARE(panels->table("external-taxes")->rowCount(), external);
        QCOMPARE(panels->table("internal-taxes")->rowCount(), internal);
        QCOMPARE(panels->label("external-taxes")->isVisible(), notes);
        QCOMPARE(panels->label("internal-taxes")->isVisible(), notes);
        if (fails) {
            const auto lines = view->findChildren<QLabel *>();
            QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](QLabel *label) {
                return label->isVisible() && label->text().startsWith("Document.Tax.Query: ");
            }));
        }
    }

    void mapShowsTheCustomersAddressWithAStreet_data()
    {
        QTest::addColumn<QString>("street");
        QTest::addColumn<bool>("map");
        QTest::newRow("with street") << "Rua Augusta 120" << true;
        QTest::newRow("without street") << "" << false;
    }

    void mapShowsTheCustomersAddressWithAStreet()
    {
        QFETCH(QString, street);
        QFETCH(bool, map);
        Row read = header;
        read.insert("Codigo_Morada", "1");
        _backend->setReply("Document.Read", rowsReply({read}));
        _backend->setResponder("Entity.Address.Query", [street](const FakeBackend::Request &request) {
            const bool customer = request.elementText("Query") == u"C1";
            return rowsReply(customer ? RowList{Row{{"Codigo_Morada", "1"}, {"Descricao", "Sede"}, {"Morada1", street},
                                                    {"Localidade", "Lisboa"}}}
                                      : RowList{});
        });
        auto view = _view();
        QTRY_VERIFY_WITH_TIMEOUT(!view->controller()->lookups().list(DocumentEditorController::List::entityAddresses).isEmpty(), TestSupport::waitLimitMs);
        view->button("tab-data")->click();
        _tab(*view, 10)->click();
        auto *shown = view->complement()->findChild<EntityGoogleMap *>();
        QCOMPARE(shown->isVisible(), map);
        if (map)
            QCOMPARE(shown->address(), "Rua Augusta 120, Lisboa");
        else
            QVERIFY(view->complement()->label("map")->isVisible());
    }
};

QTEST_MAIN(TestDocumentComplementView)
#include "tst_document_complement_view.moc"
