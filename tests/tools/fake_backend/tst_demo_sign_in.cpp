// The demo's user settings page keeps what a user saves: the settings read
// back carry it, and a language saved there is the language of that user's
// next sign-in, as the page's notice promises.
#include "demo_service.h"
#include "demo_sign_in.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/workspace/tablet_admin_controller.h"
#include "services/client/brevant_service.h"

#include <QJsonArray>
#include <QTest>

using TestSupport::run;

namespace {

// Two users, each with the password that loginSessions() is given below, and one company. The
// second user is there to show that a save by the first stays with the first.
QJsonObject _signIn()
{
    return QJsonObject{
        {"users", QJsonObject{{"demo", "demo"}, {"ana", "ana"}}},
        {"companies", QJsonArray{QJsonObject{{"Empresa", "1"}, {"Descricao", "Padaria Central, Lda."}}}},
    };
}

// The settings as they stand before anything is saved. They name the user "demo", yet the test
// expects "ana" to read a row under her own name.
const Row _settings{{"Utilizador", "demo"}, {"Nivel", "1"},   {"Codigo_Lingua", "PT"},
                    {"Color", "#1B7485"},  {"Imagem", ""},    {"E_Mail", "demo@loja.example"},
                    {"PodeAdministrar", "1"}, {"Stamp", "0x01"}};

} // namespace

// One test follows a change the whole way round: sign in, load, save, load again, sign in again.
// Each stage reads from the back end, so a value merely remembered by the controller would not be
// enough.
class TestDemoSignIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savedLanguageIsTheNextSessionsLanguage()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        installDemoSignIn(backend, _signIn());
        installDemoUserSettings(backend, _settings);
        // The languages the page can offer; the one saved below is among them.
        backend.setReply(QStringLiteral("Admin/Language.Query"),
                         FakeBackend::ok(FakeBackend::rows({Row{{"Codigo_Lingua", "PT"}, {"Lingua", "Português"}},
                                                            Row{{"Codigo_Lingua", "EN"}, {"Lingua", "English"}}})));
        auto service = TestSupport::demoService(backend.url());

        const auto first = run(service->loginSessions(QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY(first.ok() && !first.value->isEmpty());
        // Fixes the starting point, so the "EN" found later can only come from the save.
        QCOMPARE(first.value->first().lingua, "PT");

        TabletAdminController admin(service, first.value->first(), false);
        QVERIFY(run(admin.load()).ok());
        QVERIFY(admin.settings().has_value());
        QCOMPARE(admin.settings()->value(u"Codigo_Lingua"), "PT");
        // Starts from the complete row as loaded and changes two fields, so the others, "Stamp"
        // included, go back as they were read.
        Row fields = *admin.settings();
        fields.insert(QStringLiteral("Codigo_Lingua"), QStringLiteral("EN"));
        fields.insert(QStringLiteral("E_Mail"), QStringLiteral("outro@loja.example"));
        const auto saved = run(admin.saveUserSettings(fields));
        QVERIFY(saved.ok());
        // The call can succeed and still report that nothing was saved, so the result is checked
        // apart from ok().
        QVERIFY(*saved.value);

        // Read back as saved.
        QVERIFY(run(admin.load()).ok());
        // Holds after a fresh load, not just in the fields that were handed in.
        QCOMPARE(admin.settings()->value(u"Codigo_Lingua"), "EN");
        QCOMPARE(admin.settings()->value(u"E_Mail"), "outro@loja.example");

        // A new sign-in is needed because the session in hand was issued with the old language.
        const auto again = run(service->loginSessions(QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY(again.ok() && !again.value->isEmpty());
        QCOMPARE(again.value->first().lingua, "EN");

        // Another user keeps its own settings and language.
        const auto other = run(service->loginSessions(QStringLiteral("ana"), QStringLiteral("ana")));
        QVERIFY(other.ok() && !other.value->isEmpty());
        // Checked after the other user's save, so a language kept once for the whole shop would
        // show here as "EN".
        QCOMPARE(other.value->first().lingua, "PT");
        TabletAdminController otherAdmin(service, other.value->first(), false);
        QVERIFY(run(otherAdmin.load()).ok());
        QCOMPARE(otherAdmin.settings()->value(u"Codigo_Lingua"), "PT");
        QCOMPARE(otherAdmin.settings()->value(u"Utilizador"), "ana");
    }
};

QTEST_MAIN(TestDemoSignIn)
#include "tst_demo_sign_in.moc"
