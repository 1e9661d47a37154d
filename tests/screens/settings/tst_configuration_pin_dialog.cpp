// The two PIN dialogs on screen (offscreen), over the real PIN service with
// the stores in memory.
#include "task_runner.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "pos/services/device/configuration_pin_service.h"
#include "screens/settings/configuration_pin_dialog.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using TestSupport::run;
using namespace std::chrono_literals;

// The dialogs are coroutines that finish when the user answers. _dialog starts one through _open
// and returns once it is on screen; the test then types and clicks on widgets found by object
// name, and the result appears in _answer after the dialog closes. The tests hold the two memory
// stores themselves, so they can look at what the service wrote or make it fail.
class TestConfigurationPinDialog : public QObject {
    Q_OBJECT

    std::shared_ptr<MemoryPreferenceStore> _preferences;
    // Stays empty until a PIN has been created, which is how the tests see that nothing was
    // written too early.
    std::shared_ptr<MemorySecureStore> _secure;
    std::shared_ptr<ConfigurationPinService> _service;
    std::unique_ptr<QWidget> _window;
    // Empty while the dialog is open, false once it was dismissed, true once the PIN was accepted
    // or created.
    std::optional<bool> _answer;

    QCoro::Task<> _open(bool create)
    {
        // The copy lives in the coroutine's frame and keeps the service alive while the dialog is
        // open, even if init has put another one in the member meanwhile.
        std::shared_ptr<ConfigurationPinService> service = _service;
        QWidget *parent = _window.get();
        const PosText text = PosText::fromCode(QStringLiteral("pt-PT"));
        const bool answer = create ? co_await ConfigurationPinDialog::create(parent, service, text)
                                   : co_await ConfigurationPinDialog::verify(parent, service, text);
        _answer = answer;
    }

    PinDialogBase *_dialog(bool create)
    {
        // A test may open a second dialog, as verifying does, and must not read the first one's
        // answer as the new one.
        _answer.reset();
        TaskStarter::start(this, _open(create));
        PinDialogBase *dialog = nullptr;
        // The dialog is a child of the window, which is how it is found. The wait also asks for
        // visibility, so a dialog that exists but isn't shown yet isn't handed to the test.
        if (!QTest::qWaitFor([&] { return (dialog = _window->findChild<PinDialogBase *>()) && dialog->isVisible(); }, TestSupport::waitLimitMs))
            qFatal("the PIN dialog did not open");
        return dialog;
    }

    // The keys are added to what the field already holds. Tests rely on this to complete a PIN in
    // two steps, and clear the field when they want to start over.
    static void _type(QWidget *dialog, const QString &field, const QString &keys)
    {
        auto *edit = dialog->findChild<QLineEdit *>(field);
        edit->setFocus();
        QTest::keyClicks(edit, keys);
    }

    static void _confirm(QWidget *dialog)
    {
        QTest::mouseClick(dialog->findChild<QPushButton *>("confirm"), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(run(BvTranslations::load()).ok()); }

    void init()
    {
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        _preferences = std::make_shared<MemoryPreferenceStore>();
        _secure = std::make_shared<MemorySecureStore>();
        PreferenceStore::setInstance(_preferences);
        SecureStore::setInstance(_secure);
        // Made after both stores are in place. They are new for each test, so no PIN, failure
        // count or lock passes from one to the next.
        _service = std::make_shared<ConfigurationPinService>();
        _window = std::make_unique<QWidget>();
        _window->resize(600, 500);
        _window->show();
    }

    // Destroying the window takes along a dialog that a test left open, since it is a child of the
    // window.
    void cleanup()
    {
        _window.reset();
        QTest::qWait(10); // lets the dialog tasks see their window go
    }

    // The seconds are cut to whole ones and then held between 1 and 30. 12900 ms gives 12, and
    // 45000 ms would give 45 but is held at 30.
    void lockMessageSeconds_data()
    {
        QTest::addColumn<int>("remainingMs");
        QTest::addColumn<int>("seconds");
        QTest::newRow("more than the lock") << 45000 << 30;
        // 400 ms cuts down to 0 and is raised to 1, so the message doesn't ask the user to wait 0
        // seconds.
        QTest::newRow("under a second") << 400 << 1;
        QTest::newRow("truncated") << 12900 << 12;
        QTest::newRow("whole lock") << 30000 << 30;
    }

    void lockMessageSeconds()
    {
        QFETCH(int, remainingMs);
        QFETCH(int, seconds);
        QCOMPARE(ConfigurationPinDialog::lockSeconds(std::chrono::milliseconds(remainingMs)), seconds);
    }

    // The title stands whole over the fields, whatever the window manager
    // does with the title bar.
    void titleShownWhole_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("title");
        QTest::newRow("verify") << false << "PIN da configuração";
        QTest::newRow("create") << true << "Criar PIN da configuração";
    }

    void titleShownWhole()
    {
        QFETCH(bool, create);
        QFETCH(QString, title);
        PinDialogBase *dialog = _dialog(create);
        QCOMPARE(dialog->windowTitle(), title);
        auto *shown = dialog->findChild<QLabel *>("pinTitle");
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->text(), title);
        // A label narrower than its text would cut it off, so its width is measured against the
        // text in the label's own font. The next check places the label inside the dialog's area.
        QVERIFY(shown->width() >= shown->fontMetrics().horizontalAdvance(title));
        QVERIFY(dialog->rect().contains(QRect(shown->mapTo(dialog, QPoint(0, 0)), shown->size())));
        dialog->reject();
        // The answer is written when the waiting coroutine resumes, which may be after reject
        // returns, so it is waited for.
        QTRY_COMPARE(_answer, std::optional<bool>(false));
    }

    void theFieldTakesFourDigitsOnly()
    {
        PinDialogBase *dialog = _dialog(false);
        // The letters are dropped and the digits 1, 2, 3 and 4 fill the field; the 5 finds no
        // room.
        _type(dialog, "pin", "1a2b345");
        QCOMPARE(dialog->findChild<QLineEdit *>("pin")->text(), QStringLiteral("1234"));
        QCOMPARE(dialog->findChild<QLineEdit *>("pin")->echoMode(), QLineEdit::Password);
        dialog->reject();
        QTRY_COMPARE(_answer, std::optional<bool>(false));
    }

    // Follows one PIN through a short entry, five wrong tries, the lock and the way out of it. The
    // same service serves both dialogs, so the count and the lock can't belong to a dialog.
    void verifying()
    {
        QVERIFY(run(_service->setPin("2468")).ok());
        PinDialogBase *dialog = _dialog(false);

        // Three digits never reach the service.
        _type(dialog, "pin", "246");
        _confirm(dialog);
        // Read without waiting, because the dialog checks the length itself. The digits stay in
        // the field to be completed, and no failure is counted.
        QCOMPARE(dialog->errorText(), QStringLiteral("O PIN deve ter exatamente 4 dígitos."));
        QCOMPARE(dialog->findChild<QLineEdit *>("pin")->text(), QStringLiteral("246"));
        QVERIFY(!_preferences->values.contains(ConfigurationPinService::failedKey));

        // Added to the 246 still in the field, this makes 2461: four digits, but wrong. It is the
        // first try that counts, and it empties the field.
        _type(dialog, "pin", "1");
        _confirm(dialog);
        QTRY_COMPARE(dialog->errorText(), QStringLiteral("PIN incorreto."));
        QCOMPARE(dialog->findChild<QLineEdit *>("pin")->text(), QString());

        // Three more wrong ones, then the fifth locks.
        for (int attempt = 0; attempt < 3; ++attempt) {
            _type(dialog, "pin", "0000");
            QTest::keyClick(dialog->findChild<QLineEdit *>("pin"), Qt::Key_Return);
            // The check runs in the background. The next digits are typed only after it has ended,
            // so that each round is a try of its own.
            QTRY_VERIFY(!dialog->busy());
        }
        _type(dialog, "pin", "0000");
        _confirm(dialog);
        QTRY_COMPARE(dialog->errorText(), QStringLiteral("Aguarde 30 segundos antes de tentar novamente."));
        QVERIFY(dialog->isVisible());
        dialog->reject();
        QTRY_COMPARE(_answer, std::optional<bool>(false));

        // Once the lock is gone the right PIN opens.
        _preferences->values.remove(ConfigurationPinService::lockUntilKey);
        // The lock was lifted by removing its key from the preferences, not by waiting 30 seconds.
        // The service then accepts 2468, so it goes by the stored value and keeps no lock of its
        // own in memory.
        dialog = _dialog(false);
        _type(dialog, "pin", "2468");
        _confirm(dialog);
        QTRY_COMPARE(_answer, std::optional<bool>(true));
    }

    // A message answers the last try: typing again takes it away, and its
    // line keeps its place, so the buttons never move under the pointer.
    void theMessageGoesWithTheNextDigitAndNothingMoves_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("verify") << false;
        QTest::newRow("create") << true;
    }

    void theMessageGoesWithTheNextDigitAndNothingMoves()
    {
        QFETCH(bool, create);
        PinDialogBase *dialog = _dialog(create);
        const QString field = create ? QStringLiteral("newPin") : QStringLiteral("pin");
        auto *confirm = dialog->findChild<QPushButton *>("confirm");
        // Lets the pending layout finish first; a position measured earlier could change for
        // reasons that have nothing to do with the message.
        QApplication::processEvents();
        const QPoint before = confirm->mapTo(dialog, QPoint(0, 0));
        _type(dialog, field, "12");
        _confirm(dialog);
        QCOMPARE(dialog->errorText(), QStringLiteral("O PIN deve ter exatamente 4 dígitos."));
        QApplication::processEvents();
        QCOMPARE(confirm->mapTo(dialog, QPoint(0, 0)), before);
        // The third digit still leaves the PIN too short, yet the message goes: typing clears it,
        // not a valid entry.
        _type(dialog, field, "3");
        QCOMPARE(dialog->errorText(), QString());
        QApplication::processEvents();
        QCOMPARE(confirm->mapTo(dialog, QPoint(0, 0)), before);
        dialog->reject();
        QTRY_COMPARE(_answer, std::optional<bool>(false));
    }

    // With no PIN stored the dialog must not open the way; it answers as for any wrong PIN.
    void withoutAPinEveryPinIsWrong()
    {
        PinDialogBase *dialog = _dialog(false);
        _type(dialog, "pin", "1234");
        _confirm(dialog);
        QTRY_COMPARE(dialog->errorText(), QStringLiteral("PIN incorreto."));
    }

    // An unreadable store is reported in words of its own, not as a wrong PIN. The dialog stays
    // open with its button enabled, so the user can try again.
    void aFailingStoreKeepsTheDialogOpen()
    {
        _secure->unavailable = true;
        PinDialogBase *dialog = _dialog(false);
        _type(dialog, "pin", "1234");
        _confirm(dialog);
        QTRY_COMPARE(dialog->errorText(), QStringLiteral("Erro ao processar resposta do servidor"));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->findChild<QPushButton *>("confirm")->isEnabled());
    }

    void creating()
    {
        PinDialogBase *dialog = _dialog(true);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Criar PIN da configuração"));
        _type(dialog, "newPin", "12");
        _confirm(dialog);
        QCOMPARE(dialog->errorText(), QStringLiteral("O PIN deve ter exatamente 4 dígitos."));

        // Completes the 12 already there to 1234, so the length is right and the comparison of the
        // two fields is what fails next.
        _type(dialog, "newPin", "34");
        _type(dialog, "confirmPin", "4321");
        _confirm(dialog);
        QCOMPARE(dialog->errorText(), QStringLiteral("Os PIN não coincidem."));
        // Nothing is written until both fields agree.
        QVERIFY(_secure->values.isEmpty());

        // Without this the new digits would be added to 4321, which already fills the field.
        dialog->findChild<QLineEdit *>("confirmPin")->clear();
        _type(dialog, "confirmPin", "1234");
        QTest::keyClick(dialog->findChild<QLineEdit *>("confirmPin"), Qt::Key_Return);
        QTRY_COMPARE(_answer, std::optional<bool>(true));
        // Asks the service and not the dialog, which shows that the PIN was really stored and can
        // be used.
        QVERIFY(run(_service->isEnabled()).value.value());
        QCOMPARE(run(_service->verify("1234")).value->status, ConfigurationPinStatus::valid);
    }

    // Both fields hold the same valid PIN, so cancelling is the one reason that nothing is stored.
    void cancellingCreatesNothing()
    {
        PinDialogBase *dialog = _dialog(true);
        _type(dialog, "newPin", "1234");
        _type(dialog, "confirmPin", "1234");
        QTest::mouseClick(dialog->findChild<QPushButton *>("cancel"), Qt::LeftButton);
        QTRY_COMPARE(_answer, std::optional<bool>(false));
        QVERIFY(_secure->values.isEmpty());
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestConfigurationPinDialog)
#include "tst_configuration_pin_dialog.moc"
