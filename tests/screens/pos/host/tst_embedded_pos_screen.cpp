// The point-of-sale host opened from the workspace: the screen chosen by
// the terminal kind, the access refusal, a change of kind through the
// settings, and the language in force before it, back however it closes.
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "platform/text_to_speech.h"
#include "pos/services/transport/pos_session_navigation.h"
#include "screens/pos/host/classic_pos_host.h"
#include "screens/pos/sales/classic_pos_screen.h"
#include "screens/pos/sales/classic_workspace.h"
#include "screens/pos/host/embedded_pos_controller.h"
#include "screens/pos/host/embedded_pos_screen.h"
#include "screens/pos/host/pos_terminal_screens.h"
#include "screens/workspace/workspace_controller.h"
#include "services/workspace/workspace_modules.h"
#include "screens/window/workspace_screen.h"
#include "services/client/brevant_service.h"
#include "services/settings/config_service.h"
#include "support/task_starter.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"
#include "widgets/dialogs.h"
#include "widgets/page_stack.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using Modules = WorkspaceModules::Index;

namespace {

// Sets no language, and the level is the only access flag: "1" lets the user in, "2" without
// further flags is refused.
BrevantSession _session(const QString &nivel)
{
    BrevantSession session{QStringLiteral("11111111-2222-3333-4444-555555555555"), QStringLiteral("1"),
                           QStringLiteral("Loja 1"), QStringLiteral("ana")};
    session.raw = Row{{"Nivel", nivel}};
    return session;
}

} // namespace

class TestEmbeddedPosScreen : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // Owns the pages shown in a test; cleanup() deletes the stack and does not delete the
    // workspace separately.
    PageStack *_stack = nullptr;
    WorkspaceScreen *_workspace = nullptr;
    // Shared with Dialogs, so a test can count the questions that were asked.
    std::shared_ptr<ScriptedDialogs> _dialogs;
    std::shared_ptr<MemoryPreferenceStore> _preferences;
    // The exit the last terminal screen was given.
    std::function<void()> _exit;

    // Writes the JSON text straight under the key ConfigService reads, replacing any earlier
    // record. It counts from the host's next read, so call it before _openPos() or before the
    // settings page closes.
    void _storeSettings(PosTerminal terminal, const QString &language)
    {
        AppConfig config;
        config.terminal = terminal;
        config.speechLocale = language;
        _preferences->values.insert(ConfigService::preferenceKey, QString::fromUtf8(config.toJsonText()));
    }

    // Returns once the workspace has finished loading, so a test can select a module at once. The
    // default level "1" passes the access check.
    void _showWorkspace(const QString &nivel = QStringLiteral("1"))
    {
        // Takes the address of the fake backend, which must therefore be listening already.
        auto service = BrevantService::create({.api = _backend->url().toString()});
        _stack = new PageStack;
        _workspace = new WorkspaceScreen(service, _session(nivel), [] { return new QLabel(QStringLiteral("Loja 1")); });
        _stack->setRoot(_workspace);
        _stack->resize(1100, 720);
        _stack->show();
        QTRY_VERIFY(!_workspace->controller()->loading());
    }

    EmbeddedPosScreen *_openPos()
    {
        _workspace->select(Modules::pos);
        EmbeddedPosScreen *host = nullptr;
        // Polls for two things: the top page has become the host (the cast gives null for other
        // pages), and its phase has left loading, whether to a terminal or to a refusal. A timeout
        // aborts through qFatal, because QVERIFY's bare return cannot be used in a function that
        // returns a value.
        if (!QTest::qWaitFor([&] {
                host = qobject_cast<EmbeddedPosScreen *>(_stack->top());
                return host && host->controller()->phase() != EmbeddedPosController::Phase::loading;
            }, TestSupport::waitLimitMs))
            qFatal("the point of sale did not open");
        return host;
    }

    void _shot(const QString &name)
    {
        // Lets pending layout and paint events run first, so that the picture shows the finished
        // page.
        QCoreApplication::processEvents();
        if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            _stack->window()->grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + u'/' + name + ".png");
    }

    // The label has no parent; whoever asked for the terminal screen takes it over.
    static QWidget *_terminal(const QString &name)
    {
        auto *screen = new QLabel(name);
        screen->setObjectName(name);
        return screen;
    }

private Q_SLOTS:
    void init()
    {
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        PosLocaleController::followDevice();
        _dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(_dialogs);
        _preferences = std::make_shared<MemoryPreferenceStore>();
        PreferenceStore::setInstance(_preferences);
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        auto speech = std::make_shared<MemoryTextToSpeech::State>();
        // The lambda holds the speech state by value, so it lives as long as the factory and is
        // shared by each object the factory makes.
        TextToSpeech::setFactory([speech] { return std::make_unique<MemoryTextToSpeech>(speech); });
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        // Requests a test has not scripted get an empty set of rows, so the workspace can finish
        // loading.
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        // Keeps the exit the host hands over, so a test can leave the way a terminal screen would.
        PosTerminalScreens::setCreatorForTesting(PosTerminal::balcao, [this](const PosScreenContext &context) {
            _exit = context.exit;
            return _terminal(QStringLiteral("counterScreen"));
        });
        PosTerminalScreens::setCreatorForTesting(
            PosTerminal::stock, [](const PosScreenContext &) { return _terminal(QStringLiteral("stockScreen")); });
    }

    void cleanup()
    {
        // The stack goes first, while the backend, dialogs and stores are still in place for pages
        // being torn down.
        delete _stack;
        _stack = nullptr;
        delete _backend;
        // The exit came from a host that no longer exists, so it must not be kept for the next
        // test.
        _exit = {};
        // The counter creator captures this object and must not stay registered beyond the test.
        PosTerminalScreens::setCreatorForTesting(PosTerminal::balcao, {});
        PosTerminalScreens::setCreatorForTesting(PosTerminal::stock, {});
        Dialogs::setInstance(nullptr);
        PreferenceStore::setInstance(nullptr);
        SecureStore::setInstance(nullptr);
        PosLocaleController::followDevice();
    }

    void theLanguageBeforeComesBackByAnyRoad_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("before"); // empty: following the device
        // Two starting languages by five ways out give ten rows, named for example "back button,
        // device".
        for (const QString before : {"de", ""}) {
            for (const char *road : {"back button", "terminal exit", "expired session", "pages cleared", "page gone"})
                QTest::addRow("%s, %s", road, before.isEmpty() ? "device" : "de")
                    << QString::fromLatin1(road) << before;
        }
    }

    void theLanguageBeforeComesBackByAnyRoad()
    {
        QFETCH(QString, road);
        QFETCH(QString, before);
        // fr-FR differs from both "de" and the pt-PT device, so the switch on opening and the
        // return on closing both show.
        _storeSettings(PosTerminal::balcao, QStringLiteral("fr-FR"));
        _showWorkspace();
        // Set after the workspace has loaded and just before the host opens, so this is the state
        // the host has to bring back.
        if (before.isEmpty())
            PosLocaleController::followDevice();
        else
            PosLocaleController::useConfiguredCode(before);
        QSignalSpy ended(_workspace, &WorkspaceScreen::closeRequested);

        EmbeddedPosScreen *host = _openPos();
        QCOMPARE(host->terminalScreen()->objectName(), QStringLiteral("counterScreen"));
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), QStringLiteral("fr-FR"));

        if (road == u"back button") {
            host->findChild<QToolButton *>("backToWorkspace")->click();
        } else if (road == u"terminal exit") {
            _exit();
        } else if (road == u"expired session") {
            // Started without waiting for it; the checks below poll until the warning has been
            // answered and the host has closed.
            TaskStarter::start(this, PosSessionNavigation::warnAndReturnToLogin());
        } else if (road == u"pages cleared") {
            _stack->popAbove(_stack->root());
        } else {
            // Destroys the page without popping it, so the language must return and the stack must
            // drop the page with no closing step run beforehand.
            delete host;
        }
        QTRY_COMPARE(_stack->top(), static_cast<QWidget *>(_workspace));
        // Following the device means no configured code at all, which value_or turns into the
        // empty text held in that row.
        QTRY_COMPARE(PosLocaleController::configuredCode().value_or(QString()), before);
        // Only an expired session ends the workspace.
        if (road == u"expired session") {
            QTRY_COMPARE(ended.size(), 1);
            QCOMPARE(_dialogs->asked().size(), 1);
        } else {
            // An absence cannot be polled for, so a short wait gives a wrongly sent closeRequested
            // time to arrive.
            QTest::qWait(20);
            QCOMPARE(ended.size(), 0);
            QVERIFY(_dialogs->asked().isEmpty());
        }
        // Whatever the way out, the closed host must leave no expired-session handler behind.
        QVERIFY(!PosSessionNavigation::hasExpiredHandler());
    }

    void withoutSettingsTheCounterKindAndTheSessionLanguage()
    {
        // mesaZero shows the classic point of sale (its way out is the
        // terminal exit tested above).
        _showWorkspace();
        QSignalSpy ended(_workspace, &WorkspaceScreen::closeRequested);
        EmbeddedPosScreen *host = _openPos();
        QCOMPARE(host->controller()->terminal(), PosTerminal::mesaZero);
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), QStringLiteral("pt-PT"));
        QCOMPARE(host->findChild<QLabel *>("posTitle")->text(), QStringLiteral("POS · Loja 1"));
        // The bar holds back, title and settings, nothing more.
        QStringList barButtons;
        // The search starts at the bar, the back button's parent, because findChildren descends
        // through the whole tree and from the host could also collect tool buttons of the classic
        // screen.
        for (const QToolButton *button :
             host->findChild<QToolButton *>("backToWorkspace")->parentWidget()->findChildren<QToolButton *>())
            barButtons << button->objectName();
        QCOMPARE(barButtons, (QStringList{"backToWorkspace", "posSettings"}));
        // No test creator is set for mesaZero, so the real classic host is built here.
        auto *classic = qobject_cast<ClassicPosHost *>(host->terminalScreen());
        QVERIFY(classic);
        QCOMPARE(classic->workspace()->terminal(), PosTerminal::mesaZero);
        // The classic host has a page stack of its own, apart from the workspace's, with the sales
        // screen at its root.
        QCOMPARE(classic->stack()->root(), static_cast<QWidget *>(classic->screen()));
        _shot("pos-host-classic");
        QCOMPARE(ended.size(), 0);
    }

    void aRefusedUserSeesWhy()
    {
        _storeSettings(PosTerminal::balcao, QStringLiteral("pt-PT"));
        _showWorkspace(QStringLiteral("2"));
        EmbeddedPosScreen *host = _openPos();
        // A refusal builds no terminal screen at all; the notice stands in its place.
        QVERIFY(!host->terminalScreen());
        auto *denied = host->findChild<QLabel *>("posAccessDenied");
        QVERIFY(denied->isVisible());
        QCOMPARE(denied->text(), PosText::current().posAccessDenied());
        _shot("pos-host-denied");
    }

    void aNewKindFromTheSettingsShowsWithoutReopening()
    {
        _storeSettings(PosTerminal::balcao, QStringLiteral("pt-PT"));
        _showWorkspace();
        EmbeddedPosScreen *host = _openPos();
        // A QPointer turns null when its widget is destroyed, which is how the test later sees
        // that the old screen was deleted and not just hidden.
        QPointer<QWidget> counter = host->terminalScreen();
        QCOMPARE(counter->objectName(), QStringLiteral("counterScreen"));

        // Not awaited, because configure() opens the settings page and the test itself has to
        // close it.
        TaskStarter::start(this, host->configure());
        QTRY_COMPARE(_stack->top()->objectName(), QStringLiteral("posConfigPage"));
        // The record changes behind the open page, so the new kind can only show if the host reads
        // the settings again once the page closes.
        _storeSettings(PosTerminal::stock, QStringLiteral("pt-PT"));
        _stack->pop(_stack->top());
        QTRY_VERIFY(host->terminalScreen() && host->terminalScreen()->objectName() == u"stockScreen");
        QCOMPARE(_stack->top(), static_cast<QWidget *>(host));
        // Polled, since the old screen may be deleted a little after the new one appears.
        QTRY_VERIFY(!counter);

        // The same kind again keeps its screen.
        QPointer<QWidget> stock = host->terminalScreen();
        TaskStarter::start(this, host->configure());
        QTRY_COMPARE(_stack->top()->objectName(), QStringLiteral("posConfigPage"));
        _stack->pop(_stack->top());
        QTRY_COMPARE(host->controller()->phase(), EmbeddedPosController::Phase::ready);
        // Compares the object itself, not its name: a rebuilt stock screen would carry the same
        // name but lose its state.
        QCOMPARE(host->terminalScreen(), stock.data());
    }
};

// Widgets need a full QApplication, which this macro creates when Qt Widgets is in use.
QTEST_MAIN(TestEmbeddedPosScreen)
#include "tst_embedded_pos_screen.moc"
