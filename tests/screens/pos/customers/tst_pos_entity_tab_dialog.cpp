// The sub-record dialog: a failed write keeps it open with a notice and
// everything typed; a delete goes out at once and closes it accepted; a
// write in flight shows a progress circle in place of "Salvar"; the texts
// follow the interface language.
#include "dialog_card.h"
#include "task_runner.h"

#include "screens/pos/customers/pos_entity_search_controller.h"
#include "screens/pos/customers/pos_entity_tab_dialog.h"
#include "support/guarded_operation.h"
#include "support/shared_task.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_value_list.h"
#include "widgets/bv_look.h"
#include "widgets/toast.h"

#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

using TestSupport::run;

namespace {

QCoro::Task<> _fail(QString text)
{
    throw PosEntityActionError(text);
    co_return;
}

// The write of a form that went meanwhile.
QCoro::Task<> _ownerGone()
{
    throw OwnerGone();
    co_return;
}

QCoro::Task<> _succeed()
{
    co_return;
}

// Holds a write until the test lets it through (emits the gate's finished()).
QCoro::Task<> _through(SharedTaskNotifier *gate)
{
    co_await qCoro(gate, &SharedTaskNotifier::finished);
}

QStringList _texts(const QWidget *dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts.append(label->text());
    for (const QPushButton *button : dialog->findChildren<QPushButton *>())
        texts.append(button->text());
    return texts;
}

} // namespace

class TestPosEntityTabDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedSaveKeepsTheDialog()
    {
        std::optional<Row> saved;
        int deletes = 0;
        PosEntityTabDialog dialog(
            "Contacto", Row{{"Entidade", "7"}, {"Nome", "Rui"}, {"Sistema", "0"}}, {}, true,
            [&saved](Row fields) {
                saved = fields;
                return _fail("Contacto em uso");
            },
            [&deletes] {
                ++deletes;
                return _succeed();
            });
        dialog.show();
        dialog.setValue("Nome", "Rui Silva");
        QVERIFY(run(dialog.save()).ok());
        QCOMPARE(saved->value(u"Nome"), "Rui Silva");
        QCOMPARE(saved->value(u"Entidade"), "7");
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.busy());
        QCOMPARE(Toast::currentText(&dialog), "Contacto em uso");

        // No question before a delete.
        dialog.deleteButton()->click();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(deletes, 1);
    }

    // A write that ended because the card's form went is no failure to
    // show: the dialog stays open, ready again, with no notice.
    void writeOfAFormGoneSaysNothing()
    {
        PosEntityTabDialog dialog(
            "Contacto", Row{{"Entidade", "7"}, {"Nome", "Rui"}}, {}, true, [](Row) { return _ownerGone(); },
            [] { return _ownerGone(); });
        dialog.show();
        QVERIFY(run(dialog.save()).ok());
        QVERIFY(run(dialog.remove()).ok());
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.busy());
        QVERIFY(dialog.saveButton()->isEnabled());
        QCOMPARE(Toast::currentText(&dialog), QString());
    }

    // While the write is awaited the buttons are disabled and a progress
    // circle stands where "Salvar" was; it goes when the write ends.
    void progressWhileSaving()
    {
        SharedTaskNotifier gate;
        PosEntityTabDialog dialog(
            "Contacto", Row{{"Entidade", "7"}, {"Nome", "Rui"}}, {}, true,
            [&gate](Row) { return _through(&gate); }, [] { return _succeed(); });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.saveButton()->isVisible());
        QVERIFY(!dialog.progress()->isVisible());
        dialog.saveButton()->click();
        QTRY_VERIFY(dialog.busy());
        QVERIFY(dialog.progress()->isVisible());
        QVERIFY(!dialog.saveButton()->isVisible());
        QVERIFY(!dialog.deleteButton()->isEnabled());
        Q_EMIT gate.finished();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.busy());
        QVERIFY(!dialog.progress()->isVisible());
    }

    // Heading, field labels and buttons are drawn again in the new
    // language when it changes while the dialog is open.
    void followsTheInterfaceLanguage()
    {
        QVERIFY(run(BvTranslations::load()).ok());
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        PosEntityTabDialog dialog(
            "Contacto", Row{{"Entidade", "7"}, {"Nome", "Rui"}}, {}, true, [](Row) { return _succeed(); },
            [] { return _succeed(); });
        const QStringList portuguese = _texts(&dialog);
        QVERIFY2(portuguese.contains(QStringLiteral("Fechar")), qPrintable(portuguese.join(u'|')));
        QVERIFY(portuguese.contains(PosText::current().ui(QStringLiteral("name"))));

        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("en-GB"));
        const QStringList english = _texts(&dialog);
        const QStringList expected{FervText::tr(QStringLiteral("Contacto")), FervText::tr(QStringLiteral("Eliminar")),
                                   FervText::tr(QStringLiteral("Fechar")), FervText::tr(QStringLiteral("Salvar")),
                                   PosText::current().ui(QStringLiteral("entity"))};
        PosLocaleController::setDeviceLanguageTagForTesting(std::nullopt);
        for (const QString &text : expected)
            QVERIFY2(english.contains(text), qPrintable(text + QStringLiteral(" not in ") + english.join(u'|')));
        QVERIFY(english.contains(QStringLiteral("Close")));
        QVERIFY(english.contains(QStringLiteral("Name")));
        QVERIFY(!english.contains(QStringLiteral("Fechar")));
    }

    // A card without the window's frame, its corners cut round, edged in the
    // accent colour and headed by its title.
    void aRoundedCardEdgedInTheAccent()
    {
        QWidget parent;
        PosEntityTabDialog dialog(
            "Contacto", Row{{"Entidade", "7"}, {"Nome", "Rui"}}, {}, true, [](Row) { return _succeed(); },
            [] { return _succeed(); }, &parent);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(TestSupport::isRoundedCard(&dialog));
        QVERIFY(TestSupport::titleHeadsContent(&dialog));
        const QImage drawn = dialog.grab().toImage();
        for (const QPoint edge : {QPoint(0, drawn.height() / 2), QPoint(drawn.width() / 2, 0),
                                  QPoint(drawn.width() - 1, drawn.height() / 2)})
            QCOMPARE(drawn.pixelColor(edge), BvLook::seed);
        QCOMPARE(drawn.pixelColor(drawn.width() - 8, drawn.height() / 2), BvLook::Colour::base);
    }

    // A filled field without a list stays a text field the user types
    // over; a field with a list offers it, its current code first.
    void onlyFieldsWithAListAreLists()
    {
        PosEntityTabDialog dialog(
            "Morada", Row{{"Entidade", "7"}, {"Morada", "Rua A"}, {"Pais", "pt"}}, {{"Pais", {{"PT", "Portugal"}}}},
            true, [](Row) { return _succeed(); }, [] { return _succeed(); });
        const QList<QLineEdit *> edits = dialog.findChildren<QLineEdit *>();
        const auto street =
            std::find_if(edits.cbegin(), edits.cend(), [](const QLineEdit *edit) { return edit->text() == u"Rua A"; });
        QVERIFY(street != edits.cend());
        QVERIFY(!(*street)->isReadOnly());
        (*street)->setText(QStringLiteral("Rua B"));
        Q_EMIT (*street)->textEdited((*street)->text());
        QCOMPARE(dialog.values().value(u"Morada"), "Rua B");
        const QList<BvValueList *> lists = dialog.findChildren<BvValueList *>();
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.first()->entries().size(), 2);
        QCOMPARE(lists.first()->displayedText(), "pt");
    }

    void listsCountCase()
    {
        const QList<LookupEntry> countries{{"PT", "Portugal"}};
        QCOMPARE(PosEntityTabDialog::withCurrent(countries, "pt"), (QList<LookupEntry>{{"pt", "pt"}, {"PT", "Portugal"}}));
        QCOMPARE(PosEntityTabDialog::withCurrent(countries, "PT"), countries);
        PosEntityTabDialog dialog(
            "Morada", Row{{"Entidade", "7"}, {"Codigo_Morada", "3"}}, {}, false, [](Row) { return _succeed(); },
            [] { return _succeed(); });
        QVERIFY(!dialog.deleteButton());
        QVERIFY(PosEntityTabDialog::isReadOnly("Sistema"));
    }
};

QTEST_MAIN(TestPosEntityTabDialog)
#include "tst_pos_entity_tab_dialog.moc"
