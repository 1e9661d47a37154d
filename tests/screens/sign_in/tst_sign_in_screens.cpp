// The program's first screens in a real window (offscreen): start-up, the
// sign-in screen, the company screen and a company switch, against the
// fake back end over HTTPS.
#include "widget_reads.h"
#include "fake_backend.h"
#include "gated_secure_store.h"
#include "mapped_libraries.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "platform/tls_trust.h"
#include "platform/url_opener.h"
#include "screens/sign_in/company_controller.h"
#include "screens/sign_in/company_workspace.h"
#include "screens/sign_in/ferv_app.h"
#include "screens/sign_in/ferv_app_controller.h"
#include "screens/sign_in/login_controller.h"
#include "screens/sign_in/login_screen.h"
#include "screens/workspace/workspace_controller.h"
#include "services/settings/login_credentials.h"
#include "screens/window/workspace_screen.h"
#include "services/settings/config_service.h"
#include "support/brevant_config.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "widgets/app_language.h"
#include "widgets/elided_label.h"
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

// The usual session id in the replies. `_guid2` differs from it only in the last group, so a
// session opened by a company switch can be told from the one before it.
const QString _guid = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString _guid2 = QStringLiteral("11111111-2222-3333-4444-666666666666");

// Builds one session row, used for both the "Access" and the "Company/Switch" replies. Only the
// company and the id vary between tests, and the description follows the company: "1" gives "Loja
// 1", the same text init() puts in the "Company/Query" reply.
Row _session(const QString &company, const QString &guid = _guid)
{
    return Row{{"Empresa", company},
               {"Sessao", guid},
               {"Utilizador", "ana"},
               {"UserID", "7"},
               {"Descricao", "Loja " + company},
               {"Codigo_Lingua", "PT"}};
}

// Fills an input the way a user would. QLineEdit::setText() does not emit textEdited(), so the
// signal is emitted by hand; without it, code that listens for edits would not hear of the new
// text.
void _type(QLineEdit *input, const QString &text)
{
    input->setText(text);
    Q_EMIT input->textEdited(text);
}

// Whether a widget of a given name has painted; `first` runs at its first
// paint.
class PaintWatch : public QObject {
public:
    // A filter on the application sees the events of every widget before the widget does. The
    // watch can therefore be made before the window exists, and cannot miss the first paint.
    explicit PaintWatch(QString name) : _name(std::move(name)) { qApp->installEventFilter(this); }
    bool painted = false;
    std::function<void()> first;

protected:
    // Acts once, at the first paint event sent to a widget of that name, and before the widget
    // handles it. The flag is set before `first` runs, so a paint caused by the callback does not
    // run it again. Returning false lets the event go on to the widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == _name && !painted) {
            painted = true;
            if (first)
                first();
        }
        return false;
    }

private:
    QString _name;
};

} // namespace

// Each test builds its own FervApp after init() has put in fresh stores, a fresh back end and one
// saved connection. The helpers find widgets by object name, so renaming a widget in a screen
// breaks the tests here that look for it.
class TestSignInScreens : public QObject {
    Q_OBJECT

    TestCertificates _certificates;
    // Made anew in init() and deleted in cleanup(). Its parent is this object, which lives through
    // all the tests, so without the explicit delete the servers would pile up until the end.
    FakeBackend *_backend = nullptr;
    std::unique_ptr<FervApp> _app;

    // Searches the whole window, so it also finds widgets of a page that lies under another, such
    // as the password input while the company screen is on top. It gives null when nothing
    // matches, and many callers use the result at once.
    template<typename T> T *_find(const QString &name) const { return _app->findChild<T *>(name); }

    void _shot(const QString &name)
    {
        // An ordinary run writes no pictures. With the variable set to a directory, which must
        // exist already, the name "2-sign-in" becomes "2-sign-in.png" in it.
        if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            _app->grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + u'/' + name + ".png");
    }

    // Starts the program and signs in as "ana"; the company screen on top.
    CompanyWorkspace *_signIn()
    {
        // The assignment builds the new window before it destroys an old one, so a test that still
        // has a window open resets `_app` before it calls this.
        _app = std::make_unique<FervApp>(new FervAppController);
        _app->resize(1100, 720);
        _app->show();
        // QVERIFY returns without a value, so it cannot be used in a function that returns a
        // pointer. The helper returns null when a wait runs out, and the caller checks for that.
        if (!QTest::qWaitFor([this] { return qobject_cast<LoginScreen *>(_app->pages()->root()) != nullptr; }, TestSupport::waitLimitMs))
            return nullptr;
        auto *login = qobject_cast<LoginScreen *>(_app->pages()->root());
        // The root can already be the sign-in screen while its controller is still loading, so the
        // typing waits for this second condition too.
        if (!QTest::qWaitFor([login] { return login->controller()->loaded(); }, TestSupport::waitLimitMs))
            return nullptr;
        return _signInAgain();
    }

    CompanyWorkspace *_signInAgain()
    {
        // The sign-in screen must be showing with its button enabled, since a click on a disabled
        // button does nothing. The password is not what decides: "certa" succeeds because the
        // standing "Access" reply lists sessions whatever was typed.
        _type(_find<QLineEdit>("user"), "ana");
        _type(_find<QLineEdit>("password"), "certa");
        QTest::mouseClick(_find<QPushButton>("signIn"), Qt::LeftButton);
        // The company screen is put on top of the sign-in screen, so top() changes while root()
        // stays the same. Sign-out later brings the depth back to 1.
        if (!QTest::qWaitFor([this] { return qobject_cast<CompanyWorkspace *>(_app->pages()->top()) != nullptr; }, TestSupport::waitLimitMs))
            return nullptr;
        return qobject_cast<CompanyWorkspace *>(_app->pages()->top());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The certificates must exist before their authority can be trusted, and the trust must be
        // in place before a window makes its first HTTPS request. If either check fails, Qt Test
        // runs none of the test functions.
        QVERIFY(_certificates.make());
        QVERIFY(TlsTrust::addCertificateAuthorities(_certificates.authority()));
        AppLanguage::install(qApp);
    }

    void init()
    {
        // The expected texts are Portuguese. Following the device again, with the device set to
        // pt-PT, undoes a language chosen by an earlier test and keeps the result independent of
        // the machine's own language.
        PosLocaleController::followDevice();
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        // Stores in memory, new for each test, keep saved settings and sign-ins from passing from
        // one test to the next. They go in before the settings are saved below and before a window
        // is built.
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        QFile key(_certificates.key());
        QVERIFY(key.open(QIODevice::ReadOnly));
        // The server has to be listening before the settings are made, because they contain its
        // port.
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTls(QSslCertificate::fromPath(_certificates.certificate()).first(),
                                    QSslKey(key.readAll(), QSsl::Rsa)));
        // These are standing replies, given as often as they are asked for. A reply queued with
        // enqueue() is used once ahead of them, which is how a test gets one refusal followed by a
        // success. Company 1 is listed first and is the one the user lands in.
        _backend->setReply("Access", FakeBackend::ok(FakeBackend::rows({_session("1"), _session("2")}, "Session")));
        _backend->setReply("Company/Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Empresa", "1"}, {"Descricao", "Loja 1"}},
                                                              Row{{"Empresa", "2"}, {"Descricao", "Loja 2"}}})));
        // One connection only, which is why the sign-in screen keeps its "connections" list
        // hidden. `activeApiId` has to match the id of that entry.
        AppConfig settings;
        settings.apiConfigurations = {
            ApiConfiguration{"api_1", "Loja", QStringLiteral("127.0.0.1:%1").arg(_backend->port()), true}};
        settings.activeApiId = QStringLiteral("api_1");
        // run() returns when the save has ended, so the settings are there before a test builds
        // its window.
        QVERIFY(run(ConfigService().save(settings)).ok());
    }

    void cleanup()
    {
        // The window goes before the back end it talks to. Qt Test calls cleanup() after a failed
        // test as well, so a recording opener or a changed language does not reach the next one.
        _app.reset();
        UrlOpener::setInstance(nullptr);
        delete _backend;
        PosLocaleController::followDevice();
    }

    void startUpThenSignInThenSwitch()
    {
        // The steps of _signIn() are written out here, so that the start-up picture can be taken
        // and the sign-in screen checked before anything is typed.
        _app = std::make_unique<FervApp>(new FervAppController);
        _app->resize(1100, 720);
        _app->show();
        _shot("1-splash");
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_app->pages()->root()));
        auto *login = qobject_cast<LoginScreen *>(_app->pages()->root());
        QTRY_VERIFY(login->controller()->loaded());
        QCOMPARE(_app->windowTitle(), QStringLiteral("Ombrel FERV"));
        // The expected version is a fixed text and has to be changed together with the program's
        // version.
        QCOMPARE(_find<QLabel>("version")->text(), QStringLiteral("1.1.26+31"));
        QVERIFY(!_find<QComboBox>("connections")->isVisible());
        _shot("2-sign-in");

        // A wrong password shows the message and keeps the screen.
        _backend->enqueue("Access", FakeBackend::ok(FakeBackend::rows({}, "Session")));
        // The refusal comes from the reply queued above, a successful answer with no session rows.
        // It is used up by this attempt, so the next one gets the standing reply with two
        // sessions.
        _type(_find<QLineEdit>("user"), "ana");
        _type(_find<QLineEdit>("password"), "errada");
        QTest::mouseClick(_find<QPushButton>("signIn"), Qt::LeftButton);
        QTRY_VERIFY(TestSupport::isShown(_find<QLabel>("error")));
        QCOMPARE(_find<QLabel>("error")->text(),
                 QStringLiteral("Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe."));
        _shot("3-wrong-password");

        _type(_find<QLineEdit>("password"), "certa");
        // This attempt is sent with Return from the password input, where the first used the
        // button. The user name is not typed again because the refusal left it in place.
        QTest::keyClick(_find<QLineEdit>("password"), Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<CompanyWorkspace *>(_app->pages()->top()));
        auto *companies = qobject_cast<CompanyWorkspace *>(_app->pages()->top());
        // The list fills after the company screen has opened, so the count is waited for before
        // the current text is read.
        QTRY_COMPARE(TestSupport::countOf(_find<QComboBox>("company-selector")), 2);
        QCOMPARE(_find<QComboBox>("company-selector")->currentText(), QStringLiteral("Loja 1"));
        _shot("4-company");

        // A switch whose confirmation fails leaves the user in the restored company.
        _backend->setResponder("Company/Switch", [](const FakeBackend::Request &request) {
            // The answer depends on the company asked for. Asking for "2" brings a session of
            // company "9", which does not confirm the switch; asking for "1", the way back, brings
            // a session of "1". So the switch fails and the return succeeds.
            const QString target = request.children("xml").value(u"Empresa_Destino");
            return FakeBackend::ok(FakeBackend::rows({_session(target == u"1" ? "1" : "9")}));
        });
        auto *selector = _find<QComboBox>("company-selector");
        // setCurrentIndex() does not emit activated(), the signal of a choice made by the user, so
        // the test emits it after moving the index.
        selector->setCurrentIndex(1);
        Q_EMIT selector->activated(1);
        QTRY_VERIFY(!companies->controller()->switching());
        // Index 1 was picked, yet the controller still holds company 1. The message is waited for
        // separately, as it may appear after `switching()` turns false.
        QCOMPARE(companies->controller()->current().empresa, QStringLiteral("1"));
        QTRY_COMPARE(Toast::currentText(companies),
                     QStringLiteral("O servidor não confirmou a mudança de empresa. Continua em Loja 1."));
        _shot("5-switch-undone");

        // Signing out returns to the sign-in screen, ready again.
        QTest::mouseClick(companies->findChild<QPushButton *>("drawer-sign-out"), Qt::LeftButton);
        // A depth of 1 means that only the root, the sign-in screen, is left. Its button is then
        // waited for, because it may become enabled a little later.
        QTRY_COMPARE(_app->pages()->depth(), 1);
        QTRY_VERIFY(TestSupport::isEnabledNow(_find<QPushButton>("signIn")));
    }

    // A message under the inputs takes a line kept for it: "Entrar" stays
    // under the pointer that pressed it, whether the form was refused or
    // the server refused the sign-in.
    void aMessageLeavesEntrarWhereItWas_data()
    {
        // The two sizes bring out the two layouts of the form, and the button has to hold its
        // place in both.
        QTest::addColumn<QSize>("window");
        QTest::newRow("laptop, logo beside the form") << QSize(1366, 768);
        QTest::newRow("narrow, logo above the form") << QSize(720, 900);
    }

    void aMessageLeavesEntrarWhereItWas()
    {
        QFETCH(QSize, window);
        _app = std::make_unique<FervApp>(new FervAppController);
        _app->resize(window);
        _app->show();
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_app->pages()->root()));
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_app->pages()->root())->controller()->loaded());
        auto *signIn = _find<QPushButton>("signIn");
        QTRY_VERIFY(signIn->isVisible());
        // Layout changes are delivered as events. Handling them first makes the position measured
        // next the settled one.
        QCoreApplication::processEvents();
        // The position is taken relative to the window, not to the button's parent, so a shift of
        // any container around the button counts as a move too.
        const QPoint place = signIn->mapTo(_app.get(), QPoint(0, 0));
        _shot(QStringLiteral("2a-before-%1").arg(window.width()));
        auto *login = qobject_cast<LoginScreen *>(_app->pages()->root());
        // Nothing has been typed and the secure store is empty, so this click is refused by the
        // form itself. The later click, with both inputs filled, is refused by the server.
        QTest::mouseClick(signIn, Qt::LeftButton);
        QTRY_VERIFY(login->controller()->userError().has_value());
        // Without this the button could be compared before the layout has reacted to the message,
        // and the check would pass even if the message pushed it away.
        QCoreApplication::processEvents();
        QCOMPARE(signIn->mapTo(_app.get(), QPoint(0, 0)), place);
        _shot(QStringLiteral("2b-fill-in-%1").arg(window.width()));

        _backend->enqueue("Access", FakeBackend::ok(FakeBackend::rows({}, "Session")));
        _type(_find<QLineEdit>("user"), "ana");
        _type(_find<QLineEdit>("password"), "errada");
        QTest::mouseClick(signIn, Qt::LeftButton);
        QTRY_VERIFY(TestSupport::isShown(_find<QLabel>("error")));
        QCoreApplication::processEvents();
        // Compared with the first position again, not with the one after the first message, so
        // small moves cannot add up unseen.
        QCOMPARE(signIn->mapTo(_app.get(), QPoint(0, 0)), place);
        _shot(QStringLiteral("3b-refused-in-place-%1").arg(window.width()));
    }

    // The footer's link is the operator's web site, a place to visit: it
    // reads as a web site, never as an address of the server signed in to
    // (here the device's saved one), and opens the site in the browser.
    void footerNamesTheWebSiteNotTheServer()
    {
        // The recorder keeps the addresses it is asked to open, so no browser starts. The test
        // holds a shared pointer to it to read them afterwards.
        auto opener = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setInstance(opener);
        _app = std::make_unique<FervApp>(new FervAppController);
        _app->resize(1100, 720);
        _app->show();
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_app->pages()->root()));
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_app->pages()->root())->controller()->loaded());
        auto *site = _find<QPushButton>("website");
        QTRY_VERIFY(site->isVisible());
        // The expected address comes from the same configuration function as the program's, so the
        // test needs no change when the site does.
        const QUrl address(BrevantConfig::website());
        // The text begins with the bare host, has no scheme, and does not contain the back end's
        // port. A link that showed the saved server address would fail on the port.
        QVERIFY(site->text().startsWith(address.host()));
        QVERIFY(!site->text().contains(u"://"));
        QVERIFY(!site->text().contains(QString::number(_backend->port())));
        QVERIFY(site->font().underline());
        QVERIFY(!site->toolTip().isEmpty());
        QTest::mouseClick(site, Qt::LeftButton);
        // The whole list is compared, so a click that opened the site twice would fail as well.
        QCOMPARE(opener->opened, QList<QUrl>{address});
    }

    void switchBlocksTheKeyboardOfTheWholeWindow()
    {
        CompanyWorkspace *companies = _signIn();
        QVERIFY(companies);
        // QApplication::focusWidget() is null while no window of the program is active, and the
        // Tab presses below go to that widget.
        QVERIFY(QTest::qWaitForWindowActive(_app.get(), TestSupport::waitLimitMs));
        auto *workspace = qobject_cast<WorkspaceScreen *>(companies->workspace());
        QVERIFY(workspace);
        workspace->select(3); // a module with the search field
        auto *search = companies->findChild<QLineEdit *>("search");
        QTRY_VERIFY(search->isVisible());
        _backend->setResponder("Company/Switch", [](const FakeBackend::Request &) {
            // The delay keeps the switch under way while the keys and clicks below are tried. If
            // it were too short, `switching()` could turn false before the check that follows
            // them.
            FakeBackend::Reply reply = FakeBackend::ok(FakeBackend::rows({_session("2", _guid2)}));
            reply.delayMs = 1500;
            return reply;
        });
        // The sign-in that confirms the switch lists the new company first.
        _backend->setReply("Access",
                           FakeBackend::ok(FakeBackend::rows({_session("2", _guid2), _session("1")}, "Session")));
        // From here only requests made since the switch began are counted. The later check for
        // "Delivery.Query" relies on this to show that the typed letters started no search.
        _backend->clearRequests();
        auto *selector = _find<QComboBox>("company-selector");
        QTRY_COMPARE(selector->count(), 2);
        selector->setCurrentIndex(1);
        Q_EMIT selector->activated(1);
        // Checked without a wait: the switch must be under way as soon as the signal has been
        // handled, or a key pressed right after the choice could still reach the old company.
        QVERIFY(companies->controller()->switching());

        // Tab never reaches a control behind the veil, and typing goes nowhere.
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
        // Each press goes to the widget that has the focus at that moment, so the loop follows the
        // real tab order. Having no focus is accepted; having it inside the old workspace is not.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(!focus || !workspace->isAncestorOf(focus));
        }
        // The letters go first to the focused widget and then straight to the search field. QTest
        // delivers events to the widget it is given, so the second try passes by the focus, and
        // the field must still stay empty.
        QTest::keyClicks(QApplication::focusWidget(), "caf");
        QTest::keyClicks(search, "caf");
        QTest::mouseClick(search, Qt::LeftButton);
        // A sign-out here would bring the depth down to 1. The depth of 2 checked below shows that
        // neither Space nor the click got through.
        QTest::keyClick(companies->findChild<QPushButton *>("drawer-sign-out"), Qt::Key_Space);
        QTest::mouseClick(companies->findChild<QPushButton *>("drawer-sign-out"), Qt::LeftButton);
        QVERIFY(search->text().isEmpty());
        QVERIFY(companies->controller()->switching());
        QCOMPARE(_app->pages()->depth(), 2);

        // Waits for the delayed reply and for the sign-in that confirms it. Both name company 2,
        // so this switch holds, unlike the one in startUpThenSignInThenSwitch().
        QTRY_VERIFY(!companies->controller()->switching());
        QCOMPARE(companies->controller()->current().empresa, QStringLiteral("2"));
        QCOMPARE(_backend->requestsFor("Delivery.Query").size(), 0);
        QCOMPARE(_app->pages()->depth(), 2);

        // The new workspace takes keys again.
        auto *fresh = qobject_cast<WorkspaceScreen *>(companies->workspace());
        // A switch replaces the workspace. From here `workspace` serves only for this comparison
        // and `search` is not used again; both have to be looked up afresh.
        QVERIFY(fresh && fresh != workspace);
        fresh->select(3);
        auto *freshSearch = companies->findChild<QLineEdit *>("search");
        QTRY_VERIFY(freshSearch && freshSearch->isVisible());
        freshSearch->setFocus();
        QTest::keyClicks(freshSearch, "ab");
        QCOMPARE(freshSearch->text(), QStringLiteral("ab"));
    }

    void serverTextShowsAsWritten()
    {
        // A heading and a link are easy to notice if a label reads them as markup, and the same
        // text is reused for the list's error further down.
        const QString markup = QStringLiteral("<h1 style='color:green'>Aviso</h1><a href='x'>aqui</a>");
        // A database message in a fault reaches the user as the server wrote it.
        _backend->enqueue("Access", FakeBackend::status(500, FakeBackend::fault("SqlException: " + markup)));
        // The names in the session carry markup as well, because they are shown in places other
        // than the error messages.
        Row session = _session("1");
        session.insert(QStringLiteral("Utilizador"), QStringLiteral("<b>ana</b>"));
        session.insert(QStringLiteral("Descricao"), QStringLiteral("<i>Loja</i> 1"));
        // The fault queued above is still served first. The first sign-in therefore shows the
        // error, and the second, with the same inputs, gets this session.
        _backend->setReply("Access", FakeBackend::ok(FakeBackend::rows({session}, "Session")));
        _backend->setReply("Company/Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Empresa", "1"}, {"Descricao", "<i>Loja</i> 1"}},
                                                              Row{{"Empresa", "2"}, {"Descricao", "<u>Loja</u> 2"}}})));
        _backend->setReply("Home.Read",
                           FakeBackend::ok(FakeBackend::rows(
                               {Row{{"Tipo", "Indicador"}, {"Descricao", "<b>Vendas</b>"}, {"Valor", "12"}}})));
        // This failure is of another kind than the fault with status 500: the reply itself
        // succeeds, and one of its rows carries the error number and text.
        _backend->setReply("Delivery.Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Erro", "1"}, {"Erro_Texto", markup}}})));
        // Every label showing one of these texts shows it as written.
        const auto everyLabelPlain = [this] {
            // Goes through the labels that exist at the moment of the call, hidden ones included,
            // so it is called again after each change of screen. A QLabel left on its default
            // format, AutoText, fails here, since it may read such a text as rich text.
            for (QLabel *label : _app->findChildren<QLabel *>()) {
                if (label->text().contains(u'<') && label->textFormat() != Qt::PlainText) {
                    qWarning() << "shown as markup:" << label->objectName() << label->text();
                    return false;
                }
            }
            return true;
        };

        _app = std::make_unique<FervApp>(new FervAppController);
        _app->resize(1100, 720);
        _app->show();
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_app->pages()->root()));
        QTRY_VERIFY(qobject_cast<LoginScreen *>(_app->pages()->root())->controller()->loaded());
        _type(_find<QLineEdit>("user"), "ana");
        _type(_find<QLineEdit>("password"), "certa");
        QTest::mouseClick(_find<QPushButton>("signIn"), Qt::LeftButton);
        QTRY_VERIFY(TestSupport::isShown(_find<QLabel>("error")));
        // Looks for the opening tag only, since the message may have other words around the
        // server's text.
        QVERIFY(_find<QLabel>("error")->text().contains(u"<h1"));
        QVERIFY(everyLabelPlain());

        QTest::mouseClick(_find<QPushButton>("signIn"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<CompanyWorkspace *>(_app->pages()->top()));
        auto *companies = qobject_cast<CompanyWorkspace *>(_app->pages()->top());
        auto *workspace = qobject_cast<WorkspaceScreen *>(companies->workspace());
        QTRY_COMPARE(TestSupport::countOf(_find<QComboBox>("company-selector")), 2);
        QCOMPARE(_find<ElidedLabel>("user-name")->text(), QStringLiteral("<b>ana</b>"));
        QTRY_VERIFY(!workspace->controller()->loading());
        QVERIFY(everyLabelPlain());
        // A tool tip reads markup too: the company's shows its name as written.
        const QString tip = _find<QComboBox>("company-selector")->itemData(1, Qt::ToolTipRole).toString();
        // A tool tip has no plain text format to set, so its text must be escaped instead.
        // "<u>Loja</u> 2" becomes "&lt;u&gt;Loja&lt;/u&gt; 2", which is then displayed as the
        // original characters.
        QVERIFY(tip.contains(u"&lt;u&gt;Loja&lt;/u&gt; 2"));

        workspace->select(3);
        workspace->controller()->setSearchText(QStringLiteral("abc"), false);
        // The load is run directly so that the test knows when it has ended. ok() holds although
        // the server refused the query: the refusal ends up in the "load-error" label.
        QVERIFY(run(workspace->controller()->load()).ok());
        QCOMPARE(_find<QLabel>("load-error")->text(), markup);
        QVERIFY(everyLabelPlain());
        _shot("8-markup-as-text");
    }

    void passwordIsHiddenAgainAfterSignOut()
    {
        QVERIFY(_signIn());
        // The sign-in screen stays under the company screen, so these two pointers remain good
        // through the sign-outs, up to the reset of `_app`.
        auto *password = _find<QLineEdit>("password");
        auto *reveal = password->findChild<QAction *>("reveal-password");
        QVERIFY(reveal);
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        // Shown, then a sign-in and a sign-out: the next person sees dots.
        QTest::mouseClick(_find<QPushButton>("drawer-sign-out"), Qt::LeftButton);
        QTRY_COMPARE(_app->pages()->depth(), 1);
        QTRY_VERIFY(TestSupport::isEnabledNow(_find<QPushButton>("signIn")));
        reveal->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        // The tool tip tells what the next press would do, so it reads "Ocultar" while the
        // password is visible and "Mostrar" while it is hidden.
        QCOMPARE(reveal->toolTip(), QStringLiteral("Ocultar palavra-passe"));
        // Signs in with the password still revealed, so that hiding it again is left to the
        // program and not to the test.
        QVERIFY(_signInAgain());
        QTest::mouseClick(_find<QPushButton>("drawer-sign-out"), Qt::LeftButton);
        QTRY_COMPARE(_app->pages()->depth(), 1);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(reveal->toolTip(), QStringLiteral("Mostrar palavra-passe"));
        QCOMPARE(password->text(), QStringLiteral("certa")); // the inputs keep their text

        // A new sign-in screen starts hidden too.
        reveal->trigger();
        // The password was revealed again just before, so a setting that outlived the screen would
        // show in the next one. The reset also ends the life of `password` and `reveal`.
        _app.reset();
        QVERIFY(_signIn());
        QCOMPARE(_find<QLineEdit>("password")->echoMode(), QLineEdit::Password);
    }

    // The saved sign-in is asked for once the form has painted, and fills
    // it when it comes; what was typed first stays.
    void savedSignInFillsTheShownForm_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("nothing typed") << false;
        QTest::newRow("user typed first") << true;
    }

    void savedSignInFillsTheShownForm()
    {
        QFETCH(bool, typed);
        // This store holds back its answer to a read until release() is called, which lets the
        // test look at the form while the saved sign-in is still on its way.
        auto store = std::make_shared<GatedSecureStore>();
        SecureStore::setInstance(store);
        // Saved under the full service address, while the settings hold only host and port. The
        // form is filled only if the program arrives at this same address.
        QVERIFY(run(LoginCredentials::save(QStringLiteral("https://127.0.0.1:%1/service.asmx").arg(_backend->port()),
                                           "ana", "certa"))
                    .ok());
        PaintWatch form(QStringLiteral("password"));
        bool paintedWhenAsked = false;
        // Runs when the store is asked and notes whether the form had painted by then. It refers
        // to local variables, so it is taken out again at the end of the test.
        store->asking = [&] { paintedWhenAsked = form.painted; };
        _app = std::make_unique<FervApp>(new FervAppController);
        _app->resize(1100, 720);
        _app->show();
        // Exactly one read is expected. The checks that follow are made while it is held back: the
        // form is loaded, the button can be pressed and the password is still empty.
        QTRY_COMPARE(store->asked(), 1);
        QVERIFY(paintedWhenAsked);
        auto *login = qobject_cast<LoginScreen *>(_app->pages()->root());
        QVERIFY(login);
        QVERIFY(login->controller()->loaded());
        QVERIFY(_find<QPushButton>("signIn")->isEnabled());
        QCOMPARE(_find<QLineEdit>("password")->text(), QString());

        if (typed)
            _type(_find<QLineEdit>("user"), "rui");
        store->release(0);
        QTRY_VERIFY(login->controller()->credentialsSettled());
        // With nothing typed, the form takes "ana" and "certa". With "rui" typed first it keeps
        // "rui" and an empty password, as the saved password belongs to another user.
        QCOMPARE(_find<QLineEdit>("user")->text(), typed ? QStringLiteral("rui") : QStringLiteral("ana"));
        QCOMPARE(_find<QLineEdit>("password")->text(), typed ? QString() : QStringLiteral("certa"));
        store->asking = nullptr;
    }

    // With the desktop's store the keychain's module, and the Secret
    // Service's libraries with it, is opened only once the form has painted
    // (whether a Secret Service answers here or not).
    void keychainOpensAfterTheFormPainted()
    {
        // A library that is already mapped can no longer show when it was opened, so the test
        // counts only if nothing in this process has opened the module before.
        if (mappedLibraries().isEmpty() || mappedLibraries().contains("libbrevant_keychain"))
            QSKIP("no maps to read, or the keychain's module is open already");
        // This uses the real keychain, not a store in memory. The limit of ten seconds lets the
        // read come to an end even where no service answers.
        SecureStore::setInstance(std::make_shared<TimeLimitedSecureStore>(
            std::make_shared<KeychainSecureStore>(QStringLiteral("BrevantTest")), std::chrono::seconds(10)));
        PaintWatch form(QStringLiteral("password"));
        QByteArray atPaint;
        // The list is taken inside the first paint, because one read after the wait could already
        // contain the module.
        form.first = [&] { atPaint = mappedLibraries(); };
        _app = std::make_unique<FervApp>(new FervAppController);
        _app->resize(1100, 720);
        _app->show();
        QTRY_VERIFY(form.painted);
        auto *login = qobject_cast<LoginScreen *>(_app->pages()->root());
        QVERIFY(login);
        // The default limit of QTRY_VERIFY, five seconds, is shorter than the ten the store may
        // take, so a limit is given here.
        QTRY_VERIFY_WITH_TIMEOUT(login->controller()->credentialsSettled(), TestSupport::waitLimitMs);
        QVERIFY(!atPaint.contains("libbrevant_keychain"));
        QVERIFY(mappedLibraries().contains("libbrevant_keychain"));
    }

    void signInTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("signIn");
        QTest::addColumn<QString>("password");
        // Spanish shares "Entrar" with the Portuguese start, so in this row it is the password's
        // text that proves the change.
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
        // The language changes while the form is on screen, and the texts are compared at once
        // without a wait. They must be replaced in the same call, with no restart and no new
        // screen.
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
        // The same window goes to right-to-left and back. The way back matters because a direction
        // that was set once and then left would pass the first check alone.
        PosLocaleController::useConfiguredCode(QStringLiteral("ar"));
        QCOMPARE(_app->layoutDirection(), Qt::RightToLeft);
        _shot("6-arabic");
        PosLocaleController::useConfiguredCode(QStringLiteral("pt-PT"));
        QCOMPARE(_app->layoutDirection(), Qt::LeftToRight);
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The .moc include after
// it is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestSignInScreens)
#include "tst_sign_in_screens.moc"
