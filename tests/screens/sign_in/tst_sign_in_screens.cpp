// The program's first screens in a real window (offscreen): start-up, the
// sign-in screen, the company screen and a company switch, against the
// fake back end over HTTPS.
#include "fake_backend.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "platform/tls_trust.h"
#include "texts/pos_locale_controller.h"
#include "services/config_service.h"
#include "screens/sign_in/company_controller.h"
#include "screens/sign_in/company_workspace.h"
#include "screens/sign_in/ferv_app.h"
#include "screens/sign_in/ferv_app_controller.h"
#include "screens/sign_in/login_controller.h"
#include "screens/sign_in/login_screen.h"
#include "widgets/app_language.h"
#include "texts/bv_translations.h"
#include "widgets/page_stack.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslKey>
#include <QTest>

using TestSupport::run;

namespace {

const QString _guid = QStringLiteral("11111111-2222-3333-4444-555555555555");

Row _session(const QString &company, const QString &guid = _guid)
{
    return Row{{"Empresa", company},
               {"Sessao", guid},
               {"Utilizador", "ana"},
               {"UserID", "7"},
               {"Descricao", "Loja " + company},
               {"Codigo_Lingua", "PT"}};
}

void _type(QLineEdit *input, const QString &text)
{
    input->setText(text);
    Q_EMIT input->textEdited(text);
}

} // namespace

class TestSignInScreens : public QObject {
    Q_OBJECT

    TestCertificates _certificates;
    FakeBackend *_backend = nullptr;
    std::unique_ptr<FervApp> _app;

    template<typename T> T *_find(const QString &name) const { return _app->findChild<T *>(name); }

    void _shot(const QString &name)
    {
        if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            _app->grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + u'/' + name + ".png");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_certificates.make());
        QVERIFY(TlsTrust::addCertificateAuthorities(_certificates.authority()));
        AppLanguage::install(qApp);
    }

    void init()
    {
        PosLocaleController::followDevice();
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        QFile key(_certificates.key());
        QVERIFY(key.open(QIODevice::ReadOnly));
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTls(QSslCertificate::fromPath(_certificates.certificate()).first(),
                                    QSslKey(key.readAll(), QSsl::Rsa)));
        _backend->setReply("Access", FakeBackend::ok(FakeBackend::rows({_session("1"), _session("2")}, "Session")));
        _backend->setReply("Company/Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Empresa", "1"}, {"Descricao", "Loja 1"}},
                                                              Row{{"Empresa", "2"}, {"Descricao", "Loja 2"}}})));
        AppConfig settings;
        settings.apiConfigurations = {
            ApiConfiguration{"api_1", "Loja", QStringLiteral("127.0.0.1:%1").arg(_backend->port()), true}};
        settings.activeApiId = QStringLiteral("api_1");
        QVERIFY(run(ConfigService().save(settings)).ok());
    }

    void cleanup()
    {
        _app.reset();
        delete _backend;
        PosLocaleController::followDevice();
    }

    void startUpThenSignInThenSwitch()
    {
        _app = std::make_unique<FervApp>(new FervAppController);
        _app->resize(1100, 720);
        _app->show();
        _shot("1-splash");
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_app->pages()->root()));
        auto *login = qobject_cast<LoginScreen *>(_app->pages()->root());
        QTRY_VERIFY(login->controller()->loaded());
        QCOMPARE(_app->windowTitle(), QStringLiteral("Ombrel FERV"));
        QCOMPARE(_find<QLabel>("version")->text(), QStringLiteral("1.1.26+31"));
        QVERIFY(!_find<QComboBox>("connections")->isVisible());
        _shot("2-sign-in");

        // A wrong password shows the message and keeps the screen.
        _backend->enqueue("Access", FakeBackend::ok(FakeBackend::rows({}, "Session")));
        _type(_find<QLineEdit>("user"), "ana");
        _type(_find<QLineEdit>("password"), "errada");
        QTest::mouseClick(_find<QPushButton>("signIn"), Qt::LeftButton);
        QTRY_VERIFY(_find<QLabel>("error")->isVisible());
        QCOMPARE(_find<QLabel>("error")->text(),
                 QStringLiteral("Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe."));
        _shot("3-wrong-password");

        _type(_find<QLineEdit>("password"), "certa");
        QTest::keyClick(_find<QLineEdit>("password"), Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<CompanyWorkspace *>(_app->pages()->top()));
        auto *companies = qobject_cast<CompanyWorkspace *>(_app->pages()->top());
        QTRY_COMPARE(_find<QComboBox>("company-selector")->count(), 2);
        QCOMPARE(_find<QComboBox>("company-selector")->currentText(), QStringLiteral("Loja 1"));
        _shot("4-company");

        // A switch whose confirmation fails leaves the user in the restored company.
        _backend->setResponder("Company/Switch", [](const FakeBackend::Request &request) {
            const QString target = request.children("xml").value(u"Empresa_Destino");
            return FakeBackend::ok(FakeBackend::rows({_session(target == u"1" ? "1" : "9")}));
        });
        auto *selector = _find<QComboBox>("company-selector");
        selector->setCurrentIndex(1);
        Q_EMIT selector->activated(1);
        QTRY_VERIFY(!companies->controller()->switching());
        QCOMPARE(companies->controller()->current().empresa, QStringLiteral("1"));
        QTRY_COMPARE(Toast::currentText(companies),
                     QStringLiteral("O servidor não confirmou a mudança de empresa. Volte a entrar."));
        _shot("5-switch-undone");

        // Signing out returns to the sign-in screen, ready again.
        QTest::mouseClick(companies->findChild<QPushButton *>("drawer-sign-out"), Qt::LeftButton);
        QTRY_COMPARE(_app->pages()->depth(), 1);
        QTRY_VERIFY(_find<QPushButton>("signIn")->isEnabled());
    }

    void signInTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("signIn");
        QTest::addColumn<QString>("password");
        QTest::newRow("Spanish") << "es-ES"
                                 << "Entrar"
                                 << "Contraseña";
        QTest::newRow("German") << "de-DE"
                                << "Anmelden"
                                << "Passwort";
        QTest::newRow("Irish") << "ga-IE"
                               << "Logáil isteach"
                               << "Pasfhocal";
    }

    void signInTextsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, signIn);
        QFETCH(QString, password);
        _app = std::make_unique<FervApp>(new FervAppController);
        _app->resize(600, 820); // the narrow layout: logo above the form
        _app->show();
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_app->pages()->root()));
        PosLocaleController::useConfiguredCode(language);
        QCOMPARE(_find<QPushButton>("signIn")->text(), signIn);
        QCOMPARE(_find<QLineEdit>("password")->placeholderText(), password);
        _shot("7-" + language);
    }

    void rightToLeftFlipsLive()
    {
        _app = std::make_unique<FervApp>(new FervAppController);
        _app->show();
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_app->pages()->root()));
        PosLocaleController::useConfiguredCode(QStringLiteral("ar"));
        QCOMPARE(_app->layoutDirection(), Qt::RightToLeft);
        _shot("6-arabic");
        PosLocaleController::useConfiguredCode(QStringLiteral("pt-PT"));
        QCOMPARE(_app->layoutDirection(), Qt::LeftToRight);
    }
};

QTEST_MAIN(TestSignInScreens)
#include "tst_sign_in_screens.moc"
