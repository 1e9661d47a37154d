// The customer card's sub-record tabs on screen: a tab's rows in its table
// under its column titles, a tap opening the row's dialog on the tabs that
// have one and nothing on the others, and "Sem resultados." for a tab
// without rows; against the fake back end.
#include "pos_entity_form_test.h"

#include "screens/entities/entity_sub_records.h"
#include "screens/pos/customers/pos_entity_form_card.h"
#include "screens/pos/customers/pos_entity_form_tabs.h"
#include "screens/pos/customers/pos_entity_tab_dialog.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Shows the customer card with real widgets and checks what they display: table cells, labels,
// dialogs and positions. A test sets the fake back end's replies where it needs rows, builds a
// form controller from a customer record and puts a card over it; clicks then go to the card's own
// widgets, and whatever depends on a read is waited for. The tests share `_customer`, and the
// refused-save test adds its address fields to a copy.
const Row _customer{{"Entidade", "C7"}, {"Nome", "Ana Lda"}, {"Pais", "PT"}, {"Contribuinte", "501964843"}};

// Rows that fill a column of every tab.
const RowList _rows{Row{{"Contacto", "7"},
                        {"Nome", "Rui"},
                        {"Codigo_Morada", "1"},
                        {"Morada", "Rua A"},
                        {"Marca_Modelo", "Fiat : Uno"},
                        {"Referencia", "R1"},
                        {"Descricao", "Pão"},
                        {"Preco", "1,50"},
                        {"X", "38.7"},
                        {"Y", "-9.1"}},
                    Row{{"Contacto", "8"},
                        {"Nome", "Ana"},
                        {"Observacoes", "Loja"},
                        {"Codigo_Morada", "2"},
                        {"Morada", "Rua B"},
                        {"Marca_Modelo", "Opel : Corsa"},
                        {"Referencia", "R2"},
                        {"Descricao", "Bolo"},
                        {"Preco", "2,50"},
                        {"X", "41.1"},
                        {"Y", "-8.6"}}};

// Searches all the card's descendants and passes over hidden dialogs; null means that none is
// open. The first visible one is returned, so a test should have no more than one open at a time.
PosEntityTabDialog *_shownDialog(QWidget *card)
{
    for (auto *dialog : card->findChildren<PosEntityTabDialog *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

// Each test holds its card on the stack, so the card is gone before cleanup() runs `_stop()`. Keep
// that order: the card works on a controller got from the fixture.
class TestPosEntityFormCard : public PosEntityFormTest {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        _start();
        // Reads that a test sets no reply for come back without rows; tabWithoutRows() counts on
        // this for its contacts.
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
    }
    void cleanup() { _stop(); }

    void tabTables_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("opens");
        QTest::newRow("contacts") << 1 << "Entity.Contact.Query" << true;
        QTest::newRow("addresses") << 2 << "Entity.Address.Query" << true;
        QTest::newRow("brand and model") << 3 << "Ver_Marca_Modelo" << false;
        QTest::newRow("prices") << 8 << "Ver_Precos" << false;
        QTest::newRow("maps") << 9 << "Entity.Address.Query" << true;
    }

    void tabTables()
    {
        QFETCH(int, tab);
        QFETCH(QString, read);
        QFETCH(bool, opens);
        // Has to stand before the tab is chosen, since choosing it sends the read; the default
        // reply would give no rows.
        _backend->setReply(read, FakeBackend::ok(FakeBackend::rows(_rows)));
        PosEntityFormController *form = _form(_customer, false);
        PosEntityFormCard card(form);
        card.resize(1000, 700);
        card.show();
        card.tabButton(tab)->click();
        auto *table = card.findChild<QTableView *>(QStringLiteral("card-tab-table"));
        QVERIFY(table);
        QTRY_COMPARE(table->model()->rowCount(), 2);
        QVERIFY(table->isVisible());

        // Titles and cell texts are expected as the column definitions give them, not as literals:
        // what is checked is that the table follows them, in number, order and content.
        const QList<BvColumn> columns = EntitySubRecords::cardColumns(tab);
        QCOMPARE(table->model()->columnCount(), columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            QCOMPARE(table->model()->headerData(c, Qt::Horizontal).toString(),
                     FervText::tr(columns[c].title, BvTranslations::code()));
            for (int r = 0; r < _rows.size(); ++r)
                QCOMPARE(table->model()->index(r, c).data().toString(), columns[c].value(_rows[r]));
        }

        // Clicks the first cell of the second row, so that a dialog opened for the first row by
        // mistake is told apart below. The viewport takes the click because visualRect() answers
        // in its coordinates.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(1, 0)).center());
        if (!opens) {
            QVERIFY(!_shownDialog(&card));
            return;
        }
        QTRY_VERIFY(_shownDialog(&card));
        PosEntityTabDialog *dialog = _shownDialog(&card);
        // The dialog must hold the fields built from the tapped row, Contacto 8, and not from
        // Contacto 7.
        QCOMPARE(dialog->values(), form->tabs().tabDialogFields(tab, _rows[1]));
        dialog->reject();
    }

    void tabWithoutRows()
    {
        PosEntityFormController *form = _form(_customer, false);
        PosEntityFormCard card(form);
        card.show();
        card.tabButton(1)->click();
        // A tab not yet read and a tab read without rows are different states. Only a value with
        // no loading going on means that the read has ended, and that the hidden table is its
        // result.
        QTRY_VERIFY(form->tabs().tabRows(1).has_value() && !form->tabs().tabLoading());
        QVERIFY(!card.findChild<QTableView *>(QStringLiteral("card-tab-table"))->isVisible());
        bool said = false;
        // Any visible label with the text will do, so the check does not depend on where the card
        // puts it.
        for (const QLabel *label : card.findChildren<QLabel *>())
            said = said || (label->isVisible() && label->text() == PosEntityFormController::bvText("none"));
        QVERIFY(said);
    }

    // A refused save names the blank fields on top and under each; nothing
    // moves as the messages come, nor as they go with the first letter
    // typed.
    void refusedSaveMovesNothing()
    {
        Row record = _customer;
        record.insert("Morada1", "Rua A");
        // This field and the postal code are blank, while the address and the postal description
        // are filled, so the refusal names exactly two fields.
        record.insert("Localidade", "");
        record.insert("Codigo_Postal", "");
        record.insert("Descricao_Postal", "Lisboa");
        PosEntityFormController *form = _form(record, false);
        PosEntityFormCard card(form);
        card.resize(1366, 1400);
        card.show();
        // The positions are compared later, so they are first read once the window is on screen
        // and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QLineEdit *locality = card.textField("Localidade");
        QLineEdit *postal = card.textField("Codigo_Postal");
        QLineEdit *description = card.textField("Descricao_Postal");
        // Measures from the card's corner, so a field that moves along with its container is
        // noticed too; pos() would only give its place within the parent.
        const auto at = [&card](QWidget *widget) { return widget->mapTo(&card, QPoint(0, 0)); };
        const QPoint postalBefore = at(postal);
        const QPoint descriptionBefore = at(description);

        card.saveButton()->click();
        auto *refusal = card.findChild<QLabel *>(QStringLiteral("save-refusal"));
        QTRY_COMPARE(refusal->text(), QStringLiteral("Campos obrigatórios por preencher: Localidade, Código postal."));
        // Lets a layout change caused by the new messages take place before the positions are
        // compared.
        QApplication::processEvents();
        if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            card.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + "/pos-card-required.png");
        QCOMPARE(at(postal), postalBefore);
        QCOMPARE(at(description), descriptionBefore);
        locality->setFocus();
        // One character in each of the two blank fields takes both names off the list, so the
        // refusal becomes empty.
        QTest::keyClick(locality, Qt::Key_L);
        QTest::keyClick(postal, Qt::Key_1);
        QCOMPARE(refusal->text(), QString());
        QApplication::processEvents();
        QCOMPARE(at(postal), postalBefore);
        QCOMPARE(at(description), descriptionBefore);
        // Looked at last, so it covers both the refused save and the typing after it: filling the
        // fields does not send the save by itself.
        QVERIFY(_backend->requestsFor("Entity.Update").isEmpty());
    }
};

QTEST_MAIN(TestPosEntityFormCard)
#include "tst_pos_entity_form_card.moc"
