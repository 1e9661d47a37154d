// The deletion dialog: busy while the deletion runs, a refusal shown in the
// user's language with the dialog left open to try again, and a confirmed
// deletion closing it with true.
#include "task_runner.h"

#include "screens/documents/document_delete_dialog.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_exception.h"
#include "support/json_support.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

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

        remove->click();
        QVERIFY(dialog.busy());
        QVERIFY(!remove->isEnabled() && !back->isEnabled());
        remove->click(); // ignored while busy
        QTRY_VERIFY(!dialog.busy());
        QCOMPARE(*tries, 1);
        QVERIFY(dialog.isVisible());
        QCOMPARE(error->text(), "Cannot delete: the document has lines.");
        QVERIFY(remove->isEnabled() && back->isEnabled());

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
