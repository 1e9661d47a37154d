// The deletion dialog: busy while the deletion runs, a refusal shown in the
// user's language with the dialog left open to try again, and a confirmed
// deletion closing it with true.
#include "dialog_card.h"
#include "task_runner.h"

#include "screens/documents/document_delete_dialog.h"
#include "services/client/brevant_exception.h"
#include "services/client/write_outcome.h"
#include "support/json_support.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/bv_look.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <qcorotimer.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Fails with the queued errors in turn, then succeeds; each try takes a moment.
QCoro::Task<> _remove(std::shared_ptr<QList<std::exception_ptr>> failures, std::shared_ptr<int> tries)
{
    ++*tries;
    co_await QCoro::sleepFor(50ms);
    if (!failures->isEmpty())
        std::rethrow_exception(failures->takeFirst());
}

// What reading the document again finds.
QCoro::Task<WriteOutcomes::Reread> _reread(std::shared_ptr<int> reads, WriteOutcomes::Reread found)
{
    ++*reads;
    co_await QCoro::sleepFor(50ms);
    co_return found;
}

} // namespace

class TestDocumentDeleteDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        // The deletion's words come from the shipped catalogue.
        BvTranslations::loadFromJson(JsonSupport::readFile(QStringLiteral(":/assets/bv_translations.json")), "[]");
    }

    void cleanupTestCase() { BvTranslations::clear(); }

    void refusalStaysOpenThenDeletes()
    {
        auto failures = std::make_shared<QList<std::exception_ptr>>();
        failures->append(std::make_exception_ptr(
            BrevantException(QStringLiteral("Tem linhas"), QStringLiteral("DOCUMENT_DELETE_HAS_LINES"), true)));
        failures->append(std::make_exception_ptr(
            BrevantException(QStringLiteral("Sem ligação ao servidor."), BrevantException::connection)));
        auto tries = std::make_shared<int>(0);
        DocumentDeleteDialog dialog("42", "GB", [failures, tries] { return _remove(failures, tries); });
        dialog.show();
        auto *remove = dialog.findChild<QPushButton *>("delete");
        auto *back = dialog.findChild<QPushButton *>("back");
        auto *error = dialog.findChild<QLabel *>("error");
        QCOMPARE(remove->text(), "Delete");
        QCOMPARE(back->text(), "Back");

        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint place = remove->mapTo(&dialog, QPoint(0, 0));
        remove->click();
        QVERIFY(dialog.busy());
        QVERIFY(!remove->isEnabled() && !back->isEnabled());
        remove->click(); // ignored while busy
        QTRY_VERIFY(!dialog.busy());
        QCOMPARE(*tries, 1);
        QVERIFY(dialog.isVisible());
        QCOMPARE(error->text(), "Cannot delete: the document has lines.");
        QVERIFY(remove->isEnabled() && back->isEnabled());
        // The refusal takes a line kept for it: "Delete" stays where it was.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(remove->mapTo(&dialog, QPoint(0, 0)), place);

        // A failure without a deletion code shows its general text.
        QVERIFY(TestSupport::run(dialog.runDelete()).ok());
        QVERIFY(dialog.isVisible());
        QVERIFY(!error->text().isEmpty());
        QVERIFY(error->text() != "Cannot delete: the document has lines.");

        QVERIFY(TestSupport::run(dialog.runDelete()).ok());
        QCOMPARE(*tries, 3);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A deletion whose reply was lost: the document is read again; found
    // gone, the deletion counts as done and the dialog closes with true;
    // otherwise it stays open with what the read found.
    void unknownDeletionIsReadAgain_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<Reread>("found");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("gone") << Reread::shown << true;
        QTest::newRow("still there") << Reread::notShown << false;
        QTest::newRow("cannot tell") << Reread::unclear << false;
    }

    void unknownDeletionIsReadAgain()
    {
        QFETCH(WriteOutcomes::Reread, found);
        QFETCH(bool, deleted);
        auto failures = std::make_shared<QList<std::exception_ptr>>();
        failures->append(std::make_exception_ptr(
            BrevantException(QStringLiteral("Sem ligação ao servidor."), BrevantException::connection)));
        auto tries = std::make_shared<int>(0);
        auto reads = std::make_shared<int>(0);
        DocumentDeleteDialog dialog(
            "42", "PT", [failures, tries] { return _remove(failures, tries); },
            [reads, found] { return _reread(reads, found); });
        dialog.show();
        auto *remove = dialog.findChild<QPushButton *>("delete");
        remove->click();
        QVERIFY(dialog.busy());
        QTRY_VERIFY(!dialog.busy());
        QCOMPARE(*tries, 1);
        QCOMPARE(*reads, 1);
        QCOMPARE(dialog.errorText().value_or(""), WriteOutcomes::rereadText(found));
        QCOMPARE(dialog.isVisible(), !deleted);
        QCOMPARE(dialog.result() == QDialog::Accepted, deleted);
        if (deleted)
            return;
        // Not shown done: deleting again is offered, and succeeds.
        QVERIFY(TestSupport::run(dialog.runDelete()).ok());
        QCOMPARE(*tries, 2);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A white card with rounded corners, as the other dialogs, headed by its
    // title; "Eliminar" is the filled button, in the program's colour.
    void aRoundedCardWithTheFilledDelete()
    {
        auto tries = std::make_shared<int>(0);
        auto failures = std::make_shared<QList<std::exception_ptr>>();
        QWidget parent;
        DocumentDeleteDialog dialog(
            "42", "PT", [failures, tries] { return _remove(failures, tries); }, {}, &parent);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(TestSupport::isRoundedCard(&dialog));
        QVERIFY(TestSupport::titleHeadsContent(&dialog));
        QCOMPARE(dialog.grab().toImage().pixelColor(dialog.width() - 8, dialog.height() / 2), BvLook::Colour::base);
        auto *remove = dialog.findChild<QPushButton *>("delete");
        const QImage drawn = remove->grab().toImage();
        QCOMPARE(drawn.pixelColor(drawn.width() / 2, 3), BvLook::seed);
    }

    void goingBackYieldsFalse()
    {
        auto tries = std::make_shared<int>(0);
        auto failures = std::make_shared<QList<std::exception_ptr>>();
        QWidget parent;
        parent.show();
        QTimer::singleShot(50ms, &parent, [&] {
            auto *dialog = parent.findChild<DocumentDeleteDialog *>();
            QVERIFY(dialog);
            dialog->findChild<QPushButton *>("back")->click();
        });
        const auto outcome = TestSupport::run(
            DocumentDeleteDialog::ask(&parent, "42", "PT", [failures, tries] { return _remove(failures, tries); }));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, false);
        QCOMPARE(*tries, 0);
    }
};

QTEST_MAIN(TestDocumentDeleteDialog)
#include "tst_document_delete_dialog.moc"
