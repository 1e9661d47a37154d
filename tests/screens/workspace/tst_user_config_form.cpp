// The user settings form: who may change what, what a save sends, the
// colour line.
#include "screens/workspace/tablet_admin_controller.h"
#include "screens/workspace/user_config_form.h"
#include "services/client/brevant_service.h"
#include "support/brevant_config.h"
#include "texts/pos_locale_controller.h"
#include "widgets/bv_value_list.h"
#include "widgets/kanban_color_palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Builds the user settings form from a settings row, works it through its widgets and methods, and
// checks both what the widgets show and the row that a save sends out. _form makes and shows a
// form for a test, and _saved clicks the save button and catches the emitted row. The forms share
// one controller, made before the first test and released after the last, while each form lives
// and dies inside its own test. The rules at stake are which fields are locked, which keys a save
// carries and when a colour counts as changed.
Q_DECLARE_METATYPE(Row)

namespace {

// Codigo_Lingua is the value a save sends, while Lingua and Codigo make up the text shown, as in
// "English (en)".
const RowList _languages{Row{{"Codigo_Lingua", "PT"}, {"Lingua", "Português"}, {"Codigo", "pt"}},
                         Row{{"Codigo_Lingua", "EN"}, {"Lingua", "English"}, {"Codigo", "en"}}};

} // namespace

class TestUserConfigForm : public QObject {
    Q_OBJECT

    std::unique_ptr<TabletAdminController> _controller;

    // The caller owns the form, but the form gets a bare pointer to the shared controller, so it
    // must be gone before cleanupTestCase resets that controller.
    std::unique_ptr<UserConfigForm> _form(const Row &settings)
    {
        auto form = std::make_unique<UserConfigForm>(settings, _languages, _controller.get());
        form->show();
        return form;
    }

    // Returns an empty row unless the click emits saveRequested exactly once. A check that a key
    // is absent would pass on such a row, so pair it with one that expects a value.
    static Row _saved(UserConfigForm &form)
    {
        // The spy has to exist before the click, since it records only what is emitted after it is
        // made.
        QSignalSpy saves(&form, &UserConfigForm::saveRequested);
        form.findChild<QPushButton *>("user-save")->click();
        if (saves.size() != 1)
            return {};
        return saves.first().first().value<Row>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fixes the language, so that expected texts don't depend on the machine running the
        // tests.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        _controller = std::make_unique<TabletAdminController>(
            BrevantService::create(), BrevantSession{QStringLiteral("s"), QStringLiteral("1"), {}, {}}, false);
    }

    void cleanupTestCase() { _controller.reset(); }

    void theAdministratorAlwaysHasLevelZero()
    {
        // Compared trimmed and in lower case, whatever PodeAdministrar says.
        const QString administrator = QStringLiteral("  ") + BrevantConfig::administratorAddress().toUpper();
        // The stored level 3 and the right to administer are both there to be overruled: the
        // address alone must bring the level to 0.
        auto form = _form(Row{{"Utilizador", administrator},
                              {"Nivel", "3"},
                              {"PodeAdministrar", "1"},
                              {"Codigo_Lingua", "PT"},
                              {"Stamp", "s"}});
        auto *level = form->findChild<BvValueList *>("user-level");
        QCOMPARE(level->value().toString(), QStringLiteral("0"));
        QVERIFY(!level->isEnabled());
        QCOMPARE(level->entries().first().value.toString(), QStringLiteral("0"));
        QVERIFY(form->findChild<QLabel *>("user-level-help"));
        QVERIFY(form->findChild<BvValueList *>("user-language")->isEnabled());
        // Goes past the disabled list and sets the level by code. The save must still send 0, so
        // the rule can't rest on the widget being disabled.
        form->chooseLevel(QStringLiteral("4"));
        QCOMPARE(_saved(*form).value(u"Nivel"), QStringLiteral("0"));
    }

    // Without the right to administer, the level and language are locked but still shown and sent
    // back as stored; the e-mail, image and colour stay open to change.
    void aUserWhoCannotAdministerKeepsLevelAndLanguage()
    {
        auto form = _form(Row{{"Utilizador", "ana@loja.pt"},
                              {"Nivel", "3"},
                              {"PodeAdministrar", "true"}, // only "1" counts
                              {"Codigo_Lingua", "EN"},
                              {"Color", "#112233"},
                              {"Imagem", "https://img/a.png"},
                              {"E_Mail", "ana@casa.pt"}});
        QVERIFY(!form->findChild<BvValueList *>("user-level")->isEnabled());
        QVERIFY(!form->findChild<BvValueList *>("user-language")->isEnabled());
        QCOMPARE(form->findChild<BvValueList *>("user-level")->value().toString(), QStringLiteral("3"));
        QVERIFY(form->findChild<QLineEdit *>("user-image-address")->isEnabled());
        QVERIFY(form->findChild<QLineEdit *>("user-email")->isEnabled());
        form->findChild<QLineEdit *>("user-email")->setText(QStringLiteral("ana@novo.pt"));
        form->setColour(QStringLiteral("#445566"));
        const Row saved = _saved(*form);
        // Comparing the entries as a list fixes the order and the exact set of keys: Utilizador
        // and PodeAdministrar are not sent back.
        const QList<Row::Entry> expected{{"Nivel", "3"},
                                         {"Codigo_Lingua", "EN"},
                                         {"Color", "#445566"},
                                         {"Imagem", "https://img/a.png"},
                                         {"E_Mail", "ana@novo.pt"}};
        QCOMPARE(saved.entries(), expected);
    }

    void anAdministratorChoosesLevelAndLanguage()
    {
        // The row has no Codigo_Lingua, so the "EN" in the save can come only from chooseLanguage.
        auto form = _form(Row{{"Utilizador", "rui"}, {"Nivel", "2"}, {"PodeAdministrar", "1"}});
        QVERIFY(form->findChild<BvValueList *>("user-level")->isEnabled());
        form->chooseLevel(QStringLiteral("5"));
        form->chooseLanguage(QStringLiteral("EN"));
        const Row saved = _saved(*form);
        QCOMPARE(saved.value(u"Nivel"), QStringLiteral("5"));
        QCOMPARE(saved.value(u"Codigo_Lingua"), QStringLiteral("EN"));
        QCOMPARE(form->findChild<BvValueList *>("user-language")->displayedText(), QStringLiteral("English (en)"));
    }

    void aRowWithoutImageLeavesItOut()
    {
        auto form = _form(Row{{"Utilizador", "rui"}, {"Nivel", "0"}, {"PodeAdministrar", "1"}});
        // What counts is whether the row has the Imagem key, not its text: here the key is missing
        // and the field is off, while in busyDisablesTheForm it is empty and the field comes on.
        QVERIFY(!form->findChild<QLineEdit *>("user-image-address")->isEnabled());
        // A stored 0 of a user who is not the administrator: nothing chosen,
        // sent back unchanged.
        QVERIFY(form->findChild<BvValueList *>("user-level")->displayedText().isEmpty());
        const Row saved = _saved(*form);
        QVERIFY(!saved.contains(u"Imagem"));
        QCOMPARE(saved.value(u"Nivel"), QStringLiteral("0"));
        // No colour: the default green.
        QCOMPARE(saved.value(u"Color"), QStringLiteral("#228B62"));
    }

    void busyDisablesTheForm()
    {
        // The right to administer and the Imagem key are given so that, when not busy, the level
        // and image fields are open; otherwise they would be disabled for another reason and prove
        // nothing about busy.
        auto form = _form(Row{{"Utilizador", "rui"}, {"PodeAdministrar", "1"}, {"Imagem", ""}});
        form->setBusy(true);
        QVERIFY(!form->findChild<QPushButton *>("user-save")->isEnabled());
        QVERIFY(!form->findChild<QToolButton *>("user-color-palette")->isEnabled());
        QVERIFY(!form->findChild<QLineEdit *>("user-email")->isEnabled());
        QVERIFY(!form->findChild<BvValueList *>("user-level")->isEnabled());
        form->setBusy(false);
        QVERIFY(form->findChild<QLineEdit *>("user-image-address")->isEnabled());
    }

    void thePaletteKeepsTheColourWhenOnlyTheCaseDiffers()
    {
        auto form = _form(Row{{"Utilizador", "rui"}, {"Color", "#aabbcc"}});
        form->findChild<QToolButton *>("user-color-palette")->click();
        // QPointer turns null when the palette is destroyed, which is how the test sees that it
        // has closed.
        QPointer<KanbanColorPalette> palette = form->findChild<KanbanColorPalette *>();
        QVERIFY(palette);
        QCOMPARE(palette->field()->text(), QStringLiteral("#aabbcc"));
        palette->save(); // comes back as #AABBCC
        // Waits until the first palette is gone, or the second findChild could return the old one.
        QTRY_VERIFY(!palette);
        QCOMPARE(form->colour(), QStringLiteral("#aabbcc"));

        form->findChild<QToolButton *>("user-color-palette")->click();
        palette = form->findChild<KanbanColorPalette *>();
        QVERIFY(palette);
        // A real change this time, made of digits alone, so upper case leaves it as it is and the
        // text can be compared exactly.
        palette->field()->setText(QStringLiteral("#010203"));
        palette->save();
        QTRY_VERIFY(!palette);
        QCOMPARE(form->colour(), QStringLiteral("#010203"));
        QCOMPARE(form->findChild<QLabel *>("user-color-text")->text(), QStringLiteral("#010203"));
    }
};

// The form is made of widgets, so this test needs the full application object and not the guiless
// main.
QTEST_MAIN(TestUserConfigForm)
#include "tst_user_config_form.moc"
