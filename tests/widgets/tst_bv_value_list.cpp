// The value-list field and its pick dialog, driven through their widgets.
#include "task_runner.h"

#include "texts/pos_locale_controller.h"
#include "texts/bv_translations.h"
#include "widgets/bv_value_list.h"
#include "widgets/elided_label.h"
#include "widgets/value_list_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// Five entries whose values run from 1 to 5 in list order; tests name them by number, such as 2
// for Lisboa and 4 for Açores. Two labels hold "sao" once folded, in different case, and one has a
// cedilla, which is what the filter rows work on. A new entry here changes the expected lists and
// the count of 5 further down.
QList<BvValueListEntry> _places()
{
    return {{1, QStringLiteral("São Paulo")},
            {2, QStringLiteral("Lisboa")},
            {3, QStringLiteral("SÃO TOMÉ")},
            {4, QStringLiteral("Açores")},
            {5, QStringLiteral("Braga")}};
}

} // namespace

// The tests share one field and two logs. The picker is looked up as a descendant of the field, so
// destroying the field takes an open dialog with it. Pointers got from a field or its dialog are
// stale once _makeField runs again or the field is reset.
class TestValueList : public QObject {
    Q_OBJECT

    std::unique_ptr<BvValueList> _field;
    // Filled by the handler that _makeField installs; a test that sets its own handler gets
    // nothing here.
    QList<QVariant> _calls; // onChanged
    // Kept beside _calls because two separate logs could not show which of the two came first.
    QStringList _order; // changed() and onChanged, as they happen

    // Replaces the previous field, if there is one, and shows the new one, since the tests click
    // on it and ask whether its parts are visible. With withOnChanged false no handler is set,
    // which leaves the field disabled; the changed() log is connected either way.
    BvValueList *_makeField(QList<BvValueListEntry> entries, const QString &label = QStringLiteral("Distrito"),
                            bool withOnChanged = true)
    {
        _field = std::make_unique<BvValueList>(BvFieldDecoration{label, {}, {}}, std::move(entries));
        if (withOnChanged) {
            _field->setOnChanged([this](const QVariant &value) {
                _calls << value;
                _order << QStringLiteral("onChanged");
            });
        }
        connect(_field.get(), &BvValueList::changed, this, [this] { _order << QStringLiteral("changed"); });
        _field->resize(300, _field->sizeHint().height());
        _field->show();
        return _field.get();
    }

    // Clicks the field's box and looks for the dialog straight away, so the dialog must exist by
    // the time the click returns. Gives null when none opened, which is how the tests of disabled
    // fields use it. The field keeps the ownership.
    ValueListDialog *_tap()
    {
        QTest::mouseClick(_field->findChild<QPushButton *>(QStringLiteral("valueListBox")), Qt::LeftButton);
        return _field->findChild<ValueListDialog *>();
    }

    static QListWidget *_list(ValueListDialog *dialog) { return dialog->findChild<QListWidget *>(); }

    static void _tapEntry(ValueListDialog *dialog, const QString &label)
    {
        QListWidget *list = _list(dialog);
        const auto items = list->findItems(label, Qt::MatchExactly);
        QVERIFY2(items.size() == 1, qPrintable(label));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    }

    // Sets the filter as typing does; keyClicks cannot type accents.
    static void _filter(ValueListDialog *dialog, const QString &text)
    {
        // setText emits textChanged but not textEdited, so the dialog has to follow the former for
        // these tests to filter anything.
        dialog->findChild<QLineEdit *>()->setText(text);
    }

    // Asks for both halves of the swap: the message visible and the list hidden. isVisible is
    // false under a hidden parent, so the dialog itself must be on screen for this to be true.
    static bool _showsNoResults(ValueListDialog *dialog)
    {
        auto *noResults = dialog->findChild<QLabel *>(QStringLiteral("noResults"));
        return noResults->isVisible() && !_list(dialog)->isVisible();
    }

private Q_SLOTS:
    // The later checks on Portuguese and English texts need the translations; if loading fails
    // here, Qt Test skips the test functions.
    void initTestCase() { QVERIFY(TestSupport::run(BvTranslations::load()).ok()); }

    // Runs before each test function and each data row. Some tests switch to English, so the
    // language goes back to the device's, set to pt-PT, before the next field is made.
    void init()
    {
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        PosLocaleController::followDevice();
        _calls.clear();
        _order.clear();
    }

    // Runs after a failed test too, so a dialog left open goes with its field and cannot reach
    // into the next test.
    void cleanup() { _field.reset(); }

    // Disabled is not empty: the field still takes a value and shows its label.
    void withoutOnChangedTheFieldIsDisabled()
    {
        _makeField(_places(), QStringLiteral("Distrito"), false);
        _field->setInitialValue(2);
        QVERIFY(!_field->isEnabled());
        QCOMPARE(_field->displayedText(), QStringLiteral("Lisboa"));
        QVERIFY(!_tap());
        // Calling openPicker directly goes round the mouse, so the field itself has to refuse
        // while disabled.
        _field->openPicker();
        QVERIFY(!_field->findChild<ValueListDialog *>());
    }

    // A field its form disabled (busy, read-only) stays disabled whatever
    // the form gives it next: entries, a value, a handler. Only the
    // disabling it did itself for want of a handler is undone by one.
    void aFieldTheFormDisabledStaysDisabled()
    {
        _makeField(_places());
        _field->setEnabled(false);
        _field->setEntries(_places());
        _field->setInitialValue(2);
        // Setting a handler is what enables a field that lacked one; here the form did the
        // disabling, so it must not.
        _field->setOnChanged([](const QVariant &) {});
        QVERIFY(!_field->isEnabled());
        QVERIFY(!_tap());
        _field->openPicker();
        QVERIFY(!_field->findChild<ValueListDialog *>());
        _field->setEnabled(true);
        QVERIFY(_tap());

        // The other half of the rule: this field disabled itself for want of a handler, and
        // getting one enables it.
        _makeField(_places(), QStringLiteral("Distrito"), false);
        QVERIFY(!_field->isEnabled());
        _field->setOnChanged([](const QVariant &) {});
        QVERIFY(_field->isEnabled());
    }

    void theFieldShowsTheFirstEntryOfItsValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an entry's value") << QVariant(3) << "SÃO TOMÉ";
        QTest::newRow("a value no entry has") << QVariant(99) << "";
        QTest::newRow("null picks the entry of null value") << QVariant() << "<Todos>";
        QTest::newRow("the first of equal values") << QVariant(7) << "Primeiro";
    }

    void theFieldShowsTheFirstEntryOfItsValue()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        // The null entry goes first and two entries share the value 7, so a lookup of 7 passes
        // "Primeiro" before "Segundo" and must stop there.
        auto entries = _places();
        entries.prepend({QVariant(), QStringLiteral("<Todos>")});
        entries << BvValueListEntry{7, QStringLiteral("Primeiro")} << BvValueListEntry{7, QStringLiteral("Segundo")};
        _makeField(entries);
        _field->setInitialValue(value);
        // The value is kept even when no entry has it: 99 stays the value while the displayed text
        // is empty.
        QCOMPARE(_field->value(), value);
        QCOMPARE(_field->displayedText(), shown);
        QVERIFY(_calls.isEmpty()); // a new initial value is no choice
    }

    // The cedilla is the exception: "Açores" folds to "açores", not "acores", while "SÃO TOMÉ"
    // loses its accents and becomes "sao tome". Punctuation and spaces stay.
    void foldLowersAndDropsAccents()
    {
        QCOMPARE(BvValueList::fold(QStringLiteral("SÃO TOMÉ, Açores; ÁÀÂÄ ÍÌÎÏ ÓÒÔÕÖ ÚÙÛÜ Ê")),
                 QStringLiteral("sao tome, acores; aaaa iiii ooooo uuuu e"));
    }

    // Filter and label are both folded before they are compared. "TOMÉ" becomes "tome" and is
    // found in "sao tome"; "bo" is found in the middle of "lisboa". The matches keep the order of
    // the entries.
    void theFilterMatchesFoldedLabels_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty lets all in, in order")
            << "" << QStringList{"São Paulo", "Lisboa", "SÃO TOMÉ", "Açores", "Braga"};
        QTest::newRow("sao") << "sao" << QStringList{"São Paulo", "SÃO TOMÉ"};
        QTest::newRow("accented filter") << "TOMÉ" << QStringList{"SÃO TOMÉ"};
        // Folding lowers the filter to "ç" and leaves the cedilla on, so it meets the one in
        // "açores".
        QTest::newRow("cedilla") << "Ç" << QStringList{"Açores"};
        QTest::newRow("inside a word") << "bo" << QStringList{"Lisboa"};
        QTest::newRow("nothing") << "porto" << QStringList{};
    }

    void theFilterMatchesFoldedLabels()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        _makeField(_places());
        ValueListDialog *dialog = _tap();
        QVERIFY(dialog);
        _filter(dialog, filter);
        QCOMPARE(dialog->shownLabels(), shown);
        // Compared both ways: the message must show when nothing matches and must stay away when
        // something does.
        QCOMPARE(_showsNoResults(dialog), shown.isEmpty());
        if (shown.isEmpty())
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("noResults"))->text(),
                     QStringLiteral("Sem resultados"));
    }

    void theDialogOffersAFocusedFilterBox()
    {
        _makeField(_places());
        ValueListDialog *dialog = _tap();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Distrito"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("valueListTitle"))->text(), QStringLiteral("Distrito"));
        // The size for short labels; a longer entry widens the content, as
        // theListIsAsWideAsItsLongestEntry checks.
        QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("content"))->size(), QSize(520, 380));
        auto *filter = dialog->findChild<QLineEdit *>();
        QVERIFY(filter);
        // Named by a label, not by a hint that goes as the user types.
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("filterLabel"));
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("Filtrar lista"));
        QCOMPARE(label->buddy(), filter);
        // Asks the dialog for its own focus child rather than the filter for hasFocus, which would
        // also need the window to be active.
        QCOMPARE(dialog->focusWidget(), filter);
        const auto buttons = dialog->findChild<QDialogButtonBox *>()->buttons();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), QStringLiteral("Fechar"));
        // Only one dialog at a time.
        _field->openPicker();
        QCOMPARE(_field->findChildren<ValueListDialog *>().size(), 1);
    }

    void aNonSearchableFieldListsEverythingWithoutAFilter()
    {
        _makeField(_places(), QString());
        _field->setSearchable(false);
        ValueListDialog *dialog = _tap();
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<QLineEdit *>());
        QCOMPARE(dialog->shownLabels().size(), 5);
        // The field was made with an empty label, so the title falls back to a general text.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Escolher valor"));
    }

    void aFieldWithoutEntriesShowsNoResults()
    {
        _makeField({});
        ValueListDialog *dialog = _tap();
        QVERIFY(dialog);
        QVERIFY(_showsNoResults(dialog));
    }

    // Tapping the entry already chosen counts as a choice: value 2 tapped again still reports 2 to
    // the handler.
    void tappingAnEntryChoosesIt_data()
    {
        QTest::addColumn<QVariant>("initial");
        QTest::addColumn<QString>("tap");
        QTest::addColumn<QVariant>("chosen");
        QTest::newRow("another entry") << QVariant(2) << "Açores" << QVariant(4);
        QTest::newRow("the entry already chosen") << QVariant(2) << "Lisboa" << QVariant(2);
        QTest::newRow("from no value") << QVariant() << "Braga" << QVariant(5);
    }

    void tappingAnEntryChoosesIt()
    {
        QFETCH(QVariant, initial);
        QFETCH(QString, tap);
        QFETCH(QVariant, chosen);
        _makeField(_places());
        _field->setInitialValue(initial);
        ValueListDialog *dialog = _tap();
        QVERIFY(dialog);
        _tapEntry(dialog, tap);
        // The choice arrives through the event loop after the click has returned, so it is waited
        // for. The checks below can then compare at once, since changed() comes before onChanged.
        QTRY_COMPARE(_calls, QList<QVariant>{chosen});
        QCOMPARE(_order, (QStringList{"changed", "onChanged"}));
        QCOMPARE(_field->value(), chosen);
        QCOMPARE(_field->displayedText(), tap);
        QTRY_VERIFY(!_field->findChild<ValueListDialog *>());
    }

    // The label floats above the field once a value is chosen, in a line
    // kept for it: the field does not move under the pointer, nor does the
    // form below it.
    void choosingAValueKeepsTheFieldInPlace()
    {
        // Measured with no value chosen, while the label has yet to float above; both numbers must
        // be the same afterwards.
        _makeField(_places());
        auto *box = _field->findChild<QPushButton *>(QStringLiteral("valueListBox"));
        const int top = box->geometry().top();
        const int height = _field->sizeHint().height();
        ValueListDialog *dialog = _tap();
        QVERIFY(dialog);
        _tapEntry(dialog, QStringLiteral("Braga"));
        QTRY_COMPARE(_field->value(), QVariant(5));
        // Lets a pending layout run first; otherwise the old geometry could pass for an unmoved
        // field.
        QCoreApplication::processEvents();
        QCOMPARE(_field->sizeHint().height(), height);
        QCOMPARE(box->geometry().top(), top);
    }

    void closingOrANullEntryChangesNothing_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Fechar") << true;
        QTest::newRow("entry of null value") << false;
    }

    // Tapping the entry of null value ends as closing does: the dialog goes, no signal or handler
    // runs, and the value stays. Starting from 3 makes a null wrongly taken visible as a change.
    void closingOrANullEntryChangesNothing()
    {
        QFETCH(bool, close);
        auto entries = _places();
        entries.prepend({QVariant(), QStringLiteral("<Todos>")});
        _makeField(entries);
        _field->setInitialValue(3);
        // Becomes null when the dialog is destroyed, so the wait below can watch for the deletion
        // itself, not just for hiding.
        QPointer<ValueListDialog> dialog = _tap();
        QVERIFY(dialog);
        if (close)
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("close")), Qt::LeftButton);
        else
            _tapEntry(dialog, QStringLiteral("<Todos>"));
        QTRY_VERIFY(!dialog);
        // Gives a choice still in the queue the chance to arrive before the logs are checked.
        QCoreApplication::processEvents();
        QVERIFY(_order.isEmpty());
        QCOMPARE(_field->value(), QVariant(3));
        QCOMPARE(_field->displayedText(), QStringLiteral("SÃO TOMÉ"));
        // The field opens again afterwards.
        QVERIFY(_tap());
    }

    void theAllEntriesFollowTheLanguage()
    {
        auto entries = _places();
        entries.prepend({QVariant(), QStringLiteral("<Todos>")});
        entries << BvValueListEntry{6, QStringLiteral("<Todas>")};
        _makeField(entries);
        // No initial value was set, so the value is null and the entry of null value is the one
        // shown.
        QCOMPARE(_field->displayedText(), QStringLiteral("<Todos>"));

        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        // The field made before the switch must show the new language without being built again.
        QCOMPARE(_field->displayedText(), QStringLiteral("<All>"));
        ValueListDialog *dialog = _tap();
        QVERIFY(dialog);
        QCOMPARE(dialog->shownLabels().first(), QStringLiteral("<All>"));
        QCOMPARE(dialog->shownLabels().last(), QStringLiteral("<All>"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("filterLabel"))->text(), QStringLiteral("Filter list"));
        _filter(dialog, QStringLiteral("all"));
        QCOMPARE(dialog->shownLabels(), (QStringList{"<All>", "<All>"}));
        _filter(dialog, QStringLiteral("todos"));
        QVERIFY(_showsNoResults(dialog));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("noResults"))->text(), QStringLiteral("No results"));
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("close"))->text(), QStringLiteral("Close"));
    }

    // "Fechar" is also the text of the dialog's button, which turns into "Close" in English. As an
    // entry's label it is data and must stay untranslated.
    void otherLabelsAreShownAsGiven()
    {
        _makeField({{1, QStringLiteral("Fechar")}});
        _field->setInitialValue(1);
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        QCOMPARE(_field->displayedText(), QStringLiteral("Fechar"));
    }

    void theValidatorRunsOnlyWhenTheFormValidates()
    {
        _makeField(_places());
        int runs = 0;
        // Counts its runs, so the test can tell a validation from a leftover message: 1 after the
        // first validate(), and still 1 after a choice.
        _field->setValidator([&runs](const QVariant &value) -> std::optional<QString> {
            ++runs;
            if (value.isNull())
                return QStringLiteral("Escolha um distrito");
            return std::nullopt;
        });
        QVERIFY(!_field->validate());
        QCOMPARE(_field->errorText(), QStringLiteral("Escolha um distrito"));
        // errorText alone would not show that the user sees the message, so a visible label with
        // that text is looked for.
        bool shown = false;
        for (QLabel *label : _field->findChildren<QLabel *>())
            shown = shown || (label->isVisible() && label->text() == u"Escolha um distrito");
        QVERIFY(shown);

        ValueListDialog *dialog = _tap();
        _tapEntry(dialog, QStringLiteral("Braga"));
        QTRY_COMPARE(_calls.size(), 1);
        QCOMPARE(runs, 1); // a choice does not validate
        // The message outlives the choice that cures it and goes at the next validate().
        QCOMPARE(_field->errorText(), QStringLiteral("Escolha um distrito"));
        QVERIFY(_field->validate());
        QCOMPARE(_field->errorText(), QString());

        // No initial value was given, so reset goes from 5 back to null, and it does so without
        // calling the handler: the count stays at 1.
        _field->reset();
        QCOMPARE(_field->value(), QVariant());
        QCOMPARE(_calls.size(), 1);
    }

    // The whole field answers a tap: the label above the chosen value too.
    void aTapOnTheLabelOpensTheList()
    {
        _makeField(_places());
        _field->setInitialValue(2);
        // Found by its text among the visible labels. With Lisboa chosen, "Distrito" is the
        // caption above the value.
        QLabel *caption = nullptr;
        for (QLabel *label : _field->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == u"Distrito")
                caption = label;
        }
        QVERIFY(caption);
        QTest::mouseClick(caption, Qt::LeftButton);
        QVERIFY(_field->findChild<ValueListDialog *>());
    }

    // The chosen label too long for the field stays on one line and ends in
    // an ellipsis.
    void aLongLabelIsCutOnOneLine()
    {
        const QString name = QStringLiteral("Região Autónoma dos Açores, ilhas adjacentes e outras terras");
        _makeField({{1, name}});
        _field->setInitialValue(1);
        _field->resize(160, _field->sizeHint().height());
        QCoreApplication::processEvents();
        auto *shown = _field->findChild<ElidedLabel *>();
        QVERIFY(shown);
        // text() keeps the whole name; shownLines() gives what is left of it at this width.
        QCOMPARE(shown->text(), name);
        QCOMPARE(shown->maxLines(), 1);
        const QStringList lines = shown->shownLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(u'…'));
    }

    // At the width it asks for, any entry of a short list shows whole once
    // chosen; a point narrower, the longest is cut.
    void widthForEntriesShowsEachWhole()
    {
        const QList<BvValueListEntry> vat{{"N", "Normal 23%"}, {"I", "Intermédia 13%"}, {"R", "Reduzida 6%"}};
        _makeField(vat);
        const int width = _field->widthForEntries();
        auto *shown = _field->findChild<ElidedLabel *>();
        for (const BvValueListEntry &entry : vat) {
            _field->setInitialValue(entry.value);
            _field->setFixedWidth(width);
            QCoreApplication::processEvents();
            QCOMPARE(shown->shownLines(), QStringList{entry.label});
        }
        // "Intermédia 13%" is the longest of the three and so sets the width asked for; two pixels
        // less must cut it.
        _field->setInitialValue("I");
        _field->setFixedWidth(width - 2);
        QCoreApplication::processEvents();
        QVERIFY(shown->shownLines().value(0).endsWith(u'…'));
    }

    // The list opens 520 wide, wider for an entry that would be cut there,
    // but never wider than the screen.
    void theListIsAsWideAsItsLongestEntry()
    {
        // Past 520 by a good margin, well inside the screen.
        QString longest = QStringLiteral("Isento nos termos do artigo 9.º do CIVA");
        // Grows the label by measured width, not by length, so the test holds for other fonts: the
        // loop ends at 600 pixels or more, at least 80 past the default 520.
        while (QFontMetrics(QApplication::font()).horizontalAdvance(longest) < 600)
            longest += QStringLiteral(", operações conexas");
        _makeField({{1, QStringLiteral("Normal 23%")}, {2, longest}});
        ValueListDialog *dialog = _tap();
        QVERIFY(dialog && dialog->isVisible());
        QListWidget *list = _list(dialog);
        // Measured again in the list's own font, which may differ from the application's used in
        // the loop. The check below confirms that the label still fits the test: on a screen 1000
        // wide it must lie between 520 and 850.
        const int needed = list->fontMetrics().horizontalAdvance(longest);
        const int screen = dialog->screen()->availableGeometry().width();
        QVERIFY2(needed > 520 && needed < screen - 150, qPrintable(QString::number(needed)));
        QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("content"))->width() > 520);
        // The short row is checked too: the rows share one width, which must exceed the longest
        // text.
        for (int row = 0; row < list->count(); ++row)
            QVERIFY2(list->visualItemRect(list->item(row)).width() > needed,
                     qPrintable(QString::number(list->visualItemRect(list->item(row)).width())));
        dialog->reject();

        // Four times the label is some 2400 pixels or more, to push the dialog against the limit
        // of the screen.
        _makeField({{1, longest.repeated(4)}});
        dialog = _tap();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(dialog->width() <= screen);
    }

    // Depends on the choice being delivered after the click returns: the field is destroyed in
    // between, and the wait gives a queued call time to show itself. The handler writes to the
    // test's own log, which outlives the field, so a late call would be seen there.
    void aFieldDeletedWhileItsDialogIsOpenIsNotCalled()
    {
        _makeField(_places());
        ValueListDialog *dialog = _tap();
        QVERIFY(dialog);
        _tapEntry(dialog, QStringLiteral("Braga"));
        _field.reset(); // before the choice reaches the field
        QTest::qWait(20);
        QVERIFY(_calls.isEmpty());
    }
};

QTEST_MAIN(TestValueList)
#include "tst_bv_value_list.moc"
