// The device settings page in a real window (offscreen): a new user points
// the program at a server from the sign-in screen and signs in there; the
// point of sale's way in; the PIN lock; a save that fails.
#include "widget_reads.h"
#include "fake_backend.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "platform/text_to_speech.h"
#include "platform/tls_trust.h"
#include "pos/services/device/configuration_pin_service.h"
#include "screens/settings/config_controller.h"
#include "screens/settings/config_screen.h"
#include "screens/settings/config_widgets.h"
#include "screens/settings/configuration_pin_dialog.h"
#include "screens/sign_in/company_workspace.h"
#include "screens/sign_in/ferv_app.h"
#include "screens/sign_in/ferv_app_controller.h"
#include "screens/sign_in/login_controller.h"
#include "screens/sign_in/login_screen.h"
#include "services/settings/config_service.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"
#include "widgets/app_language.h"
#include "widgets/page_stack.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslKey>
#include <QTest>
#include <QToolButton>

using TestSupport::run;

namespace {

// One session row as the fake server returns it for a sign-in. The company number goes into the
// description too, so company "1" reads "Loja 1", the same name the company query gives in init().
Row _session(const QString &company)
{
    return Row{{"Empresa", company},
               {"Sessao", "11111111-2222-3333-4444-555555555555"},
               {"Utilizador", "ana"},
               {"Descricao", "Loja " + company},
               {"Codigo_Lingua", "PT"}};
}

// Types into a field as a user would: select all, then the keys.
void _retype(QLineEdit *field, const QString &text)
{
    // Goes through key events instead of setText(), which would not emit textEdited. The separate
    // Delete key also clears the field when the new text is empty.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

} // namespace

// Works the settings page through its widgets, with the stores in memory and a TLS server on this
// machine. The first test runs the whole program from the sign-in screen; the others open the page
// on a bare PageStack from _showStack(). Either way _openedSettings() waits until the page is
// filled, and the widgets are then reached by object name and used with clicks and keys. Stored
// settings and the page depth show the outcome.
class TestConfigScreen : public QObject {
    Q_OBJECT

    TestCertificates _certificates;
    // Has this object as its parent, but cleanup() deletes it after each test. Left to the parent,
    // the servers of earlier tests would keep listening until the end of the run.
    FakeBackend *_backend = nullptr;
    std::shared_ptr<MemoryPreferenceStore> _preferences;
    std::shared_ptr<MemorySecureStore> _secure;
    std::unique_ptr<FervApp> _app;
    std::unique_ptr<PageStack> _stack;

    // Searches the whole tree below the widget and gives null when nothing matches. The object
    // names in the screens are thus part of what these tests rely on: renaming one breaks them at
    // run time, not when compiling.
    template<typename T> T *_find(QWidget *in, const QString &name) const { return in->findChild<T *>(name); }

    void _shot(QWidget *widget, const QString &name)
    {
        // Pictures are taken only when the variable names a folder, so a normal run skips both the
        // wait and the files. The whole window is grabbed, even when a widget inside it is passed.
        if (!qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            return;
        QTest::qWait(50); // lets the layouts settle
        (widget->isWindow() ? widget : widget->window())
            ->grab()
            .save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + u'/' + name + ".png");
    }

    // A window with a page stack; its root page, from which pages open.
    QWidget *_showStack()
    {
        _stack = std::make_unique<PageStack>();
        auto *root = new QWidget;
        _stack->setRoot(root);
        _stack->resize(1000, 700);
        _stack->show();
        return root;
    }

    // Handles both ways in. openForPos() wraps the settings in a page of its own, so they are a
    // child of the top page; open() makes them the top page itself, which findChild() would not
    // return, hence the cast. Waiting for loading() to end matters because the fields are not
    // ready before that.
    ConfigScreen *_openedSettings(PageStack *stack)
    {
        ConfigScreen *screen = nullptr;
        if (!QTest::qWaitFor([&] {
                screen = stack->top() ? stack->top()->findChild<ConfigScreen *>() : nullptr;
                if (!screen)
                    screen = qobject_cast<ConfigScreen *>(stack->top());
                return screen && !screen->controller()->loading();
            }, TestSupport::waitLimitMs))
            qFatal("the settings page did not open");
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The order counts: the certificates must exist before their authority can be added to the
        // trusted ones. Without that trust, the https sign-in to the local server would fail its
        // certificate check.
        QVERIFY(_certificates.make());
        QVERIFY(TlsTrust::addCertificateAuthorities(_certificates.authority()));
        AppLanguage::install(qApp);
        QVERIFY(run(BvTranslations::load()).ok());
    }

    void init()
    {
        PosLocaleController::followDevice();
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        _preferences = std::make_shared<MemoryPreferenceStore>();
        _secure = std::make_shared<MemorySecureStore>();
        PreferenceStore::setInstance(_preferences);
        SecureStore::setInstance(_secure);
        auto speech = std::make_shared<MemoryTextToSpeech::State>();
        speech->voices = {SpeechVoice{"Joana", "pt-PT"}};
        TextToSpeech::setFactory([speech] { return std::make_unique<MemoryTextToSpeech>(speech); });

        QFile key(_certificates.key());
        QVERIFY(key.open(QIODevice::ReadOnly));
        _backend = new FakeBackend(this);
        // The server speaks TLS because the page saves https for its entry. The certificate and
        // key come from the files made in initTestCase(), and the key has to be an RSA one, as
        // named here.
        QVERIFY(_backend->listenTls(QSslCertificate::fromPath(_certificates.certificate()).first(),
                                    QSslKey(key.readAll(), QSsl::Rsa)));
        // One session and one company, both numbered 1, are enough for the sign-in to end in the
        // company workspace.
        _backend->setReply("Access", FakeBackend::ok(FakeBackend::rows({_session("1")}, "Session")));
        _backend->setReply("Company/Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Empresa", "1"}, {"Descricao", "Loja 1"}}})));
    }

    void cleanup()
    {
        // The windows are destroyed before the server they may still be talking to, and before the
        // speech factory is cleared.
        _app.reset();
        _stack.reset();
        delete _backend;
        TextToSpeech::setFactory({});
        PosLocaleController::followDevice();
    }

    // A first start without settings: the sign-in screen offers the
    // settings, the user names the server, and signs in there.
    void aNewUserSetsUpAServerAndSignsIn()
    {
        _app = std::make_unique<FervApp>(new FervAppController);
        _app->resize(1100, 760);
        _app->show();
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_app->pages()->root()));
        auto *login = qobject_cast<LoginScreen *>(_app->pages()->root());
        QTRY_VERIFY(login->controller()->loaded());
        // The sign-in screen has finished loading and still nothing is stored: starting the
        // program must not write default settings by itself.
        QVERIFY(!_preferences->values.contains(ConfigService::preferenceKey));
        auto *configure = _find<QPushButton>(_app.get(), "configure");
        QVERIFY(configure->isVisible());
        QCOMPARE(configure->text(), QStringLiteral("Configuração"));

        QTest::mouseClick(configure, Qt::LeftButton);
        ConfigScreen *settings = _openedSettings(_app->pages());
        // With a single entry the page shows a plain label, and the delete button is disabled
        // because the last entry has to stay.
        QVERIFY(_find<QLabel>(settings, "singleApi")->isVisible());
        QVERIFY(!_find<QToolButton>(settings, "deleteApi")->isEnabled());
        QCOMPARE(_find<QLineEdit>(settings, "apiName")->text(), QStringLiteral("POS"));
        _shot(settings, "settings-1-first-start");

        // Something that is no server is refused and the page stays.
        auto *server = _find<QLineEdit>(settings, "apiServer");
        _retype(server, QStringLiteral("ftp://127.0.0.1"));
        // The message's line is there before it and stays after it: the save
        // button does not move.
        auto *save = _find<QPushButton>(settings, "save");
        // Lets pending layout work finish, so the position read next is the settled one and not
        // one from the middle of the typing.
        QApplication::processEvents();
        const QPoint saveAt = save->mapTo(settings, QPoint(0, 0));
        QTest::mouseClick(save, Qt::LeftButton);
        auto *serverError = _find<QLabel>(settings, "apiServerError");
        QTRY_COMPARE(serverError->text(), QStringLiteral("Use só o servidor; escolha HTTPS no botão"));
        QVERIFY(TestSupport::isShown(serverError));
        // Depth 2 is the sign-in screen with the settings on top. The refused save must not have
        // closed the page.
        QCOMPARE(_app->pages()->depth(), 2);
        QApplication::processEvents();
        QCOMPARE(save->mapTo(settings, QPoint(0, 0)), saveAt);

        // The port is known only at run time, so the expected address is put together from it. It
        // also shows that the field takes a host with a port.
        const QString address = QStringLiteral("127.0.0.1:%1").arg(_backend->port());
        _retype(server, address);
        // The message goes as soon as the text changes, without another save. The label stays in
        // the layout with empty text, which keeps the button in place.
        QCOMPARE(serverError->text(), QString());
        QApplication::processEvents();
        QCOMPARE(save->mapTo(settings, QPoint(0, 0)), saveAt);
        QCOMPARE(_find<QLabel>(settings, "apiPreview")->text(),
                 QStringLiteral("Vai usar: https://%1/service.asmx").arg(address));
        _retype(_find<QLineEdit>(settings, "apiName"), QStringLiteral("Loja"));
        // Nothing goes over plain http: the box is ticked and cannot be untied.
        auto *https = _find<QCheckBox>(settings, "useHttps");
        QVERIFY(https->isChecked() && !https->isEnabled());
        QCOMPARE(https->toolTip(), QStringLiteral("O programa só usa ligações https."));
        _shot(settings, "settings-2-server");
        QTest::mouseClick(_find<QPushButton>(settings, "save"), Qt::LeftButton);

        // The page closes and the sign-in screen reads the new server.
        QTRY_COMPARE(_app->pages()->depth(), 1);
        // The sign-in screen already existed when the server was saved, so it has to read the
        // settings again when the page closes. Without that, the sign-in below would go to the old
        // server.
        QTRY_COMPARE(login->controller()->active().server, address);
        const std::optional<AppConfig> stored = *run(ConfigService().load()).value;
        QVERIFY(stored);
        QCOMPARE(stored->activeApi(), (ApiConfiguration{"api_1", "Loja", address, true}));

        _retype(_find<QLineEdit>(_app.get(), "user"), QStringLiteral("ana"));
        _retype(_find<QLineEdit>(_app.get(), "password"), QStringLiteral("segredo"));
        QTest::mouseClick(_find<QPushButton>(_app.get(), "signIn"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<CompanyWorkspace *>(_app->pages()->top()));
        const auto signIns = _backend->requestsFor("Access");
        // Exactly one request, on the path the preview announced: this ties the address shown on
        // the page to the one really called.
        QCOMPARE(signIns.size(), 1);
        QCOMPARE(signIns.first().path, QByteArray("/service.asmx"));
        _shot(_app.get(), "settings-3-signed-in");
    }

    void thePointOfSaleOpensItInItsOwnPage()
    {
        QWidget *root = _showStack();
        bool closed = false;
        // The task ends when the page closes, and the callback records it. This is how the point
        // of sale learns that it has the screen back, so closing the page without ending the task
        // would leave the caller waiting.
        TaskStarter::start(this, ConfigScreen::openForPos(root), [&] { closed = true; });
        ConfigScreen *settings = _openedSettings(_stack.get());
        QWidget *page = _stack->top();
        QCOMPARE(page->objectName(), QStringLiteral("posConfigPage"));
        QVERIFY(page->findChildren<QLabel *>().size() > 0);
        auto *back = _find<QToolButton>(page, "backToPos");
        QCOMPARE(back->toolTip(), QStringLiteral("Voltar ao POS"));
        QVERIFY(settings->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_VERIFY(closed);
        QCOMPARE(_stack->depth(), 1);

        // A save closes the page around the settings, not just the settings.
        closed = false;
        TaskStarter::start(this, ConfigScreen::openForPos(root), [&] { closed = true; });
        settings = _openedSettings(_stack.get());
        QTest::mouseClick(_find<QPushButton>(settings, "save"), Qt::LeftButton);
        QTRY_VERIFY(closed);
        QCOMPARE(_stack->depth(), 1);
    }

    void aPinLocksThePageUntilItIsGiven()
    {
        QVERIFY(run(ConfigurationPinService().setPin(QStringLiteral("2468"))).ok());
        QWidget *root = _showStack();
        TaskStarter::start(this, ConfigScreen::open(root));
        ConfigScreen *settings = _openedSettings(_stack.get());
        QVERIFY(settings->controller()->locked());
        QVERIFY(_find<QPushButton>(settings, "unlock")->isVisible());

        // The PIN is asked for at once.
        VerifyPinDialog *dialog = nullptr;
        // The dialog comes up from the event loop after the page has loaded, so it is searched for
        // again on each try. It is a child of the settings page.
        QTRY_VERIFY((dialog = settings->findChild<VerifyPinDialog *>()) && dialog->isVisible());
        _shot(settings, "settings-4-locked");
        _shot(dialog, "settings-5-pin-dialog");
        auto *pin = _find<QLineEdit>(dialog, "pin");
        pin->setFocus();
        QTest::keyClicks(pin, QStringLiteral("2468"));
        QTest::keyClick(pin, Qt::Key_Return);
        // The dialog and the PIN service are the real ones here, unlike in the controller's tests,
        // so this also covers the PIN being checked against the store.
        QTRY_VERIFY(!settings->controller()->locked());
        QTRY_VERIFY(TestSupport::isShown(_find<QPushButton>(settings, "save")));
        QVERIFY(_find<QPushButton>(settings, "changePin")->isVisible());

        // Leaving the program locks it again.
        settings->controller()->applicationStateChanged(Qt::ApplicationSuspended);
        QTRY_VERIFY(TestSupport::isShown(_find<QPushButton>(settings, "unlock")));
        // The locked page still has a way back, so someone without the PIN can leave it but not
        // see the settings.
        QTest::mouseClick(_find<QPushButton>(settings, "lockedBack"), Qt::LeftButton);
        QTRY_COMPARE(_stack->depth(), 1);
    }

    // On a 1366x768 window the PIN prompt stands alone over the locked page:
    // nothing of the page lies under it, its "Introduzir PIN" button least
    // of all; cancelled, the page offers that button again.
    void thePinPromptLeavesTheLockedPageClear()
    {
        QVERIFY(run(ConfigurationPinService().setPin(QStringLiteral("2468"))).ok());
        QWidget *root = _showStack();
        _stack->resize(1366, 768);
        TaskStarter::start(this, ConfigScreen::open(root));
        ConfigScreen *settings = _openedSettings(_stack.get());
        VerifyPinDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = settings->findChild<VerifyPinDialog *>()) && dialog->isVisible());
        _shot(settings, "settings-6-pin-prompt-page");
        // Both rectangles must be in screen coordinates to be compared. The dialog is a window, so
        // its frame geometry already is, and it includes the title bar; the page's widgets are
        // mapped below.
        const QRect prompt = dialog->frameGeometry();
        QWidget *lockedFace = settings->findChild<QWidget *>("lockedFace");
        for (QWidget *shown : lockedFace->findChildren<QWidget *>()) {
            // Hidden widgets keep a geometry and could report an overlap nobody sees. Skipping
            // them lets the page pass by hiding its button while the prompt is up.
            if (!shown->isVisible())
                continue;
            const QRect area(shown->mapToGlobal(QPoint(0, 0)), shown->size());
            QVERIFY2(!area.intersects(prompt), qPrintable(shown->metaObject()->className() + QStringLiteral(" ")
                                                          + shown->objectName() + QStringLiteral(" under the prompt")));
        }

        // Cancelling must bring the unlock button back, or the user would have no way to ask for
        // the prompt again.
        QTest::mouseClick(_find<QPushButton>(dialog, "cancel"), Qt::LeftButton);
        QTRY_VERIFY(TestSupport::isShown(_find<QPushButton>(settings, "unlock")));
        QVERIFY(settings->controller()->locked());
    }

    // A Spanish interface with the shipped catalogue, which holds these
    // texts in Portuguese and English only: the PIN dialog's button, the
    // voice speeds and the server error read Spanish.
    void aSpanishInterfaceReadsSpanish()
    {
        // A configured code takes the place of the pt-PT device language. It is set before the
        // page opens, so the texts are Spanish from the start.
        PosLocaleController::useConfiguredCode(QStringLiteral("es-ES"));
        QVERIFY(run(ConfigurationPinService().setPin(QStringLiteral("2468"))).ok());
        QWidget *root = _showStack();
        TaskStarter::start(this, ConfigScreen::open(root));
        ConfigScreen *settings = _openedSettings(_stack.get());
        VerifyPinDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = settings->findChild<VerifyPinDialog *>()) && dialog->isVisible());
        // The word is the same in Portuguese, so this check rules out an English fallback but not
        // a Portuguese one. The speeds below tell those two apart.
        QCOMPARE(_find<QPushButton>(dialog, "confirm")->text(), QStringLiteral("Confirmar"));
        auto *pin = _find<QLineEdit>(dialog, "pin");
        pin->setFocus();
        QTest::keyClicks(pin, QStringLiteral("2468"));
        QTest::keyClick(pin, Qt::Key_Return);
        QTRY_VERIFY(!settings->controller()->locked());

        QStringList speeds;
        for (const QAbstractButton *button :
             _find<SegmentedChoice>(settings, "modelProfile")->findChildren<QAbstractButton *>())
            speeds.append(button->text());
        // "Medio" without an accent is the telling word, as Portuguese writes "Médio". The list is
        // compared in order too, so the buttons must be created from fast to slow.
        QCOMPARE(speeds, (QStringList{QString::fromUtf8("Rápido"), "Medio", "Lento"}));
        QCOMPARE(PosText::of().serverError(), QStringLiteral("Error al procesar la respuesta del servidor"));
    }

    void aSaveThatFailsSaysSo()
    {
        QWidget *root = _showStack();
        TaskStarter::start(this, ConfigScreen::open(root));
        ConfigScreen *settings = _openedSettings(_stack.get());
        // Set once the page is open, so that loading is not affected and the click on save is the
        // first write to be refused.
        _preferences->refuseWrites = true;
        QTest::mouseClick(_find<QPushButton>(settings, "save"), Qt::LeftButton);
        QTRY_COMPARE(Toast::currentText(settings), QStringLiteral("Não foi possível guardar a configuração."));
        QCOMPARE(_stack->depth(), 2);
        // The button must work again after the failure, so the user can retry without reopening
        // the page and typing everything again.
        QVERIFY(_find<QPushButton>(settings, "save")->isEnabled());
    }
};

QTEST_MAIN(TestConfigScreen)
#include "tst_config_screen.moc"
