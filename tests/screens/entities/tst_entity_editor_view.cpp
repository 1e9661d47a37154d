// The entity editor in a real window: the Ficha's required fields, a
// sub-record created through its dialog, and the map tab. Opening it from the
// list and saving is tested with the workspace screen.
#include "entity_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/url_opener.h"
#include "screens/entities/entity_editor_controller.h"
#include "screens/entities/entity_editor_view.h"
#include "screens/entities/entity_ficha_panel.h"
#include "screens/entities/entity_sub_record_panel.h"
#include "screens/entities/entity_sub_records.h"
#include "screens/entities/entity_tab_dialog.h"
#include "support/json_support.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/dialogs.h"
#include "widgets/entity_google_map.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace EntityEditorFixture;

Q_DECLARE_METATYPE(RowList)

namespace {

const Row _entity{{"Entidade", "C0001"},          {"Nome", "Padaria Central"}, {"Pais", "PT"},
                  {"Pais_Descricao", "Portugal"}, {"Morada1", "Rua Augusta"},  {"Numero", "120"},
                  {"Codigo_Postal", "1100-048"},  {"Localidade", "Lisboa"},    {"Descricao_Postal", "Lisboa"},
                  {"Contribuinte", "509876543"}};

// What a value list offers, as "code=label".
QStringList _offered(QWidget *field)
{
    QStringList offered;
    if (auto *list = qobject_cast<BvValueList *>(field)) {
        for (const BvValueListEntry &entry : list->entries())
            offered << entry.value.toString() + u'=' + entry.label;
    }
    return offered;
}

// With BREVANT_SCREENSHOTS naming a folder, a picture of the widget there.
void _shot(QWidget *widget, const QString &name)
{
    if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
        widget->grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + u'/' + name + ".png");
}

QCoro::Task<> _count(std::shared_ptr<int> calls)
{
    ++*calls;
    co_return;
}

EntityTabDialog *_openDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<EntityTabDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Dialogs that the editor opens are recorded and closed at once.
std::shared_ptr<DialogRuns> _recordDialogs(EntityEditorView *view)
{
    auto runs = std::make_shared<DialogRuns>();
    for (int i = 0; i < 8; ++i)
        runs->scripts.enqueue(DialogScript{.action = DialogScript::Action::close});
    view->controller()->setDialogPresenter(presenter(runs));
    return runs;
}

void _clickButton(SubRecordTable *table, int row, SubRecordTable::Action action)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(row, action).center());
}

void _tapText(SubRecordTable *table, int row)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 0)).center());
}

void _key(QWidget *target, int key)
{
    QTest::keyClick(target, Qt::Key(key));
}

} // namespace

class TestEntityEditorView : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;

    std::unique_ptr<EntityEditorView> _editorWindow(const Row &record)
    {
        auto view = std::make_unique<EntityEditorView>(
            new EntityEditorController(record, false, entities(_service)));
        view->resize(1280, 860);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get(), TestSupport::waitLimitMs))
            qWarning("the editor did not show");
        return view;
    }

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(rowsReply({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
        Dialogs::setInstance(std::make_shared<ScriptedDialogs>());
    }

    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        _service.reset();
        delete _backend;
    }

    void requiredFieldsOnScreen()
    {
        auto view = _editorWindow(_entity);
        auto *street = qobject_cast<QLineEdit *>(view->ficha()->field("Morada1"));
        street->selectAll();
        QTest::keyClick(street, Qt::Key_Backspace);
        QCOMPARE(view->controller()->field("Morada1"), QString());
        QTest::mouseClick(view->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(view->ficha()->fieldMessage("Morada1")->text(), QStringLiteral("Obrigatório"));
        QVERIFY(view->ficha()->fieldMessage("Nome")->text().isEmpty());
        // Only the fields that can be refused have a message line.
        QVERIFY(!view->ficha()->fieldMessage("Telefone"));
        QTest::qWait(50);
        QVERIFY(_backend->requestsFor("Entity.Update").isEmpty());
        // Only Brazilian records show the state registrations.
        QVERIFY(!view->ficha()->fieldBox("IE")->isVisible());
    }

    // The Ficha's fields are outlined in black, the texts and the value lists
    // alike.
    void fichaFieldsOutlined()
    {
        auto view = _editorWindow(_entity);
        QWidget *locality = view->ficha()->field("Localidade");
        const QImage shot = locality->grab().toImage();
        QCOMPARE(QColor(shot.pixel(0, shot.height() / 2)), BvLook::Colour::fieldOutline);
        QCOMPARE(view->ficha()->field("Pais")->palette().color(QPalette::Mid), BvLook::Colour::fieldOutline);
    }

    // With the field out of sight, a refused save says why on top and goes
    // to the field; the server's refusal shows there too.
    void refusedSaveSaysWhyOnTopAndGoesToTheField()
    {
        Row record = _entity;
        record.insert("Descricao_Postal", "");
        auto view = _editorWindow(record);
        view->resize(1280, 480);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get(), TestSupport::waitLimitMs));
        auto *banner = view->findChild<QLabel *>("entity-editor-save-error");
        auto *scroll = view->findChild<QScrollArea *>("entity-editor-scroll");
        QVERIFY(banner && scroll);
        QVERIFY(banner->text().isEmpty());
        QWidget *postal = view->ficha()->field("Descricao_Postal");
        const auto inSight = [&] {
            return scroll->viewport()->rect().contains(
                QRect(postal->mapTo(scroll->viewport(), QPoint(0, 0)), postal->size()));
        };
        QVERIFY(!inSight()); // below the fold, as on a laptop screen

        QTest::mouseClick(view->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(banner->text(), QStringLiteral("Campos obrigatórios por preencher: Descrição postal."));
        QTRY_VERIFY(postal->hasFocus());
        QVERIFY(inSight());
        QVERIFY(_backend->requestsFor("Entity.Update").isEmpty());

        _backend->setReply("Entity.Update",
                           rowsReply({Row{{"Erro", "1"}, {"Erro_Texto", "NIF já existe noutra entidade."}}}));
        view->controller()->setField("Descricao_Postal", "Lisboa");
        QTest::mouseClick(view->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(banner->text(), QStringLiteral("NIF já existe noutra entidade."));
        QVERIFY(banner->isVisible());
    }

    // Nothing moves under the pointer as the messages come and go: a
    // required field's "Obrigatório" and the tax number's message keep their
    // line while empty, and so does the reason on top. The user typing the
    // first letter of a blank field, then moving to the next one, lands in
    // it.
    void messagesKeepTheirPlace()
    {
        Row record = _entity;
        record.insert("Localidade", "");
        record.insert("Descricao_Postal", "");
        auto view = _editorWindow(record);
        view->resize(1366, 768);
        QWidget *locality = view->ficha()->field("Localidade");
        QWidget *postal = view->ficha()->field("Codigo_Postal");
        QWidget *description = view->ficha()->field("Descricao_Postal");
        QWidget *tabs = view->tabButton(0);
        // Within the form, so that a scroll to a refused field does not
        // count; the tabs within the editor.
        const auto at = [view = view.get()](QWidget *widget) {
            return widget->mapTo(widget == view->tabButton(0) ? static_cast<QWidget *>(view) : view->ficha(),
                                 QPoint(0, 0));
        };
        QTRY_VERIFY(!view->controller()->lookupsLoading());
        const QPoint postalBefore = at(postal);
        const QPoint descriptionBefore = at(description);
        const QPoint tabsBefore = at(tabs);

        QTest::mouseClick(view->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(view->ficha()->fieldMessage("Localidade")->text(), QStringLiteral("Obrigatório"));
        QCOMPARE(view->ficha()->fieldMessage("Descricao_Postal")->text(), QStringLiteral("Obrigatório"));
        QApplication::processEvents();
        _shot(view.get(), QStringLiteral("entity-editor-required"));
        QCOMPARE(at(tabs), tabsBefore);
        QCOMPARE(at(postal), postalBefore);

        locality->setFocus();
        QTest::keyClick(locality, Qt::Key_L);
        QApplication::processEvents();
        QVERIFY(view->ficha()->fieldMessage("Localidade")->text().isEmpty());
        QCOMPARE(at(postal), postalBefore);
        QCOMPARE(at(description), descriptionBefore);
        QCOMPARE(at(tabs), tabsBefore);
        QTest::mouseClick(description, Qt::LeftButton, {}, QPoint(10, description->height() / 2));
        QVERIFY(description->hasFocus());

        // A wrong tax number shows on leaving the field, and goes as it is
        // put right, the next field staying where it was.
        auto *tax = qobject_cast<QLineEdit *>(view->ficha()->field("Contribuinte"));
        QWidget *activity = view->ficha()->field("Actividade");
        const QPoint activityBefore = at(activity);
        tax->setFocus();
        tax->selectAll();
        QTest::keyClicks(tax, "508123450");
        QTest::mouseClick(description, Qt::LeftButton, {}, QPoint(10, description->height() / 2));
        QTRY_COMPARE(view->ficha()->fieldMessage("Contribuinte")->text(), QStringLiteral("NIF/DNI/VAT inválido."));
        QApplication::processEvents();
        QCOMPARE(at(activity), activityBefore);
        _shot(view.get(), QStringLiteral("entity-editor-tax-number"));
        tax->setFocus();
        QTest::keyClick(tax, Qt::Key_Backspace);
        QTest::keyClick(tax, Qt::Key_3);
        QVERIFY(view->ficha()->fieldMessage("Contribuinte")->text().isEmpty());
        QApplication::processEvents();
        QCOMPARE(at(activity), activityBefore);
    }

    // The related entity's search box has a captioned search button beside
    // it and the hint under it; Enter in a field saves through the save's
    // checks, never deleting or closing.
    void subRecordSearchButtonAndEnter()
    {
        auto saves = std::make_shared<int>(0);
        auto deletes = std::make_shared<int>(0);
        QWidget parent;
        parent.resize(1366, 768);
        EntityTabDialogSetup setup;
        setup.title = QStringLiteral("Relacionado");
        setup.initialValues = Row{{"Entidade", "C1"}, {"Relacionado", ""}, {"Observacoes", ""}, {"Data", ""}};
        setup.hiddenKeys = {QStringLiteral("Entidade"), QStringLiteral("Data")};
        setup.relatedSearch = [](QString) -> QCoro::Task<RowList> { co_return RowList{}; };
        setup.canDelete = true;
        setup.onSave = [saves](Row) { return _count(saves); };
        setup.onDelete = [deletes] { return _count(deletes); };
        EntityTabDialog dialog(setup, &parent);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestSupport::waitLimitMs));
        QPushButton *search = dialog.editorButton("Relacionado");
        QVERIFY(search);
        QCOMPARE(search->text(), QStringLiteral("Pesquisar entidade relacionada"));
        QWidget *box = dialog.editor("Relacionado");
        QVERIFY(search->geometry().left() >= box->geometry().right());

        // Blank required related entity: Enter runs the save's check.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_VERIFY(!dialog.errorLabel()->text().isEmpty());
        _shot(&dialog, QStringLiteral("entity-related-dialog"));
        QCOMPARE(*saves, 0);
        QCOMPARE(*deletes, 0);
        QVERIFY(dialog.isVisible());
        dialog.controller()->setValue(QStringLiteral("Relacionado"), QStringLiteral("C2"));
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE(*saves, 1);
        QCOMPARE(*deletes, 0);
    }

    // The Ficha's lists say "Sem descrição" in the interface language: for
    // an entry the reply left undescribed, for the record's code the reply
    // lacks, and for a code whose list is not read.
    void undescribedEntriesInTheInterfaceLanguage()
    {
        BvTranslations::loadFromJson(JsonSupport::readFile(QStringLiteral(":/assets/bv_translations.json")), "[]");
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        _backend->setReply("Lookup.Country",
                           rowsReply({Row{{"Pais", "PT"}, {"Descricao", "Portugal"}}, Row{{"Codigo", "AO"}}}));
        Row record = _entity;
        record.insert("Pais", "ZZ");
        record.insert("Municipio", "X1");
        auto view = _editorWindow(record);
        QTRY_VERIFY(!_backend->requestsFor("Lookup.State").isEmpty());
        QTRY_VERIFY(!view->controller()->lookupsLoading());
        const QStringList countries = _offered(view->ficha()->field("Pais"));
        const QStringList cities = _offered(view->ficha()->field("Municipio"));
        view.reset();
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(countries, (QStringList{"ZZ=No description", "PT=Portugal", "AO=No description"}));
        QCOMPARE(cities, (QStringList{"X1=No description"}));
    }

    // While the record saves, both buttons are disabled and an arc stands in
    // place of the save button's caption.
    void saveButtonWhileSaving()
    {
        _backend->setReply("Entity.Update", rowsReply({Row{{"Entidade", "C0001"}}}, 300));
        auto view = _editorWindow(_entity);
        QPushButton *save = view->saveButton();
        QCOMPARE(save->text(), QStringLiteral("Alterar cliente"));
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(view->controller()->saving());
        QVERIFY(!save->isEnabled());
        QCOMPARE(save->text(), QString());
        QVERIFY(BusyIndicator::ofButton(save) && BusyIndicator::ofButton(save)->isVisible());
        QTRY_VERIFY(!view->controller()->saving());
        QCOMPARE(save->text(), QStringLiteral("Alterar cliente"));
        QVERIFY(!BusyIndicator::ofButton(save)->isVisible());
    }

    void subRecordThroughItsDialog()
    {
        _backend->setReply("Entity.Contact.Query", rowsReply({Row{{"Contacto", "7"}, {"Nome", "Rui"}}}));
        auto view = _editorWindow(_entity);
        QTest::mouseClick(view->tabButton(1), Qt::LeftButton);
        QTRY_COMPARE(view->subRecords()->table()->model()->rowCount(), 1);
        QCOMPARE(view->subRecords()->table()->model()->index(0, 0).data().toString(), QStringLiteral("Rui"));
        QCOMPARE(view->subRecords()->newButton()->text(), QStringLiteral("Novo contacto"));
        QCOMPARE(view->subRecords()->methodsHeading()->text(),
                 QStringLiteral("Formas de contacto — selecione um contacto"));
        QVERIFY(!view->subRecords()->newMethodButton()->isEnabled());

        QTest::mouseClick(view->subRecords()->newButton(), Qt::LeftButton);
        QTRY_VERIFY(_openDialog());
        EntityTabDialog *dialog = _openDialog();
        auto *name = qobject_cast<QLineEdit *>(dialog->editor("Nome"));
        QVERIFY(name);
        QVERIFY(!dialog->editor("Entidade")); // hidden
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog->errorLabel()->isVisible());
        QTest::keyClicks(name, "Joana Silva");
        _backend->setReply("Entity.Contact.Create", rowsReply({}, 300));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // While the write runs an arc stands in place of "Gravar".
        QCOMPARE(dialog->saveButton()->text(), QString());
        QVERIFY(BusyIndicator::ofButton(dialog->saveButton())
                && BusyIndicator::ofButton(dialog->saveButton())->isVisible());
        QTRY_COMPARE(_backend->requestsFor("Entity.Contact.Create").size(), 1);
        QCOMPARE(sentFields(_backend->requestsFor("Entity.Contact.Create").first()),
                 (Row{{"Entidade", "C0001"}, {"Nome", "Joana Silva"}}));
        QTRY_VERIFY(!_openDialog());
        // Read on opening the tab, as the write went, and after it.
        QTRY_COMPARE(_backend->requestsFor("Entity.Contact.Query").size(), 3);
        QTRY_VERIFY(view->controller()->tabRows(1).has_value());
        QCOMPARE(view->subRecords()->table()->model()->rowCount(), 1);

        // A tap on a contact shows its methods.
        SubRecordTable *contacts = view->subRecords()->table();
        QTest::mouseClick(contacts->viewport(), Qt::LeftButton, {},
                          contacts->visualRect(contacts->model()->index(0, 0)).center());
        QTRY_COMPARE(view->subRecords()->methodsHeading()->text(), QStringLiteral("Formas de contacto — Rui"));
        QTRY_COMPARE(_backend->requestsFor("Entity.ContactMethod.Query").size(), 1);
        QCOMPARE(_backend->requestsFor("Entity.ContactMethod.Query").first().elementText("Query"),
                 QStringLiteral("C0001|7"));
    }

    // The edit button of a line opens that line in its dialog; a tap on the
    // line's text does too, except on the contacts, where it chooses the
    // contact instead.
    void linesOpenTheirRow_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("query");
        QTest::addColumn<RowList>("rows");
        QTest::newRow("contacts") << 1 << "Entity.Contact.Query"
                                  << RowList{Row{{"Contacto", "7"}, {"Nome", "Rui"}},
                                             Row{{"Contacto", "8"}, {"Nome", "Ana"}, {"Observacoes", "Loja"}}};
        QTest::newRow("addresses") << 2 << "Entity.Address.Query"
                                   << RowList{Row{{"Codigo_Morada", "1"}, {"Morada", "Rua A"}},
                                              Row{{"Codigo_Morada", "2"}, {"Morada", "Rua B"}, {"Pais", "PT"}}};
        QTest::newRow("variables") << 5 << "Entity.Variable.Query"
                                   << RowList{Row{{"Variavel", "V1"}, {"Valor", "1"}},
                                              Row{{"Variavel", "V2"}, {"Valor", "2"}, {"Data", "2024-01-02"}}};
        QTest::newRow("accesses") << 7 << "Entity.Access.Query"
                                  << RowList{Row{{"User", "rui"}, {"Nivel", "8"}},
                                             Row{{"User", "ana"}, {"Nivel", "7"}, {"Activo", "true"}}};
        QTest::newRow("prices") << 8 << "Entity.Price.Query"
                                << RowList{Row{{"Referencia", "A1"}, {"Valor", "1.5"}},
                                           Row{{"Referencia", "A2"}, {"Valor", "2.5"}, {"Fim", "10"}}};
    }

    void linesOpenTheirRow()
    {
        QFETCH(int, tab);
        QFETCH(QString, query);
        QFETCH(RowList, rows);
        _backend->setReply(query, rowsReply(rows));
        auto view = _editorWindow(_entity);
        const auto runs = _recordDialogs(view.get());
        QTest::mouseClick(view->tabButton(tab), Qt::LeftButton);
        SubRecordTable *table = view->subRecords()->table();
        QTRY_COMPARE(table->model()->rowCount(), 2);
        const Row second = EntitySubRecords::dialogFields(tab, rows[1], "C0001");

        _clickButton(table, 1, SubRecordTable::Action::edit);
        QTRY_COMPARE(runs->setups.size(), 1);
        QCOMPARE(runs->setups.first().title, EntitySubRecords::dialogTitle(tab));
        QCOMPARE(runs->setups.first().initialValues, second);

        _tapText(table, 1);
        if (tab == EntitySubRecords::contacts) {
            QTRY_COMPARE(view->subRecords()->methodsHeading()->text(), QStringLiteral("Formas de contacto — Ana"));
            QTRY_COMPARE(_backend->requestsFor("Entity.ContactMethod.Query").size(), 1);
            QCOMPARE(_backend->requestsFor("Entity.ContactMethod.Query").first().elementText("Query"),
                     QStringLiteral("C0001|8"));
            QCOMPARE(runs->setups.size(), 1);
        } else {
            QTRY_COMPARE(runs->setups.size(), 2);
            QCOMPARE(runs->setups.last().initialValues, second);
        }
        QVERIFY(_backend->requestsFor(query.replace("Query", "Update")).isEmpty());
    }

    // A file line's buttons: open, and delete unless it is a system file; a
    // tap on its text opens it too. A button acts only when let go over it,
    // and the keyboard reaches both.
    void fileLineButtons()
    {
        auto opener = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setInstance(opener);
        auto dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(dialogs);
        _backend->setReply("Entity.File.Query",
                           rowsReply({Row{{"Nome", "Fatura"}, {"Ficheiro", "11"}, {"HL", "files.example.pt/a.pdf"}},
                                      Row{{"Nome", "Contrato"},
                                          {"Ficheiro", "12"},
                                          {"HL", "https://files.example.pt/b.pdf"},
                                          {"Sistema", "1"}}}));
        _backend->setReply("Entity.File.Delete", rowsReply({Row{{"Confirmado", "1"}}}));
        auto view = _editorWindow(_entity);
        QTest::mouseClick(view->tabButton(EntitySubRecords::files), Qt::LeftButton);
        SubRecordTable *table = view->subRecords()->table();
        QTRY_COMPARE(table->model()->rowCount(), 2);
        QCOMPARE(SubRecordTable::toolTip(SubRecordTable::Action::remove), QStringLiteral("Eliminar ficheiro"));
        // The description field has a label of its own, not a placeholder alone.
        auto *describe = view->findChild<QLabel *>(QStringLiteral("entity-file-description-label"));
        QVERIFY(describe && describe->isVisible());
        QCOMPARE(describe->text(), QStringLiteral("Descrição"));
        QCOMPARE(describe->buddy(), view->findChild<QLineEdit *>(QStringLiteral("entity-file-description")));

        _clickButton(table, 1, SubRecordTable::Action::open);
        _tapText(table, 0);
        QCOMPARE(opener->opened,
                 (QList<QUrl>{QUrl("https://files.example.pt/b.pdf"), QUrl("https://files.example.pt/a.pdf")}));

        // A system file's delete button is disabled; a press let go
        // elsewhere is no click.
        _clickButton(table, 1, SubRecordTable::Action::remove);
        QTest::mousePress(table->viewport(), Qt::LeftButton, {},
                          table->actionRect(0, SubRecordTable::Action::remove).center());
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {},
                            table->visualRect(table->model()->index(0, 1)).center());
        QCOMPARE(opener->opened.size(), 2);
        QVERIFY(dialogs->asked().isEmpty());

        // From the keyboard: Enter on the buttons opens, Delete deletes.
        table->setFocus();
        table->setCurrentIndex(table->model()->index(0, table->model()->columnCount() - 1));
        _key(table, Qt::Key_Return);
        QCOMPARE(opener->opened.size(), 3);
        table->setCurrentIndex(table->model()->index(1, 0));
        _key(table, Qt::Key_Delete);
        QVERIFY(dialogs->asked().isEmpty());

        _clickButton(table, 0, SubRecordTable::Action::remove);
        QTRY_COMPARE(_backend->requestsFor("Entity.File.Delete").size(), 1);
        QCOMPARE(dialogs->asked(), (QList<ScriptedDialogs::Question>{{"Eliminar ficheiro", "Eliminar registo?"}}));
        QCOMPARE(sentFields(_backend->requestsFor("Entity.File.Delete").first()).value(u"Ficheiro"), QStringLiteral("11"));
        QTRY_COMPARE(_backend->requestsFor("Entity.File.Query").size(), 2);
        UrlOpener::setInstance(nullptr);
    }

    // Under the contacts, a method's edit button and a tap on its text both
    // open that method.
    void contactMethodLines()
    {
        _backend->setReply("Entity.Contact.Query", rowsReply({Row{{"Contacto", "7"}, {"Nome", "Rui"}}}));
        _backend->setReply("Entity.ContactMethod.Query",
                           rowsReply({Row{{"Tipo_Contacto", "T"}, {"Numero", "210000001"}},
                                      Row{{"Tipo_Contacto", "E"}, {"Numero", "rui@example.pt"}}}));
        auto view = _editorWindow(_entity);
        const auto runs = _recordDialogs(view.get());
        QTest::mouseClick(view->tabButton(EntitySubRecords::contacts), Qt::LeftButton);
        SubRecordTable *contacts = view->subRecords()->table();
        QTRY_COMPARE(contacts->model()->rowCount(), 1);
        // Enter on a contact's text chooses it, as a tap does.
        contacts->setFocus();
        contacts->setCurrentIndex(contacts->model()->index(0, 0));
        _key(contacts, Qt::Key_Enter);
        SubRecordTable *methods = view->subRecords()->methodsTable();
        QTRY_COMPARE(methods->model()->rowCount(), 2);
        QCOMPARE(methods->model()->index(1, 1).data().toString(), QStringLiteral("rui@example.pt"));

        _clickButton(methods, 1, SubRecordTable::Action::edit);
        QTRY_COMPARE(runs->setups.size(), 1);
        QCOMPARE(runs->setups.first().title, QStringLiteral("Forma de contacto"));
        QCOMPARE(runs->setups.first().initialValues.value(u"Numero"), QStringLiteral("rui@example.pt"));
        _tapText(methods, 0);
        QTRY_COMPARE(runs->setups.size(), 2);
        QCOMPARE(runs->setups.last().initialValues.value(u"Numero"), QStringLiteral("210000001"));
    }

    void mapTab()
    {
        _backend->setReply("Lookup.Country", rowsReply({Row{{"Pais", "PT"}, {"Descricao", "Portugal"}}}));
        auto view = _editorWindow(_entity);
        QTRY_VERIFY(!view->controller()->lookupsLoading());
        QTest::mouseClick(view->tabButton(9), Qt::LeftButton);
        QVERIFY(view->map()->isVisible());
        QCOMPARE(view->mapAddress()->text(), QStringLiteral("Rua Augusta 120, Lisboa, 1100-048 Lisboa, Portugal"));
        QCOMPARE(view->map()->address(), view->mapAddress()->text());
        // The map's corners are rounded.
        QVERIFY(view->map()->mask().contains(view->map()->rect().center()));
        QVERIFY(!view->map()->mask().contains(QPoint(0, 0)));
        if (qEnvironmentVariableIsSet("ENTITY_EDITOR_SHOTS")) {
            QTest::mouseClick(view->tabButton(0), Qt::LeftButton);
            view->grab().save(qEnvironmentVariable("ENTITY_EDITOR_SHOTS") + "/entity-editor.png");
        }
    }
};

QTEST_MAIN(TestEntityEditorView)
#include "tst_entity_editor_view.moc"
