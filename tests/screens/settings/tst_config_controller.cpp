// The device settings page without a window: first start, the server list
// and its checks, the save that keeps what the page does not show, and the
// PIN lock.
#include "task_runner.h"

#include "platform/bluetooth_printer_link.h"
#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "platform/text_to_speech.h"
#include "pos/services/device/configuration_pin_service.h"
#include "pos/services/transport/shared_functions.h"
#include "screens/settings/config_controller.h"
#include "screens/settings/config_voice_options.h"
#include "services/settings/config_service.h"
#include "support/brevant_config.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

namespace {

// Stands in for a PIN dialog. Both arguments are taken by value, so the coroutine frame holds its
// own share of the counter and a copy of the answer: a test that flips the answer later changes
// the next prompt, not one already started. Counting the calls lets a test tell a prompt that was
// refused from one that never came up.
QCoro::Task<bool> _answer(bool answer, std::shared_ptr<int> asked)
{
    ++*asked;
    co_return answer;
}

// Every field away from its default, so a field the save forgets shows.
AppConfig _fullRecord()
{
    AppConfig config;
    config.apiConfigurations = {ApiConfiguration{"api_1", "Loja", "loja.example/app", true},
                                ApiConfiguration{"api_2", "Armazém", "armazem.example", false}};
    // The active entry's address is held twice, in api_1 and in server and useHttps below, and the
    // two must agree. A test that edits the entry has to expect both places to change.
    config.activeApiId = QStringLiteral("api_1");
    config.server = QStringLiteral("loja.example/app");
    config.useHttps = true;
    config.showUpdates = false;
    config.allowBiometricLogin = false;
    config.biometricLoginMode = BiometricLoginMode::automatic;
    config.testCountry = TestCountry::brazil;
    config.printerType = PrinterType::ip;
    config.printerPaperSize = PrinterPaperSize::mm80;
    config.bluetoothPrinterName = QStringLiteral("Balcão BT");
    config.bluetoothPrinterMac = QStringLiteral("00:11:22:33:44:55");
    config.printerIp = QStringLiteral("192.168.1.50:9100");
    config.terminal = PosTerminal::balcao;
    config.aiMode = AiMode::disabled;
    config.aiModelProfile = AiModelProfile::lento;
    config.speechLocale = QStringLiteral("en-GB");
    config.aiResource = AiResource::openai;
    config.inputMode = VoiceInputMode::conversation;
    config.responseMode = ResponseMode::voiceAndText;
    config.ttsVoiceName = QStringLiteral("Daniel");
    config.ttsVoiceLocale = QStringLiteral("en-GB");
    // The blanks around the port matter: savingKeepsWhatThePageDoesNotShow compares the whole
    // record, so a save that trimmed this value would fail there.
    config.scaleComPort = QStringLiteral(" /dev/ttyUSB0 ");
    config.scaleBaudRate = 19200;
    config.scaleParity = ScaleParity::even;
    config.scaleProtocol = ScaleProtocol::dibal;
    return config;
}

} // namespace

// Drives ConfigController against in-memory stores installed as the program's instances. A test
// usually writes a record with _store(), builds the page's controller with _load(), edits through
// its setters, calls _save() and reads the result back with _stored(). The first and last steps go
// through ConfigService rather than the controller, so a mistake in the controller cannot hide
// itself. The PIN dialogs are replaced by the two answers and two counters below.
class TestConfigController : public QObject {
    Q_OBJECT

    std::shared_ptr<MemoryPreferenceStore> _preferences;
    std::shared_ptr<MemorySecureStore> _secure;
    // Shared with the speech engines the factory makes, so the state lives as long as the last of
    // them.
    std::shared_ptr<MemoryTextToSpeech::State> _speech;
    // Owns the page under test. _load() replaces it, so a pointer from an earlier _load() is dead
    // after the next one.
    std::unique_ptr<ConfigController> _controller;
    std::shared_ptr<int> _verifyAsked;
    std::shared_ptr<int> _createAsked;
    // Read when a prompt is called, not when the controller is built, so a test can change the
    // answer between two steps on the same page.
    bool _verifyAnswer = false;
    bool _createAnswer = false;

    // QVERIFY leaves this helper, not the test that called it: after a failed save the test is
    // marked as failed but runs on. Call it before _load(), which reads the record.
    void _store(const AppConfig &config) { QVERIFY(run(ConfigService().save(config)).ok()); }

    // The outer optional is the task's result and the inner one says whether a record exists, so
    // an empty return means that nothing has been saved yet.
    std::optional<AppConfig> _stored() { return *run(ConfigService().load()).value; }

    // The prompts are set before load() because a locked page asks for the PIN by itself soon
    // after loading. A failure ends the program with qFatal, since QVERIFY cannot be used in a
    // function that returns a value. The pointer returned still belongs to _controller.
    ConfigController *_load()
    {
        _controller = std::make_unique<ConfigController>();
        _controller->setPinPrompts([this] { return _answer(_verifyAnswer, _verifyAsked); },
                                   [this] { return _answer(_createAnswer, _createAsked); });
        if (!run(_controller->load()).ok())
            qFatal("the settings did not load");
        return _controller.get();
    }

    // Gives the page's own verdict: false when a field was refused or the write failed, true when
    // the record was stored.
    bool _save() { return *run(_controller->save()).value; }

private Q_SLOTS:
    void initTestCase() { QVERIFY(run(BvTranslations::load()).ok()); }

    void init()
    {
        // A test can leave a configured language behind, as savingChangesOnlyWhatWasEdited does
        // with en-GB. Going back to the device's language, fixed here to pt-PT, keeps the
        // Portuguese messages compared below independent of test order and of the machine.
        PosLocaleController::followDevice();
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        _preferences = std::make_shared<MemoryPreferenceStore>();
        _secure = std::make_shared<MemorySecureStore>();
        // New stores for each test mean no settings and no PIN carry over, so a test that stores
        // nothing sees a first start.
        PreferenceStore::setInstance(_preferences);
        SecureStore::setInstance(_secure);
        _speech = std::make_shared<MemoryTextToSpeech::State>();
        // The init-capture copies the shared pointer into the factory. Naming the member directly
        // would capture this instead and follow whatever _speech points to later.
        TextToSpeech::setFactory([speech = _speech] { return std::make_unique<MemoryTextToSpeech>(speech); });
        _verifyAsked = std::make_shared<int>(0);
        _createAsked = std::make_shared<int>(0);
        _verifyAnswer = false;
        _createAnswer = false;
    }

    void cleanup()
    {
        // The controller goes first, while the factory and the language it was built with are
        // still in place.
        _controller.reset();
        TextToSpeech::setFactory({});
        PosLocaleController::followDevice();
    }

    // Only the Brazilian tag gives Brazil. Spain and a tag without a region both give Portugal,
    // which makes Portugal the fallback and not just the match for pt-PT.
    void firstStartOffersTheBuiltInServer_data()
    {
        QTest::addColumn<QString>("deviceTag");
        QTest::addColumn<int>("country");
        QTest::newRow("Brazil") << "pt-BR" << int(TestCountry::brazil);
        QTest::newRow("Portugal") << "pt-PT" << int(TestCountry::portugal);
        QTest::newRow("Spain") << "es-ES" << int(TestCountry::portugal);
        QTest::newRow("no region") << "en" << int(TestCountry::portugal);
    }

    void firstStartOffersTheBuiltInServer()
    {
        QFETCH(QString, deviceTag);
        QFETCH(int, country);
        // Replaces the pt-PT tag from init(). It has to come before _load(), where the first-start
        // values are worked out.
        PosLocaleController::setDeviceLanguageTagForTesting(deviceTag);
        ConfigController *page = _load();
        QVERIFY(!page->loading());
        QVERIFY(!page->locked());
        // Nothing is stored, so the page offers a single ready-made entry. It is also the last one
        // left, which is why deleting is refused below.
        const QList<ApiConfiguration> builtIn{ApiConfiguration{"api_1", "POS", BrevantConfig::defaultServer(), true}};
        QCOMPARE(page->entries(), builtIn);
        QCOMPARE(page->selectedId(), QStringLiteral("api_1"));
        QVERIFY(!page->canDelete());
        QCOMPARE(int(page->testCountry()), country);
        QCOMPARE(page->apiPreview(), "https://" + BrevantConfig::defaultServer() + "/service.asmx");
    }

    void firstStartPrinterFollowsTheAdapter_data()
    {
        QTest::addColumn<bool>("adapter");
        QTest::addColumn<int>("printer");
        QTest::newRow("Bluetooth adapter") << true << int(PrinterType::bluetooth);
        QTest::newRow("no adapter: network") << false << int(PrinterType::ip);
    }

    void firstStartPrinterFollowsTheAdapter()
    {
        QFETCH(bool, adapter);
        QFETCH(int, printer);
        auto bluetooth = std::make_shared<MemoryBluetoothPrinterFacility>();
        bluetooth->adapter = adapter;
        // The facility is installed just around the load and taken out before the first check.
        // QCOMPARE returns from the test on a mismatch, so removing it afterwards could leave it
        // in place for later tests.
        BluetoothPrinterFacility::setInstance(bluetooth);
        ConfigController *page = _load();
        BluetoothPrinterFacility::setInstance(nullptr);
        QCOMPARE(int(page->printerType()), printer);
        // A stored choice stays whatever the adapter.
        AppConfig record = _fullRecord();
        // Runs for both rows, and the one without an adapter is the telling one: a first start
        // would pick the network printer there, but the stored Bluetooth choice must win.
        record.printerType = PrinterType::bluetooth;
        _store(record);
        BluetoothPrinterFacility::setInstance(bluetooth);
        page = _load();
        BluetoothPrinterFacility::setInstance(nullptr);
        QCOMPARE(page->printerType(), PrinterType::bluetooth);
    }

    void addingPicksTheNextFreeId_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("added");
        // With api_1 and api_3 stored, the new entry becomes api_4. The hole at api_2 is not
        // filled, so the id of a deleted entry does not come back here.
        QTest::newRow("gap") << QStringList{"api_1", "api_3"} << "api_4";
        QTest::newRow("in a row") << QStringList{"api_1", "api_2"} << "api_3";
    }

    void addingPicksTheNextFreeId()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, added);
        AppConfig config;
        for (const QString &id : ids)
            config.apiConfigurations.append(ApiConfiguration{id, id, id + ".example", true});
        _store(config);
        ConfigController *page = _load();
        page->addApi();
        QCOMPARE(page->selectedId(), added);
        // mid(4) drops the "api_" prefix, so api_4 is expected under the name "API 4", with the
        // built-in server and https. It is appended at the end and selected at once.
        QCOMPARE(page->entries().last(),
                 (ApiConfiguration{added, "API " + added.mid(4), BrevantConfig::defaultServer(), true}));
        QCOMPARE(page->nameText(), "API " + added.mid(4));
        QVERIFY(page->canDelete());
        // Deletes the entry just added, as it is the selected one. The selection then goes to the
        // first entry, not to the neighbour: in the "gap" row that is api_1, not api_3.
        page->deleteApi();
        QCOMPARE(page->entries().size(), ids.size());
        QCOMPARE(page->selectedId(), ids.first());
    }

    void switchingEntriesKeepsTheEdits()
    {
        _store(_fullRecord());
        ConfigController *page = _load();
        page->setNameText(QStringLiteral("Loja Nova"));
        page->setServerText(QStringLiteral("nova.example"));
        // Selecting another entry must first put the edited fields back into the entry being left.
        // Without that step the typed name and server would be lost when the fields are filled
        // from api_2. Nothing is saved in this test, so the edits live in the controller alone.
        page->selectApi(QStringLiteral("api_2"));
        QCOMPARE(page->nameText(), QStringLiteral("Armazém"));
        QCOMPARE(page->entries().first(), (ApiConfiguration{"api_1", "Loja Nova", "nova.example", true}));
        page->selectApi(QStringLiteral("api_1"));
        QCOMPARE(page->serverText(), QStringLiteral("nova.example"));
    }

    // The field takes what the point-of-sale transport takes, as a bare
    // server: the scheme is the switch's.
    void serverFieldFollowsTheTransportsCheck_data()
    {
        QTest::addColumn<QString>("typed");
        // Holds the key of a message, not its wording. An empty key means that the address is
        // accepted.
        QTest::addColumn<QString>("message");
        QTest::newRow("host") << "loja.example"
                              << "";
        QTest::newRow("host and port") << "127.0.0.1:47300"
                                       << "";
        QTest::newRow("path") << "loja.example/app"
                              << "";
        // Outer blanks, an upper-case scheme, the service path in other letters and a closing
        // slash are all forgiven, so a full address can be pasted.
        QTest::newRow("scheme and service path") << " HTTPS://loja.example/app/Service.asmx/ "
                                                 << "";
        // An http address is accepted, but its scheme is not kept: the saved entry is checked
        // below to use https.
        QTest::newRow("plain http") << "http://loja.example"
                                    << "";
        QTest::newRow("empty") << ""
                               << "serverRequired";
        QTest::newRow("blanks") << "   "
                                << "serverRequired";
        // A scheme or a service path with nothing else counts as a missing server, not as a
        // malformed one, so the user is told to enter a server.
        QTest::newRow("scheme alone") << "https://"
                                      << "serverRequired";
        QTest::newRow("service path alone") << "/service.asmx"
                                            << "serverRequired";
        QTest::newRow("other scheme") << "ftp://loja.example"
                                      << "serverOnly";
        QTest::newRow("user part") << "ana@loja.example"
                                   << "serverOnly";
        QTest::newRow("user and password") << "ana:segredo@loja.example"
                                           << "serverOnly";
        QTest::newRow("blank inside") << "loja exemplo"
                                      << "serverOnly";
        QTest::newRow("no host") << ":8080"
                                 << "serverOnly";
    }

    void serverFieldFollowsTheTransportsCheck()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        const auto error = ConfigController::validateServer(typed);
        QCOMPARE(error.value_or(QString()), message);
        QString server = ApiConfiguration::normalizeServer(typed);
        server = ApiConfiguration::normalizeServer(server);
        if (!server.isEmpty()) {
            const bool transportTakesIt =
                SharedFunctions::normalizeApiUri("https://" + server + "/service.asmx").has_value()
                && !server.contains("://");
            QCOMPARE(!error.has_value(), transportTakesIt);
        }

        // The same text now goes through the page, which shows that save() applies the check
        // tested above and that the preview matches what is stored.
        ConfigController *page = _load();
        page->setServerText(typed);
        if (message.isEmpty())
            QCOMPARE(page->apiPreview(), "https://" + server + "/service.asmx");
        const bool saved = _save();
        QCOMPARE(saved, message.isEmpty());
        if (!saved) {
            QCOMPARE(page->serverError(), std::optional<QString>(message));
            QCOMPARE(page->text().config(message),
                     message == u"serverOnly" ? QStringLiteral("Use só o servidor; escolha HTTPS no botão")
                                              : QStringLiteral("Informe o servidor da API"));
            // The store was empty before, so a missing record proves that a refused save wrote
            // nothing, not even the built-in entry.
            QVERIFY(!_stored());
        } else {
            QCOMPARE(_stored()->activeApi().server, server);
            QVERIFY(_stored()->activeApi().useHttps);
        }
    }

    void nameIsChecked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("spaces") << "   "
                                << "descriptionRequired";
        // The limit is 15 characters, counted after trimming. "Loja de Coimbra1" has 16 and is
        // refused. The next row has 19 as typed but 15 without its outer blanks, and is stored
        // trimmed.
        QTest::newRow("sixteen") << "Loja de Coimbra1"
                                 << "maxCharacters";
        QTest::newRow("fifteen with blanks around") << "  Loja de Coimbra  "
                                                    << "";
    }

    void nameIsChecked()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        ConfigController *page = _load();
        page->setNameText(name);
        QCOMPARE(_save(), message.isEmpty());
        QCOMPARE(page->nameError().value_or(QString()), message);
        if (message.isEmpty())
            QCOMPARE(_stored()->activeApi().description, QStringLiteral("Loja de Coimbra"));
        // Editing the field clears its message until the next save.
        page->setNameText(QStringLiteral("x"));
        QVERIFY(!page->nameError());
    }

    void savingKeepsWhatThePageDoesNotShow()
    {
        const AppConfig record = _fullRecord();
        _store(record);
        // The raw text is kept as well as the parsed record, because comparing records alone would
        // miss a change in how the document is written. Saving an untouched page must give back
        // the same text.
        const QString before = _preferences->values.value(ConfigService::preferenceKey);
        ConfigController *page = _load();
        QSignalSpy closed(page, &ConfigController::closeRequested);
        QVERIFY(_save());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(*_stored(), record);
        QCOMPARE(_preferences->values.value(ConfigService::preferenceKey), before);
    }

    void savingChangesOnlyWhatWasEdited()
    {
        AppConfig record = _fullRecord();
        // The entry starts on plain http, in both places that hold the flag, so the switch to
        // https expected below really comes from the save.
        record.apiConfigurations.first().useHttps = false;
        record.useHttps = false;
        _store(record);
        ConfigController *page = _load();
        // A full address is typed, but the bare server is stored: scheme and service path are cut
        // off, leaving nova.example.
        page->setServerText(QStringLiteral("https://nova.example/service.asmx"));
        page->setTerminal(PosTerminal::vendedor);
        page->setPrinterIpText(QStringLiteral("  10.0.0.9 "));
        page->voice()->setResponseMode(ResponseMode::textOnly);
        QVERIFY(_save());

        AppConfig expected = record;
        expected.apiConfigurations.first() = ApiConfiguration{"api_1", "Loja", "nova.example", true};
        expected.server = QStringLiteral("nova.example");
        expected.useHttps = true; // the page always saves https for the edited entry
        expected.terminal = PosTerminal::vendedor;
        expected.printerIp = QStringLiteral("10.0.0.9");
        expected.responseMode = ResponseMode::textOnly;
        // This record held openai and conversation. They come back as other values once the page
        // has been edited, while the untouched save in savingKeepsWhatThePageDoesNotShow keeps
        // both.
        expected.aiResource = AiResource::ukz;
        expected.inputMode = VoiceInputMode::button;
        QCOMPARE(*_stored(), expected);
        // The program's language is now the record's en-GB, no longer the device's pt-PT. That
        // outlives the controller, hence the reset in init() and cleanup().
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>("en-GB"));
    }

    // A document written by another version of the program: the keys this
    // one does not know survive a save from the page, as they were.
    void savingKeepsKeysThisVersionDoesNotKnow()
    {
        QJsonObject document = _fullRecord().toJson();
        document.insert(QStringLiteral("kioskMode"), true);
        document.insert(QStringLiteral("drawer"), QJsonObject{{"pulse", 120}, {"pins", QJsonArray{2, 5}}});
        document.insert(QStringLiteral("receiptFooter"), QStringLiteral("Obrigado, volte sempre"));
        // Inside a server entry too, also when the page edits that entry.
        QJsonArray entries = document.value("apiConfigurations").toArray();
        QJsonObject first = entries.first().toObject();
        first.insert(QStringLiteral("certificatePin"), QStringLiteral("sha256/abc"));
        first.insert(QStringLiteral("timeouts"), QJsonObject{{"read", 30}});
        // Qt's JSON getters return copies. The changed entry must go back into the array, and the
        // array back into the document, or the extra keys would never reach the store.
        entries.replace(0, first);
        document.insert(QStringLiteral("apiConfigurations"), entries);
        // Written straight into the store, because going through AppConfig could drop the very
        // keys under test.
        _preferences->values.insert(ConfigService::preferenceKey,
                                    QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)));
        ConfigController *page = _load();
        page->setTerminal(PosTerminal::vendedor);
        page->setServerText(QStringLiteral("nova.example"));
        QVERIFY(_save());
        const QJsonObject saved =
            QJsonDocument::fromJson(_preferences->values.value(ConfigService::preferenceKey).toUtf8()).object();
        QCOMPARE(saved.value("kioskMode"), QJsonValue(true));
        QCOMPARE(saved.value("drawer"), document.value("drawer"));
        QCOMPARE(saved.value("receiptFooter"), document.value("receiptFooter"));
        QCOMPARE(saved.value("terminal").toString(), QStringLiteral("vendedor"));
        // The same number of keys at the top level shows that the save neither lost nor added one,
        // beyond the keys compared by name.
        QCOMPARE(saved.size(), document.size());
        const QJsonObject savedEntry = saved.value("apiConfigurations").toArray().first().toObject();
        // The server changed while its neighbours in the same object stayed, so the save has to
        // merge into the stored entry instead of writing a new one.
        QCOMPARE(savedEntry.value("server").toString(), QStringLiteral("nova.example"));
        QCOMPARE(savedEntry.value("certificatePin"), first.value("certificatePin"));
        QCOMPARE(savedEntry.value("timeouts"), first.value("timeouts"));
    }

    void aFailedSaveSaysSoAndStays()
    {
        _store(_fullRecord());
        ConfigController *page = _load();
        page->setTerminal(PosTerminal::mesaZero);
        // Set after _store() and _load(), because _store() needs a store that still accepts
        // writes.
        _preferences->refuseWrites = true;
        QSignalSpy notices(page, &ConfigController::notice);
        QSignalSpy closed(page, &ConfigController::closeRequested);
        QVERIFY(!_save());
        QCOMPARE(closed.count(), 0);
        QVERIFY(!page->saving());
        QCOMPARE(notices.count(), 1);
        // The notice carries English text even though the device language is pt-PT. In
        // tst_config_screen.cpp the toast for the same refused write shows the Portuguese wording.
        QCOMPARE(notices.first().first().toString(), QStringLiteral("The settings could not be saved."));
        QCOMPARE(_stored()->terminal, PosTerminal::balcao);
    }

    void aPinLocksThePage()
    {
        // The PIN must exist before the page loads, because load() decides whether the page starts
        // locked.
        QVERIFY(run(ConfigurationPinService().setPin(QStringLiteral("1234"))).ok());
        ConfigController *page = _load();
        QVERIFY(page->pinEnabled());
        QVERIFY(page->locked());
        // The page asks at once, after its first frame.
        QTRY_COMPARE(*_verifyAsked, 1);
        QVERIFY(page->locked());

        // The first prompt was answered with false and left the page locked. unlock() asks again,
        // and this time the answer lets the user in.
        _verifyAnswer = true;
        QVERIFY(run(page->unlock()).ok());
        QVERIFY(!page->locked());

        // Inactive means that the program is still visible but not in front, as when another
        // window takes the focus. That must not lock the page; being hidden must.
        page->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!page->locked());
        page->applicationStateChanged(Qt::ApplicationHidden);
        QVERIFY(page->locked());
    }

    void anUnreadablePinStateLocksToo()
    {
        // With the secure store failing, the page cannot tell whether a PIN exists. It takes the
        // strict side and locks.
        _secure->unavailable = true;
        ConfigController *page = _load();
        QVERIFY(page->locked());
    }

    void switchingThePinOffNeedsThePin()
    {
        QVERIFY(run(ConfigurationPinService().setPin(QStringLiteral("1234"))).ok());
        // Set before loading, so the prompt the page raises by itself unlocks it without a call to
        // unlock().
        _verifyAnswer = true;
        ConfigController *page = _load();
        QTRY_VERIFY(!page->locked());

        _verifyAnswer = false;
        // The task ends well although the PIN was refused: ok() says that the step ran, not that
        // the PIN is off. The outcome is therefore read from the page and from the service.
        QVERIFY(run(page->setPinEnabled(false)).ok());
        QVERIFY(page->pinEnabled());
        QVERIFY(run(ConfigurationPinService().isEnabled()).value.value());

        // A PIN that cannot be removed stays on, and the page says so.
        _verifyAnswer = true;
        // Set after the page has loaded and been unlocked. The prompt is faked and needs no store,
        // so what fails here is the removal itself.
        _secure->unavailable = true;
        QSignalSpy notices(page, &ConfigController::notice);
        QVERIFY(run(page->setPinEnabled(false)).ok());
        QVERIFY(page->pinEnabled());
        QCOMPARE(notices.count(), 1);

        _secure->unavailable = false;
        QVERIFY(run(page->setPinEnabled(false)).ok());
        QVERIFY(!page->pinEnabled());
        QVERIFY(!page->locked());
        QVERIFY(!run(ConfigurationPinService().isEnabled()).value.value());
    }

    void switchingThePinOnAndChangingIt()
    {
        ConfigController *page = _load();
        QVERIFY(run(page->setPinEnabled(true)).ok());
        QCOMPARE(*_createAsked, 1);
        QVERIFY(!page->pinEnabled()); // the dialog was cancelled

        _createAnswer = true;
        QVERIFY(run(page->setPinEnabled(true)).ok());
        // The faked prompt stores no PIN, so the page switches on the strength of the prompt's
        // answer alone. It also stays unlocked: setting a PIN must not shut out the person who
        // just chose it.
        QVERIFY(page->pinEnabled());
        QVERIFY(!page->locked());

        // Changing asks for the old PIN first; a wrong one asks no more.
        QVERIFY(run(page->changePin()).ok());
        QCOMPARE(*_verifyAsked, 1);
        // Still 2, one for the cancelled dialog and one for the accepted one: the refused old PIN
        // stopped changePin() before it asked for a new one. With the right PIN the count goes to
        // 3.
        QCOMPARE(*_createAsked, 2);
        _verifyAnswer = true;
        QVERIFY(run(page->changePin()).ok());
        QCOMPARE(*_createAsked, 3);
        QVERIFY(!page->pinBusy());
    }

    void pairedPrinters()
    {
        AppConfig record = _fullRecord();
        record.printerType = PrinterType::bluetooth;
        _store(record);
        // Built by hand instead of with _load(), because the printer lister has to be in place
        // before load() starts.
        _controller = std::make_unique<ConfigController>();
        auto calls = std::make_shared<int>(0);
        _controller->setPrinterLister([calls]() -> QCoro::Task<QList<PairedPrinter>> {
            // The counter is passed to the inner lambda as a parameter and not captured. A
            // coroutine's parameters live in its frame, while captures live in the lambda object,
            // which may be gone before the coroutine ends.
            return [](std::shared_ptr<int> calls) -> QCoro::Task<QList<PairedPrinter>> {
                ++*calls;
                co_return QList<PairedPrinter>{{"Balcão BT", "00:11:22:33:44:55"}, {"Cozinha", "66:77:88:99:AA:BB"}};
            }(calls);
        });
        QVERIFY(run(_controller->load()).ok());
        // The list may arrive after load() has finished, so the check waits. One call to the
        // lister is expected for one load.
        QTRY_COMPARE(_controller->pairedPrinters().size(), 2);
        QCOMPARE(*calls, 1);
        // The printer is chosen by its address alone. The name saved with it, "Cozinha", must come
        // from the listed pair and replace the record's "Balcão BT".
        _controller->choosePrinter(QStringLiteral("66:77:88:99:AA:BB"));
        QVERIFY(run(_controller->save()).value.value());
        QCOMPARE(_stored()->bluetoothPrinterMac, std::optional<QString>("66:77:88:99:AA:BB"));
        QCOMPARE(_stored()->bluetoothPrinterName, std::optional<QString>("Cozinha"));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it. Without
// that include the Q_OBJECT members would have no definition and the program would not link.
QTEST_MAIN(TestConfigController)
#include "tst_config_controller.moc"
