// The sign-in screen's connection list over the device settings, and the
// one-time move of the older stored list.
#include "support/brevant_config.h"
#include "services/settings/connection_config.h"
#include "platform/preference_store.h"
#include "services/settings/config_service.h"
#include "task_runner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Test documents are written with single quotes, kept readable in C++.
QByteArray _json(const char *text)
{
    // Each single quote is replaced, so a test document cannot contain an apostrophe in its
    // values.
    return QByteArray(text).replace('\'', '"');
}

// The tests put documents into the store under these keys directly, so they have to equal the keys
// the services read.
const QString _settingsKey = QStringLiteral("app_config");
const QString _olderKey = QStringLiteral("brevant_connections");

std::shared_ptr<MemoryPreferenceStore> _store()
{
    // The cast is not checked at run time. It holds because init() installs a
    // MemoryPreferenceStore before each test.
    return std::static_pointer_cast<MemoryPreferenceStore>(PreferenceStore::instance());
}

// "id|description|server" per connection.
QStringList _rows(const ConnectionConfig &config)
{
    QStringList rows;
    for (const ApiConnection &connection : config.connections)
        rows << QStringList{connection.id, connection.description, connection.server}.join(u'|');
    return rows;
}

ConnectionConfig _load()
{
    auto loaded = TestSupport::run(ConnectionConfig::load());
    // QVERIFY returns from its function without a value, so it cannot be used in a helper that
    // returns one. A failure stops the whole run instead.
    if (!loaded.ok())
        qFatal("loading the connection list failed");
    return *loaded.value;
}

AppConfig _settings()
{
    const auto loaded = TestSupport::run(ConfigService().load());
    // A load can succeed and still find nothing stored, so both levels are checked before the
    // double dereference below.
    if (!loaded.ok() || !loaded.value->has_value())
        qFatal("no device settings stored");
    return **loaded.value;
}

} // namespace

// Follows the connection list between three forms: the older stored list, the device settings, and
// the ConnectionConfig the sign-in screen uses. Most tests place a document in the memory store,
// load it, and then check the connections together with the store's count of writes, which tells a
// plain read from a move. Saving goes the other way, into the settings, and is checked by reading
// those back.
class TestConnectionConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A new store for each test and each data row starts empty, with no failures switched on, so
    // the write counts below are those of one case.
    void init() { PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>()); }

    void builtInAddress()
    {
        QVERIFY(!BrevantConfig::defaultServer().isEmpty());
        // The built-in server is a bare host name. api() adds the scheme and the service path, so
        // a slash here would end up inside the address.
        QVERIFY(!BrevantConfig::defaultServer().contains(u'/'));
        QCOMPARE(BrevantConfig::api(), "https://" + BrevantConfig::defaultServer() + "/service.asmx");
        const ConnectionConfig defaults = ConnectionConfig::defaults();
        // The default list has one connection, and its address has to be the same one api() gives.
        QCOMPARE(_rows(defaults), QStringList{"api_1|POS|" + BrevantConfig::defaultServer()});
        QCOMPARE(defaults.active().uri().toString(), BrevantConfig::api());
    }

    // The two normalizations differ on a slash after the service path and
    // on the last trim.
    void normalizeServer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("settings");
        // The connection's rule takes the service path away together with one slash after it. The
        // settings' rule finds the path only at the very end, so here it removes just the slash
        // and the path stays.
        QTest::newRow("slash after the service path") << "b/service.asmx/"
                                                      << "b"
                                                      << "b/service.asmx";
        // With two slashes neither rule finds the path. The slashes are then cut, but the path is
        // not looked for again, so both keep it.
        QTest::newRow("two slashes after it") << "b/service.asmx//"
                                              << "b/service.asmx"
                                              << "b/service.asmx";
        // The scheme and the service path are recognised in any letter case, while the host and
        // the folder keep theirs.
        QTest::newRow("mixed case") << "  Https://Shop.example/App/SERVICE.asmx "
                                    << "Shop.example/App"
                                    << "Shop.example/App";
        // Cutting the slash uncovers a blank. Only the settings' rule trims again after that, so
        // the connection keeps the blank at its end.
        QTest::newRow("blank before the last slash") << "shop.example /"
                                                     << "shop.example "
                                                     << "shop.example";
        QTest::newRow("trailing slashes") << "shop.example//"
                                          << "shop.example"
                                          << "shop.example";
    }

    void normalizeServer()
    {
        QFETCH(QString, text);
        QFETCH(QString, connection);
        QFETCH(QString, settings);
        QCOMPARE(ApiConnection::normalizeServer(text), connection);
        QCOMPARE(ApiConfiguration::normalizeServer(text), settings);
    }

    void connectionJson()
    {
        const ApiConnection connection{"api_2", "Loja", "https://b/service.asmx/"};
        // The server is normalized before the path is added, so a path already typed does not
        // appear twice.
        QCOMPARE(connection.uri().toString(), "https://b/service.asmx");
        const QJsonObject json = connection.toJson();
        // The JSON holds the normalized server "b" and not the text as typed. Reading it back
        // therefore gives a connection whose server text differs from the original but reaches the
        // same address.
        QCOMPARE(json, QJsonObject({{"id", "api_2"}, {"description", "Loja"}, {"server", "b"}}));
        QCOMPARE(ApiConnection::fromJson(json), (ApiConnection{"api_2", "Loja", "b"}));
        // A server that is not a text, or a missing description, refuses the whole connection;
        // nothing is filled in with a default.
        QCOMPARE(ApiConnection::fromJson({{"id", "x"}, {"description", "X"}, {"server", 1}}), std::nullopt);
        QCOMPARE(ApiConnection::fromJson({{"id", "x"}, {"server", "a"}}), std::nullopt);
    }

    void activeConnection()
    {
        ConnectionConfig config;
        config.connections = {{"a", "A", "a"}, {"b", "B", "b"}};
        config.activeId = "b";
        QCOMPARE(config.active().id, "b");
        // An id that no connection has falls back to the first in the list, and an empty list
        // falls back to the built-in server. active() therefore always has a connection to give.
        config.activeId = "c";
        QCOMPARE(config.active().id, "a");
        config.connections.clear();
        QCOMPARE(config.active().server, BrevantConfig::defaultServer());
    }

    // The settings as held in memory: the connection takes the entry's
    // label, and its own normalization drops a service path that the
    // settings' normalization keeps.
    void fromSettingsRecord()
    {
        AppConfig settings;
        // The values are the id, description, server and use of HTTPS. The first entry has a blank
        // description and HTTPS off; the second has a server with a path and a slash.
        settings.apiConfigurations = {{"api_1", " ", "a", false}, {"api_2", "Loja", "b/service.asmx/", true}};
        settings.activeApiId = "api_2";
        settings.testCountry = TestCountry::portugal;
        const ConnectionConfig config = ConnectionConfig::fromSettings(settings);
        // A blank description becomes "Configuração". The second server loses only its slash and
        // still shows the service path in the list.
        QCOMPARE(_rows(config), QStringList({"api_1|Configuração|a", "api_2|Loja|b/service.asmx"}));
        QCOMPARE(config.activeId, "api_2");
        QCOMPARE(config.testCountry, TestCountry::portugal);
        // The address is still right although the server text kept its path, because uri()
        // normalizes again before adding it: "b/service.asmx" becomes "b" and then gets the path
        // once.
        QCOMPARE(config.active().uri().toString(), "https://b/service.asmx");
        // An http entry still gives an https connection.
        QCOMPARE(config.connections.first().uri().toString(), "https://a/service.asmx");
    }

    void fromStoredSettings()
    {
        _store()->values.insert(
            _settingsKey,
            _json("{'activeApiId':'api_2','testCountry':'portugal','apiConfigurations':["
                  "{'id':'api_1','description':'','server':'a','useHttps':false},"
                  "{'id':'api_2','description':'Loja','server':'http://b/service.asmx/','useHttps':true}]}"));
        const ConnectionConfig config = _load();
        // Read back, a blank description is "POS".
        QCOMPARE(_rows(config), QStringList({"api_1|POS|a", "api_2|Loja|b"}));
        // The active id and the country come over from the settings unchanged.
        QCOMPARE(config.activeId, "api_2");
        QCOMPARE(config.testCountry, TestCountry::portugal);
        QCOMPARE(config.active().uri().toString(), "https://b/service.asmx");
        QCOMPARE(config.connections.first().uri().toString(), "https://a/service.asmx");
        // The document was put straight into the store's values, which does not count as a write.
        // Zero therefore means that loading wrote nothing of its own.
        QCOMPARE(_store()->writes, 0);
    }

    void nothingStored()
    {
        QCOMPARE(_load(), ConnectionConfig::defaults());
        // The defaults are given without being stored, so a device nobody has set up still has no
        // settings after a load.
        QCOMPARE(_store()->writes, 0);
        QVERIFY(!_store()->values.contains(_settingsKey));
    }

    void olderList_data()
    {
        QTest::addColumn<QByteArray>("older");
        QTest::addColumn<QStringList>("rows"); // empty: the default list
        QTest::addColumn<QString>("activeId");
        QTest::addColumn<TestCountry>("country");

        // A list without connections counts as no list at all, even though the document itself is
        // well formed.
        QTest::newRow("empty list") << _json("{'connections':[],'activeId':'x'}") << QStringList() << "api_1"
                                    << TestCountry::automatic;
        // An active id is required. The connection here is sound, but the list is still not taken.
        QTest::newRow("no active id") << _json("{'connections':[{'id':'a','description':'A','server':'a'}]}")
                                      << QStringList() << "api_1" << TestCountry::automatic;
        QTest::newRow("active id not a text")
            << _json("{'connections':[{'id':'a','description':'A','server':'a'}],'activeId':1}") << QStringList()
            << "api_1" << TestCountry::automatic;
        // One bad entry discards the whole list, the good connection before it included. There is
        // no partial move.
        QTest::newRow("connection not an object")
            << _json("{'connections':[{'id':'a','description':'A','server':'a'},'b'],'activeId':'a'}") << QStringList()
            << "api_1" << TestCountry::automatic;
        QTest::newRow("server not a text")
            << _json("{'connections':[{'id':'a','description':'A','server':null}],'activeId':'a'}") << QStringList()
            << "api_1" << TestCountry::automatic;
        QTest::newRow("connections not a list")
            << _json("{'connections':{},'activeId':'a'}") << QStringList() << "api_1" << TestCountry::automatic;
        QTest::newRow("not an object") << QByteArray("[]") << QStringList() << "api_1" << TestCountry::automatic;
        QTest::newRow("malformed") << _json("{'connections':[") << QStringList() << "api_1" << TestCountry::automatic;
        // The country is handled more gently than the connections: an unknown spelling falls back
        // to automatic and the list is kept. The server also comes back exactly as stored, with
        // its scheme and slash.
        QTest::newRow("country in the wrong case") << _json("{'connections':[{'id':'a','description':'A','server':'"
                                                            "https://a/'}],'activeId':'a','testCountry':'Brazil'}")
                                                   << QStringList{"a|A|https://a/"} << "a" << TestCountry::automatic;
        QTest::newRow("country not a text")
            << _json("{'connections':[{'id':'a','description':'A','server':'a'}],'activeId':'a','testCountry':2}")
            << QStringList{"a|A|a"} << "a" << TestCountry::automatic;
        // The country is recognised in lower case, and the active id need not be that of the first
        // connection.
        QTest::newRow("two connections, second active")
            << _json("{'connections':[{'id':'a','description':'A','server':'a'},{'id':'b','description':'B','server':'"
                     "b'}],'activeId':'b','testCountry':'brazil'}")
            << QStringList{"a|A|a", "b|B|b"} << "b" << TestCountry::brazil;
    }

    void olderList()
    {
        QFETCH(QByteArray, older);
        QFETCH(QStringList, rows);
        QFETCH(QString, activeId);
        QFETCH(TestCountry, country);
        _store()->values.insert(_olderKey, older);

        const ConnectionConfig config = _load();
        // No expected rows means that the older document was refused. The defaults are then
        // returned and nothing is written, so the checks on the move below do not apply.
        if (rows.isEmpty()) {
            QCOMPARE(config, ConnectionConfig::defaults());
            QCOMPARE(_store()->writes, 0);
            return;
        }
        QCOMPARE(_rows(config), rows);
        QCOMPARE(config.activeId, activeId);
        QCOMPARE(config.testCountry, country);
        // Moved into the settings at once, the older preference left alone.
        QCOMPARE(_store()->writes, 1);
        // The move copies the list and does not delete it, so the older preference must still hold
        // the same text.
        QCOMPARE(_store()->values.value(_olderKey), QString::fromUtf8(older));
        // Reading the settings back shows that the move stored the active id and the country, not
        // just the connections.
        const AppConfig settings = _settings();
        QCOMPARE(settings.activeApiId, activeId);
        QCOMPARE(settings.testCountry, country);
    }

    void olderListMovedOnce()
    {
        // The second server has a scheme and a service path, to show what the move does to an
        // address that is not yet normalized.
        _store()->values.insert(_olderKey,
                                _json("{'connections':["
                                      "{'id':'api_1','description':'Sede','server':'a.example'},"
                                      "{'id':'api_2','description':'Loja','server':'http://b.example/service.asmx'}],"
                                      "'activeId':'api_2','testCountry':'portugal'}"));
        const ConnectionConfig first = _load();
        QCOMPARE(_store()->writes, 1);

        const AppConfig settings = _settings();
        QCOMPARE(settings.apiConfigurations,
                 QList<ApiConfiguration>({{"api_1", "Sede", "a.example", true}, {"api_2", "Loja", "b.example", true}}));
        QCOMPARE(settings.activeApiId, "api_2");
        QCOMPARE(settings.apiUrl(), "https://b.example/service.asmx");
        QCOMPARE(settings.testCountry, TestCountry::portugal);

        // Later loads read the settings: a changed older list is ignored
        // and nothing more is written.
        _store()->values.insert(_olderKey,
                                _json("{'connections':[{'id':'z','description':'Z','server':'z'}],'activeId':'z'}"));
        // The changed older list names only "z", so a load that still looked at it would show that
        // here.
        const ConnectionConfig second = _load();
        QCOMPARE(_store()->writes, 1);
        QCOMPARE(_rows(second), QStringList({"api_1|Sede|a.example", "api_2|Loja|b.example"}));
        QCOMPARE(second.activeId, "api_2");
        QCOMPARE(second.testCountry, TestCountry::portugal);
        // The first load returned the older text as it was, while the second returns the server
        // that was stored. The two texts differ but lead to the same service.
        QCOMPARE(_rows(first), QStringList({"api_1|Sede|a.example", "api_2|Loja|http://b.example/service.asmx"}));
    }

    // Saving replaces the server part of the settings and keeps the rest.
    void saveMergesIntoSettings()
    {
        AppConfig stored;
        // The one stored entry has another description, another server and HTTPS off, so the save
        // has to change each of them.
        stored.apiConfigurations = {{"api_1", "Velho", "old.example", false}};
        stored.printerType = PrinterType::ip;
        stored.printerIp = "10.0.0.5";
        stored.speechLocale = "es";
        // This differs from the default of 9600 that the next test checks, so a save that started
        // again from defaults would be noticed.
        stored.scaleBaudRate = 4800;
        QVERIFY(TestSupport::run(ConfigService().save(stored)).ok());

        ConnectionConfig config;
        // "b.example/service.asmx/" is unnormalized on purpose: the save has to store it as
        // "b.example".
        config.connections = {{"api_1", "Sede", "a.example"}, {"api_2", "Configuração", "b.example/service.asmx/"}};
        config.activeId = "api_2";
        config.testCountry = TestCountry::brazil;
        QVERIFY(TestSupport::run(config.save()).ok());

        const AppConfig settings = _settings();
        // The saved list takes the place of the stored one, so "Velho" and its server are gone and
        // both entries use HTTPS.
        QCOMPARE(settings.apiConfigurations,
                 QList<ApiConfiguration>(
                     {{"api_1", "Sede", "a.example", true}, {"api_2", "Configuração", "b.example", true}}));
        QCOMPARE(settings.activeApiId, "api_2");
        // The settings' own HTTPS flag is on after the save, although the entry stored before had
        // it off.
        QVERIFY(settings.useHttps);
        QCOMPARE(settings.testCountry, TestCountry::brazil);
        // From here on come values that a ConnectionConfig does not hold. They survive because the
        // save reads the stored settings first and changes only its own part.
        QCOMPARE(settings.printerIp, "10.0.0.5");
        QCOMPARE(settings.printerType, PrinterType::ip);
        QCOMPARE(settings.speechLocale, "es");
        QCOMPARE(settings.scaleBaudRate, 4800);

        // Read back, the active connection reaches the same service.
        const ConnectionConfig loaded = _load();
        QCOMPARE(loaded.activeId, "api_2");
        // The addresses are compared, not the connections: the server was typed with a path and
        // stored without one, so the texts differ while the service is the same.
        QCOMPARE(loaded.active().uri(), config.active().uri());
    }

    void saveWithoutSettingsStartsFromDefaults()
    {
        ConnectionConfig config;
        config.connections = {{"x", "X", "x.example"}};
        // No connection has this id. The save has to store one that exists and takes the first,
        // "x", as active() would.
        config.activeId = "missing";
        QVERIFY(TestSupport::run(config.save()).ok());
        const AppConfig settings = _settings();
        QCOMPARE(settings.activeApiId, "x");
        // The settings also hold the active server by itself, and it follows the connection that
        // was chosen.
        QCOMPARE(settings.server, "x.example");
        // With nothing stored beforehand, the fields outside the connection list get the values of
        // a fresh AppConfig.
        QCOMPARE(settings.terminal, AppConfig().terminal);
        QCOMPARE(settings.scaleBaudRate, 9600);
    }

    void storeFailuresPassOn()
    {
        // An older list is needed for this: without one, loading would not write, and refusing
        // writes would have no effect.
        _store()->values.insert(_olderKey,
                                _json("{'connections':[{'id':'a','description':'A','server':'a'}],'activeId':'a'}"));
        _store()->refuseWrites = true;
        auto moved = TestSupport::run(ConnectionConfig::load());
        // The task has to end with the store's error. A move that could not be stored is reported
        // and does not pass for a loaded list.
        QVERIFY(moved.finished);
        QVERIFY(moved.errorAs<PreferenceStoreException>());

        _store()->refuseWrites = false;
        // Reads fail now, with writes allowed again. The error is passed on, so an unreadable
        // store is not mistaken for an empty one, which would give the defaults.
        _store()->failReads = true;
        auto unread = TestSupport::run(ConnectionConfig::load());
        QVERIFY(unread.finished);
        QVERIFY(unread.errorAs<PreferenceStoreException>());
    }
};

QTEST_GUILESS_MAIN(TestConnectionConfig)
#include "tst_connection_config.moc"
