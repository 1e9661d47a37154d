// The read-only card of a workspace record: which fields it shows, in which
// order and size, under which labels, and its way back to the list.
#include "screens/workspace/read_only_bv_form.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using Field = ReadOnlyBvForm::Field;

// Tests the card at two levels: fields() as a plain table of records and expected Field lists, and
// then the built widget, whose parts are found by object name. The metatype declarations let Row
// and QList<Field> pass through QTest's data columns. Locale and translations are set through
// static calls and so outlive a test, which is why the widget test puts them back at its end.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<Field>)

class TestReadOnlyBvForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the captions don't depend on the language of the machine
    // the tests run on.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void fields_data()
    {
        QTest::addColumn<Row>("record");
        QTest::addColumn<QList<Field>>("fields");
        // Five entries give three fields: "Total" is dropped by its key although it has a value,
        // and "Observacoes" because two spaces count as blank. The others keep the record's order.
        QTest::newRow("record order, Total and blanks left out")
            << Row{{"Nome", "Padaria Central"},
                   {"Total", "12,50"},
                   {"Documento", "17"},
                   {"Observacoes", "  "},
                   {"Referencia", "R-9"}}
            << QList<Field>{{"Nome", "Nome", "Padaria Central", 220, 1},
                            {"Documento", "Documento", "17", 220, 1},
                            {"Referencia", "Referencia", "R-9", 220, 1}};
        // Blanks decide whether a field is left out but are not cut from its value: the two
        // leading spaces of the notes stay. Data_Entrega keeps the 220 width among the 680 ones,
        // and its underscore becomes a space in the caption.
        QTest::newRow("wide fields, notes four lines, value untrimmed")
            << Row{{"Morada", "Rua Direita 3"},
                   {"Observacoes", "  Entregar de manhã"},
                   {"Endereco", "Lisboa"},
                   {"Data_Entrega", "2026-05-02"}}
            << QList<Field>{{"Morada", "Morada", "Rua Direita 3", 680, 1},
                            {"Observacoes", "Observações", "  Entregar de manhã", 680, 4},
                            {"Endereco", "Endereço", "Lisboa", 680, 1},
                            {"Data_Entrega", "Data Entrega", "2026-05-02", 220, 1}};
        QTest::newRow("Total only") << Row{{"Total", "3"}} << QList<Field>{};
    }

    void fields()
    {
        QFETCH(Row, record);
        QFETCH(QList<Field>, fields);
        QCOMPARE(ReadOnlyBvForm::fields(record), fields);
    }

    void showsTheFieldsAndGoesBack()
    {
        BvTranslations::loadFromJson(R"({"pt": {"Entregas": "Entregas", "Referencia": "Referencia"},
                                         "en": {"Entregas": "Deliveries", "Referencia": "Reference"}})",
                                     "[]");
        // Catalogue and language are both in place before the card is built, so its captions can
        // come out in English.
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        // Declared before the card, so the counter outlives the callback that refers to it.
        int backs = 0;
        ReadOnlyBvForm card("Entregas", Row{{"Referencia", "R-9"}, {"Observacoes", "  linha 1\nlinha 2"}},
                            [&backs] { ++backs; });
        card.show();
        QCOMPARE(card.findChild<QLabel *>("read-only-title")->text(), "Deliveries");
        // The name is built from the record's key, not from the caption, so the lookup doesn't
        // change with the language.
        auto *reference = card.findChild<QWidget *>("field-Referencia");
        QVERIFY(reference);
        QCOMPARE(reference->findChild<QLabel *>()->text(), "Reference");
        QCOMPARE(reference->findChild<QLineEdit *>()->text(), "R-9");
        QVERIFY(reference->findChild<QLineEdit *>()->isReadOnly());
        // The caption, not a placeholder, names the field.
        QCOMPARE(reference->findChild<QLineEdit *>()->accessibleName(), "Reference");
        // The notes need a multi-line widget: the line break and the leading spaces must both come
        // through.
        auto *notes = card.findChild<QWidget *>("field-Observacoes")->findChild<QPlainTextEdit *>();
        QCOMPARE(notes->toPlainText(), "  linha 1\nlinha 2");
        QVERIFY(notes->isReadOnly());
        card.findChild<QPushButton *>("read-only-back")->click();
        QCOMPARE(backs, 1);
        PosLocaleController::followDevice();
        BvTranslations::clear();
    }
};

QTEST_MAIN(TestReadOnlyBvForm)
#include "tst_read_only_bv_form.moc"
