// Reading, writing and storing the device settings.
#include "platform/preference_store.h"
#include "models/app_config.h"
#include "services/settings/config_service.h"
#include "support/brevant_config.h"
#include "support/json_support.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Test documents are written with single quotes, kept readable in C++.
QByteArray _json(const char *text)
{
    // Replaces every single quote, so {'a':1} becomes {"a":1}. A test document can therefore hold
    // no apostrophe inside a value.
    return QByteArray(text).replace('\'', '"');
}

// Ends the whole run on text that is not a JSON object. Passing on the empty object that
// QJsonDocument gives for bad text would look like a document of defaults, and a mistyped test
// could pass.
QJsonObject _object(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        qFatal("test document is not an object: %s", json.constData());
    return document.object();
}

// Reads straight from JSON without the store; the tests of saving and loading go through
// ConfigService instead.
AppConfig _read(const QByteArray &json)
{
    return AppConfig::fromJson(_object(json));
}

// "id|description|server|https" per entry, for compact expectations.
QStringList _entries(const QList<ApiConfiguration> &entries)
{
    // Only these four fields reach the row. Other keys an entry carries do not show here;
    // otherKeysOfAServerEntryAreKept() looks at those in the written text.
    QStringList rows;
    for (const ApiConfiguration &entry : entries)
        rows << QStringList{entry.id, entry.description, entry.server, entry.useHttps ? "https" : "http"}.join(u'|');
    return rows;
}

// The cast is unchecked. It holds because init() has put a MemoryPreferenceStore in place before
// the test function runs, so a test that sets another kind of store must not call this.
std::shared_ptr<MemoryPreferenceStore> _store()
{
    return std::static_pointer_cast<MemoryPreferenceStore>(PreferenceStore::instance());
}

} // namespace

// Checks the settings at three levels: a single server entry, the whole record to and from JSON,
// and the record as ConfigService stores and loads it. QTest runs init() before each test
// function, and again before each row of one that has a _data() twin, so rows may change the store
// freely.
class TestAppConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A new store each time, because tests fill it, make its reads or writes fail and count its
    // writes. Without this, a refusal set in one test would reach the next, and the count of one
    // write in saveAndLoad() would depend on the order of the tests.
    void init() { PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>()); }

    // One pass of the normalization. Reading a document runs it twice, so some results here differ
    // from those in readServers_data().
    void normalizeServer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("server");
        // The blanks, the scheme and the service path all go, the last two in any letter case, and
        // the path before them stays: "shop.example/app".
        QTest::newRow("scheme and service path in any case") << "  HTTPS://shop.example/app/Service.ASMX  "
                                                             << "shop.example/app";
        QTest::newRow("trailing slashes") << "shop.example//"
                                          << "shop.example";
        // The text ends in a slash, not in the service path, so this pass takes the slash alone.
        // The result ends in the service path, and only another pass would remove it.
        QTest::newRow("slash after the service path keeps it") << "b/service.asmx/"
                                                               << "b/service.asmx";
        // Trimming gives "shop.example /", and removing the slash uncovers another blank. The
        // expected text has none, so trimming at the start alone is not enough.
        QTest::newRow("blank before the last slash") << " shop.example / "
                                                     << "shop.example";
        // One scheme is removed per pass, so the result still begins with one. A caller cannot
        // take normalized text to be free of a scheme.
        QTest::newRow("only the first scheme") << "http://https://shop.example"
                                               << "https://shop.example";
        QTest::newRow("scheme not at the start") << "shop.example/http://x"
                                                 << "shop.example/http://x";
        // Kept here, whereas an address with an http or https scheme loses its port in
        // entryFromUrl_data().
        QTest::newRow("port kept") << "shop.example:8443"
                                   << "shop.example:8443";
        QTest::newRow("blank") << "   "
                               << "";
    }

    void normalizeServer()
    {
        QFETCH(QString, text);
        QFETCH(QString, server);
        QCOMPARE(ApiConfiguration::normalizeServer(text), server);
    }

    // How a single address becomes an entry. An http or https scheme in the address overrules the
    // flag passed in; otherwise the flag decides, and the text is taken as the server.
    void entryFromUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("useHttps");
        QTest::addColumn<QString>("entry");
        // The flag says https, but the address says http and wins. The service path goes, and
        // "/pos" stays as part of the server.
        QTest::newRow("http address decides the scheme")
            << "http://shop.example/pos/service.asmx" << true << "api_1|POS|shop.example/pos|http";
        // The opposite case: the flag is false and the entry still uses https. Of the address only
        // host and path remain, "shop.example/x".
        QTest::newRow("https address drops port, user, query, fragment")
            << " https://user:pw@shop.example:8443/x?a=1#f " << false << "api_1|POS|shop.example/x|https";
        QTest::newRow("upper-case scheme") << "HTTP://shop.example" << true << "api_1|POS|shop.example|http";
        // Without a scheme the text is not taken apart, so the port survives, unlike in the row
        // with a full https address.
        QTest::newRow("no scheme keeps the flag") << "shop.example:8443" << false << "api_1|POS|shop.example:8443|http";
        // Only http and https are taken off. With ftp the whole address stays as the server,
        // scheme included, and the flag is kept.
        QTest::newRow("other scheme keeps the address")
            << "ftp://shop.example/x" << true << "api_1|POS|ftp://shop.example/x|https";
        QTest::newRow("blank gives the built-in server")
            << "  " << true << "api_1|POS|" + BrevantConfig::defaultServer() + "|https";
        // Nothing is left once the service path is gone, so this counts as blank and gets the
        // built-in server, as the row before it does.
        QTest::newRow("only a service path")
            << "/service.asmx" << true << "api_1|POS|" + BrevantConfig::defaultServer() + "|https";
    }

    void entryFromUrl()
    {
        QFETCH(QString, address);
        QFETCH(bool, useHttps);
        QFETCH(QString, entry);
        // With nullopt as the second argument, every row comes out with the id "api_1" and the
        // description "POS".
        QCOMPARE(_entries({ApiConfiguration::fromUrl(address, std::nullopt, useHttps)}), QStringList{entry});
    }

    void entryNormalization()
    {
        // The fields are id, description, server and useHttps, in that order. The id is blank on
        // purpose, for the two fallbacks checked below.
        const ApiConfiguration given{"  ", "  Loja do Centro Sul  ", " http://shop.example/ ", false};
        const ApiConfiguration entry = given.normalized();
        QCOMPARE(entry.id, "api_1");
        // Cut after trimming, and not trimmed again: the 15th character is a blank.
        QCOMPARE(entry.description, "Loja do Centro ");
        QCOMPARE(entry.server, "shop.example");
        QVERIFY(!entry.useHttps);
        // The argument is the id for an entry whose own is blank; without an argument that is
        // "api_1".
        QCOMPARE(given.normalized("api_7").id, "api_7");
        // The address is put together again from the parts: the flag gives the scheme, and the
        // service path that normalization strips is appended.
        QCOMPARE(entry.apiUrl(), "http://shop.example/service.asmx");

        // label() trims the description and has a word of its own for a blank one, where reading a
        // document gives "POS" for an empty description.
        QCOMPARE(ApiConfiguration({"api_1", "  ", "x", true}).label(), "Configuração");
        QCOMPARE(ApiConfiguration({"api_1", " Loja ", "x", true}).label(), "Loja");
        // The JSON form is the normalized entry.
        const QJsonObject json = given.toJson();
        QCOMPARE(json.value("id").toString(), "api_1");
        QCOMPARE(json.value("description").toString(), "Loja do Centro ");
        QCOMPARE(json.value("server").toString(), "shop.example");
        // The default is true so that a missing key fails the comparison instead of passing as
        // false.
        QCOMPARE(json.value("useHttps").toBool(true), false);
    }

    // The server list and the active entry as read from a document.
    void readServers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("activeId");
        // Taken from BrevantConfig rather than written out, so the rows hold for whichever server
        // is built in.
        const QString builtIn = BrevantConfig::defaultServer();

        // A document without a list of servers still gives one entry, made from the single address
        // it holds. The scheme comes from that address: http, although https is what a document
        // without any address gets.
        QTest::newRow("only an older http address") << _json("{'apiUrl':'http://shop.example/pos/service.asmx'}")
                                                    << QStringList{"api_1|POS|shop.example/pos|http"} << "api_1";
        QTest::newRow("older server with a port, no scheme")
            << _json("{'server':'shop.example:8443','useHttps':false}")
            << QStringList{"api_1|POS|shop.example:8443|http"} << "api_1";
        QTest::newRow("empty document") << QByteArray("{}") << QStringList{"api_1|POS|" + builtIn + "|https"}
                                        << "api_1";
        // An entry's address follows the rules of entryFromUrl_data(): its https overrules the
        // false flag, and port 8443 is dropped.
        QTest::newRow("entry address with scheme and port")
            << _json("{'apiConfigurations':[{'id':'a','description':'A','server':'https://shop.example:8443/"
                     "x','useHttps':false}]}")
            << QStringList{"a|A|shop.example/x|https"} << "a";
        // Positions count from 1, so the second entry becomes "api_2" and the active id of the
        // document can point to it.
        QTest::newRow("entries without ids are numbered by position")
            << _json("{'activeApiId':'api_2','apiConfigurations':[{'server':'a'},{'server':'b'}]}")
            << QStringList{"api_1|POS|a|https", "api_2|POS|b|https"} << "api_2";
        // The number and the null give no entry but take up positions 1 and 2, so the object after
        // them is "api_3". A blank id is numbered like a missing one, and without an active id the
        // first entry kept is selected.
        QTest::newRow("elements that are not objects still count")
            << _json("{'apiConfigurations':[1,null,{'server':'c','id':' '}]}") << QStringList{"api_3|POS|c|https"}
            << "api_3";
        QTest::newRow("unknown active id selects the first")
            << _json("{'activeApiId':'api_9','apiConfigurations':[{'id':'x','server':'a'},{'id':'y','server':'b'}]}")
            << QStringList{"x|POS|a|https", "y|POS|b|https"} << "x";
        // " y" is not trimmed, so it matches nothing and the first entry is selected. activeApi()
        // on a record filled in by code is more lenient, see usableEntries().
        QTest::newRow("active id compared exactly")
            << _json("{'activeApiId':' y','apiConfigurations':[{'id':'x','server':'a'},{'id':'y','server':'b'}]}")
            << QStringList{"x|POS|a|https", "y|POS|b|https"} << "x";
        QTest::newRow("blank server and empty description")
            << _json("{'apiConfigurations':[{'id':'x','description':'','server':'  '}]}")
            << QStringList{"x|POS|" + builtIn + "|https"} << "x";
        // A null server counts as missing, so the entry's apiUrl is used and its scheme decides:
        // http.
        QTest::newRow("entry address from apiUrl when server is null")
            << _json("{'apiConfigurations':[{'id':'x','server':null,'apiUrl':'http://h/service.asmx'}]}")
            << QStringList{"x|POS|h|http"} << "x";
        // Each normalization trims first, so the blank left at the cut goes
        // on the next pass.
        QTest::newRow("long description cut")
            << _json("{'apiConfigurations':[{'id':'x','description':'  Loja do Centro Sul','server':'a'}]}")
            << QStringList{"x|Loja do Centro|a|https"} << "x";
        // One pass keeps the service path (see normalizeServer); reading
        // normalizes twice, and the second pass removes it.
        QTest::newRow("slash after the service path")
            << _json("{'apiConfigurations':[{'id':'x','server':'b/service.asmx/'}]}") << QStringList{"x|POS|b|https"}
            << "x";
        // The object in place of the list is ignored as a whole: its server "a" is not read, and
        // the document's own "b" gives the only entry.
        QTest::newRow("list that is not an array falls back to the server")
            << _json("{'apiConfigurations':{'server':'a'},'server':'b'}") << QStringList{"api_1|POS|b|https"}
            << "api_1";
        // An empty list does not mean "no servers": the document's apiUrl is used, and its https
        // overrules the false flag.
        QTest::newRow("empty list falls back to apiUrl")
            << _json("{'apiConfigurations':[],'apiUrl':'https://c/service.asmx','useHttps':false}")
            << QStringList{"api_1|POS|c|https"} << "api_1";
    }

    void readServers()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, entries);
        QFETCH(QString, activeId);
        const AppConfig config = _read(json);
        QCOMPARE(_entries(config.apiConfigurations), entries);
        QCOMPARE(config.activeApiId, activeId);
        const ApiConfiguration active = config.activeApi();
        QCOMPARE(active.id, activeId);
        // The record repeats the server and the flag of its active entry. Reading must keep the
        // copies equal, or server, useHttps and apiUrl() would point to different places.
        QCOMPARE(config.server, active.server);
        QCOMPARE(config.useHttps, active.useHttps);
        QCOMPARE(config.apiUrl(), active.apiUrl());

        // Written back from the active entry.
        const QJsonObject written = config.toJson();
        QCOMPARE(written.value("activeApiId").toString(), activeId);
        QCOMPARE(written.value("server").toString(), active.server);
        QCOMPARE(written.value("apiUrl").toString(), active.apiUrl());
    }

    // Single values: each key read leniently and written back. The expected
    // value is what the written document holds for the key.
    void readValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("expected");

        // A baud rate may be an integer or text holding one. A word, a fraction or a flag gives
        // the default 9600; 19200.5 is not rounded.
        QTest::newRow("baud rate integer") << _json("{'scaleBaudRate':19200}") << "scaleBaudRate" << QJsonValue(19200);
        QTest::newRow("baud rate text") << _json("{'scaleBaudRate':'19200'}") << "scaleBaudRate" << QJsonValue(19200);
        QTest::newRow("baud rate word") << _json("{'scaleBaudRate':'fast'}") << "scaleBaudRate" << QJsonValue(9600);
        QTest::newRow("baud rate fraction")
            << _json("{'scaleBaudRate':19200.5}") << "scaleBaudRate" << QJsonValue(9600);
        QTest::newRow("baud rate flag") << _json("{'scaleBaudRate':true}") << "scaleBaudRate" << QJsonValue(9600);

        // Most choices are matched to the letter: "IP" is not "ip" and falls back to the default,
        // and so does a terminal name with a blank before it.
        QTest::newRow("printer type exact") << _json("{'printerType':'ip'}") << "printerType" << QJsonValue("ip");
        QTest::newRow("printer type wrong case")
            << _json("{'printerType':'IP'}") << "printerType" << QJsonValue("bluetooth");
        QTest::newRow("terminal with blanks")
            << _json("{'terminal':' balcao'}") << "terminal" << QJsonValue("restaurante");
        QTest::newRow("terminal") << _json("{'terminal':'vendedor'}") << "terminal" << QJsonValue("vendedor");
        QTest::newRow("scale protocol") << _json("{'scaleProtocol':'averyBerkel'}") << "scaleProtocol"
                                        << QJsonValue("averyBerkel");
        QTest::newRow("scale parity not a text") << _json("{'scaleParity':1}") << "scaleParity" << QJsonValue("none");
        // An exception to the exact match: this name is trimmed and compared in any case. An
        // unknown one still gives the default.
        QTest::newRow("resource trimmed, any case")
            << _json("{'aiResource':' OPENAI '}") << "aiResource" << QJsonValue("openai");
        QTest::newRow("resource unknown")
            << _json("{'aiResource':'whisper'}") << "aiResource" << QJsonValue("googleSpeech");
        QTest::newRow("country wrong case")
            << _json("{'testCountry':'Brazil'}") << "testCountry" << QJsonValue("automatic");
        QTest::newRow("biometric mode") << _json("{'biometricLoginMode':'automatic'}") << "biometricLoginMode"
                                        << QJsonValue("automatic");

        // Only a JSON boolean counts as a flag. The text 'false' is ignored and the default stays,
        // so the expected value is true.
        QTest::newRow("flag as text") << _json("{'showUpdates':'false'}") << "showUpdates" << QJsonValue(true);
        QTest::newRow("flag") << _json("{'allowBiometricLogin':false}") << "allowBiometricLogin" << QJsonValue(false);

        // Codes are brought to one form, "en_gb" to "en-GB". An unknown code and a missing key
        // both give "pt-PT", while an explicit null is a choice of its own and stays null in the
        // row further down.
        QTest::newRow("locale code normalized")
            << _json("{'speechLocale':'en_gb'}") << "speechLocale" << QJsonValue("en-GB");
        QTest::newRow("unknown locale code") << _json("{'speechLocale':'xx'}") << "speechLocale" << QJsonValue("pt-PT");
        QTest::newRow("no locale") << QByteArray("{}") << "speechLocale" << QJsonValue("pt-PT");
        // None chosen on the device: the user's language rules.
        QTest::newRow("no language of the device's own")
            << _json("{'speechLocale':null}") << "speechLocale" << QJsonValue(QJsonValue::Null);

        // Texts follow different rules by key: the voice name is trimmed and a blank voice locale
        // becomes null, while the printer name and the scale port keep their blanks. A number is
        // turned into text, 10 into "10".
        QTest::newRow("voice name trimmed")
            << _json("{'ttsVoiceName':' Joana '}") << "ttsVoiceName" << QJsonValue("Joana");
        QTest::newRow("blank voice locale")
            << _json("{'ttsVoiceLocale':'  '}") << "ttsVoiceLocale" << QJsonValue(QJsonValue::Null);
        QTest::newRow("printer address as number") << _json("{'printerIp':10}") << "printerIp" << QJsonValue("10");
        QTest::newRow("printer name kept as is")
            << _json("{'bluetoothPrinterName':' P1 '}") << "bluetoothPrinterName" << QJsonValue(" P1 ");
        QTest::newRow("no printer address")
            << QByteArray("{}") << "bluetoothPrinterMac" << QJsonValue(QJsonValue::Null);
        QTest::newRow("scale port not trimmed")
            << _json("{'scaleComPort':' COM3 '}") << "scaleComPort" << QJsonValue(" COM3 ");
        // The scale port has no null form: null is written back as empty text, unlike the printer
        // address in the row before the last.
        QTest::newRow("scale port null") << _json("{'scaleComPort':null}") << "scaleComPort" << QJsonValue("");
    }

    void readValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(QJsonValue, expected);
        const QJsonObject written = _read(json).toJson();
        // Checked first so that a missing key is reported by its name; value() would only give an
        // undefined value for it.
        QVERIFY2(written.contains(key), qPrintable(key));
        QCOMPARE(written.value(key), expected);
    }

    void enumerationNames()
    {
        // A fixed count, to be changed together with the enumeration. The loop then proves that
        // each name leads back to its value.
        QCOMPARE(AppEnums::values<ScaleProtocol>().size(), 11);
        for (ScaleProtocol value : AppEnums::values<ScaleProtocol>())
            QCOMPARE(AppEnums::fromName<ScaleProtocol>(AppEnums::name(value)), value);
        // The names are the enumerators as spelled in C++, and they are what the stored documents
        // hold. Renaming an enumerator would make saved settings fall back to the default.
        QCOMPARE(AppEnums::name(PosTerminal::mesaZero), "mesaZero");
        QCOMPARE(AppEnums::name(ScaleParity::none), "none");
        // The same difference as in reading: the paper size must match exactly, the resource is
        // trimmed and taken in any case.
        QCOMPARE(AppEnums::fromName<PrinterPaperSize>("MM80"), std::nullopt);
        QCOMPARE(AppEnums::fromName<AiResource>(" UKZ"), AiResource::ukz);
    }

    void writtenDocument()
    {
        AppConfig config;
        // The second entry is the active one, and the record's own server is left unset. The
        // written address must therefore come from the entry.
        config.apiConfigurations = {{"api_1", "Loja", "http://a.example/", false}, {"api_2", "Sede", "b", true}};
        config.activeApiId = "api_2";
        config.speechLocale = "en_gb";
        config.printerIp = "10.0.0.5";
        const QByteArray text = config.toJsonText();

        // The order is read from the text itself, since a QJsonObject sorts its keys and would
        // hide a change. These are the 27 keys of the record, a number otherKeysAreKept() builds
        // on.
        QCOMPARE(JsonSupport::objectKeysInOrder(text),
                 QStringList({"apiUrl",
                              "server",
                              "useHttps",
                              "showUpdates",
                              "allowBiometricLogin",
                              "biometricLoginMode",
                              "testCountry",
                              "apiConfigurations",
                              "activeApiId",
                              "printerType",
                              "printerPaperSize",
                              "bluetoothPrinterName",
                              "bluetoothPrinterMac",
                              "printerIp",
                              "terminal",
                              "aiMode",
                              "aiModelProfile",
                              "speechLocale",
                              "aiResource",
                              "inputMode",
                              "responseMode",
                              "ttsVoiceName",
                              "ttsVoiceLocale",
                              "scaleComPort",
                              "scaleBaudRate",
                              "scaleParity",
                              "scaleProtocol"}));
        // The entries keep their own key order too.
        QVERIFY2(text.contains(_json("{'id':'api_1','description':'Loja','server':'a.example','useHttps':false}")),
                 text.constData());

        const QJsonObject json = _object(text);
        // The text and the object form are made separately visible here: they must hold the same
        // values, whatever the order of the keys.
        QCOMPARE(json, config.toJson());
        QCOMPARE(json.value("apiUrl").toString(), "https://b/service.asmx");
        QCOMPARE(json.value("activeApiId").toString(), "api_2");
        // The field was set to "en_gb" in code, so the code is normalized on this way too and not
        // just when a document is read.
        QCOMPARE(json.value("speechLocale").toString(), "en-GB");
        QCOMPARE(json.value("bluetoothPrinterMac"), QJsonValue(QJsonValue::Null));
        QCOMPARE(json.value("scaleBaudRate"), QJsonValue(9600));
        QCOMPARE(json.value("printerPaperSize").toString(), "mm58");
    }

    // Keys the record does not model are kept as read and written after
    // its own; a modelled key is never written twice.
    void otherKeysAreKept()
    {
        // "terminal" is the only key here that the record knows. The four others hold an array, a
        // text, an object and a flag, and stand out of alphabetical order on purpose.
        const AppConfig config = _read(
            _json("{'terminal':'stock','zeta':[1,{'a':null}],'alpha':'x','nested':{'k':2.5},'flag':false}"));
        QCOMPARE(config.terminal, PosTerminal::stock);
        QCOMPARE(config.otherKeys.keys(), QStringList({"alpha", "flag", "nested", "zeta"}));
        const QByteArray text = config.toJsonText();
        const QStringList keys = JsonSupport::objectKeysInOrder(text);
        // The record's own 27 keys plus the 4 kept ones. The kept ones start at index 27 and come
        // out sorted, not in the order they were read.
        QCOMPARE(keys.size(), 31);
        QCOMPARE(keys.mid(27), QStringList({"alpha", "flag", "nested", "zeta"}));
        const QJsonObject json = _object(text);
        QCOMPARE(json, config.toJson());
        // The expected array is wrapped in an object because _object() accepts nothing else at the
        // top of a document.
        QCOMPARE(json.value("zeta"), _object(_json("{'v':[1,{'a':null}]}")).value("v"));
        QCOMPARE(json.value("nested").toObject().value("k"), QJsonValue(2.5));
        QCOMPARE(json.value("flag"), QJsonValue(false));
        QCOMPARE(_read(text), config);

        AppConfig clash = config;
        clash.otherKeys.insert(QStringLiteral("terminal"), QStringLiteral("balcao"));
        // Counted in the text, because a parsed object holds a key once even when the text repeats
        // it. The record's own value wins: "stock", not the inserted "balcao".
        QCOMPARE(JsonSupport::objectKeysInOrder(clash.toJsonText()).count("terminal"), 1);
        QCOMPARE(clash.toJson().value("terminal").toString(), QStringLiteral("stock"));
    }

    // So are the keys of a server entry, written after the entry's own.
    void otherKeysOfAServerEntryAreKept()
    {
        const AppConfig config = _read(_json(
            "{'apiConfigurations':[{'id':'api_1','server':'a','certificatePin':'x','timeouts':{'read':30}},"
            "{'id':'api_2','server':'b'}]}"));
        const QByteArray text = config.toJsonText();
        const QJsonArray entries = _object(text).value("apiConfigurations").toArray();
        QCOMPARE(entries.at(0).toObject().value("certificatePin"), QJsonValue("x"));
        QCOMPARE(entries.at(0).toObject().value("timeouts").toObject().value("read"), QJsonValue(30));
        // The entry's own four keys and the two kept ones. The second entry was read with an id
        // and a server alone, and is written with all four of its own.
        QCOMPARE(entries.at(0).toObject().size(), 6);
        QCOMPARE(entries.at(1).toObject().size(), 4);
        QCOMPARE(_object(text), config.toJson());
        QCOMPARE(_read(text), config);
    }

    // A save followed by a load gives back what was saved, also for server
    // texts that normalize to something that reads as another address.
    void saveThenLoadGivesWhatWasSaved_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("useHttps");
        QTest::newRow("scheme inside the server, https off") << "http:https:host" << false;
        QTest::newRow("scheme without slashes") << "https:host" << false;
        QTest::newRow("only a service path behind a scheme") << "https:///service.asmx/" << true;
        QTest::newRow("slash after the service path") << "b/service.asmx/" << true;
        QTest::newRow("two schemes") << "http://https://shop.example" << false;
        QTest::newRow("port, path and service path") << " HTTPS://h:8443/x/Service.asmx// " << false;
        QTest::newRow("plain host") << "shop.example" << false;
        QTest::newRow("blank") << "  " << true;
    }

    void saveThenLoadGivesWhatWasSaved()
    {
        QFETCH(QString, server);
        QFETCH(bool, useHttps);
        AppConfig config;
        // The server under test is in the second entry, which is made active, so its text is
        // written both in the list and in the top-level address. The checks below compare both
        // places.
        config.apiConfigurations = {{"api_1", "Sede", "a.example", true}, {"api_2", "Loja", server, useHttps}};
        config.activeApiId = "api_2";
        QVERIFY(TestSupport::run(ConfigService().save(config)).ok());
        const QByteArray saved = _store()->values.value(ConfigService::preferenceKey).toUtf8();

        const auto loaded = TestSupport::run(ConfigService().load());
        // There are two optionals: the outer one is the result of the finished task, the inner one
        // says whether any settings were stored.
        QVERIFY(loaded.ok() && loaded.value->has_value());
        const AppConfig back = **loaded.value;
        // Writing the loaded record again must give the same bytes. A text that needed one more
        // normalization would show up as a difference here.
        QCOMPARE(back.toJsonText(), saved);
        // The entry as the document holds it, the active one included.
        const QJsonObject document = _object(saved);
        const QJsonObject entry = document.value("apiConfigurations").toArray().at(1).toObject();
        QCOMPARE(back.apiConfigurations.at(1).server, entry.value("server").toString());
        QCOMPARE(back.apiConfigurations.at(1).useHttps, entry.value("useHttps").toBool());
        QCOMPARE(back.activeApi().apiUrl(), document.value("apiUrl").toString());
        QCOMPARE(back.useHttps, document.value("useHttps").toBool());
        // Holds for the blank row too, and for the one with nothing but a service path behind its
        // scheme.
        QVERIFY(!back.server.trimmed().isEmpty());
    }

    // Without a server list the record's own server stands in.
    void usableEntries()
    {
        AppConfig config;
        config.server = " http://shop.example/ ";
        config.useHttps = false;
        // Neither entry has a usable server: one is blank, and the other is empty once its service
        // path is gone. Both are left out, and the record's own server and flag make the single
        // entry.
        config.apiConfigurations = {{"", "A", "  ", true}, {"", "B", "/service.asmx", true}};
        QCOMPARE(_entries(config.normalizedApiConfigurations()), QStringList{"api_1|POS|shop.example|http"});
        QVERIFY(config.isComplete());

        // Now no server is left at all. The built-in one does not step in here as it does when a
        // document is read, so the record is incomplete.
        config.server = " ";
        QVERIFY(!config.isComplete());

        // " x " is trimmed. The blank id becomes "api_1" although its entry is the second:
        // numbering by position belongs to reading a document.
        config.apiConfigurations = {{" x ", "A", "a", true}, {"", "B", "b", false}};
        config.activeApiId = " api_1 ";
        QCOMPARE(_entries(config.normalizedApiConfigurations()), QStringList({"x|A|a|https", "api_1|B|b|http"}));
        // The active id is compared without its blanks. Had " api_1 " matched nothing, the first
        // entry and its server "a" would be expected.
        QCOMPARE(config.activeApi().server, "b");
        QVERIFY(config.isComplete());
    }

    // Only the address that belongs to the chosen type counts, and a blank one counts as none.
    // Each type therefore also has a row in which just the other type's address is filled in.
    void printerConfigured_data()
    {
        QTest::addColumn<PrinterType>("type");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("configured");
        QTest::newRow("bluetooth with address") << PrinterType::bluetooth << "00:11:22"
                                                << "" << true;
        QTest::newRow("bluetooth with only an ip") << PrinterType::bluetooth << " "
                                                   << "10.0.0.5" << false;
        QTest::newRow("ip with address") << PrinterType::ip << ""
                                         << " 10.0.0.5 " << true;
        QTest::newRow("ip with only a mac") << PrinterType::ip << "00:11:22"
                                            << "  " << false;
    }

    void printerConfigured()
    {
        QFETCH(PrinterType, type);
        QFETCH(QString, mac);
        QFETCH(QString, ip);
        QFETCH(bool, configured);
        AppConfig config;
        config.printerType = type;
        config.bluetoothPrinterMac = mac;
        config.printerIp = ip;
        QCOMPARE(config.isPrinterConfigured(), configured);
        // A record of defaults has no printer address, so it must not pass as configured.
        QVERIFY(!AppConfig().isPrinterConfigured());
    }

    void copyWithKeepsTheRest()
    {
        AppConfig config;
        config.printerIp = "10.0.0.5";
        config.scaleBaudRate = 4800;
        config.speechLocale = "PT_br";
        // Members not named here stay unset and leave the record's value alone. Designated
        // initializers must follow the order in which the members are declared.
        const AppConfig copy = config.copyWith({.activeApiId = "api_2",
                                                .apiConfigurations = QList<ApiConfiguration>{{"api_2", "B", "b", true}},
                                                .server = "b",
                                                .useHttps = true,
                                                .testCountry = TestCountry::portugal});
        QCOMPARE(copy.activeApiId, "api_2");
        QCOMPARE(copy.apiConfigurations.size(), 1);
        QCOMPARE(copy.server, "b");
        QCOMPARE(copy.testCountry, TestCountry::portugal);
        QCOMPARE(copy.printerIp, "10.0.0.5");
        QCOMPARE(copy.scaleBaudRate, 4800);
        // Not named above, yet not copied letter for letter: "PT_br" comes out of the copy in its
        // normalized form.
        QCOMPARE(copy.speechLocale, "pt-BR");
    }

    // Stored texts that are no settings document: nothing stored, blanks, JSON that is not an
    // object, and JSON that breaks off. Each must load as "no settings" and not as an error.
    void storedDocuments_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::newRow("absent") << std::optional<QString>();
        QTest::newRow("blank") << std::optional<QString>(" \n ");
        QTest::newRow("array") << std::optional<QString>("[]");
        QTest::newRow("null") << std::optional<QString>("null");
        QTest::newRow("text") << std::optional<QString>(_json("'x'"));
        QTest::newRow("malformed") << std::optional<QString>(_json("{'server':"));
    }

    void storedDocuments()
    {
        QFETCH(std::optional<QString>, stored);
        // The absent row leaves the key out of the store altogether, which is not the same as
        // storing an empty text.
        if (stored)
            _store()->values.insert("app_config", *stored);
        const auto loaded = TestSupport::run(ConfigService().load());
        QVERIFY(loaded.ok());
        QCOMPARE(*loaded.value, std::nullopt);
    }

    void unreadableStoreGivesNoSettings()
    {
        // An empty object reads as a record of defaults (see readServers_data()), so the missing
        // settings below come from the failed read and not from the stored text.
        _store()->values.insert("app_config", "{}");
        _store()->failReads = true;
        const auto loaded = TestSupport::run(ConfigService().load());
        QVERIFY(loaded.ok());
        QCOMPARE(*loaded.value, std::nullopt);
    }

    void saveAndLoad()
    {
        // The values differ from the defaults seen in the other tests, such as 19200 for 9600,
        // mm80 for mm58 and stock for restaurante. A field left out of writing or reading would
        // fall back and fail the comparison at the end. A new field belongs here too.
        AppConfig config;
        config.apiConfigurations = {{"api_1", "Loja", "a.example", true}, {"api_2", "Sede", "b.example/x", false}};
        config.activeApiId = "api_2";
        // Equal to the active entry, as they must be: writing and reading both take these two from
        // that entry, so other values would not come back.
        config.server = "b.example/x";
        config.useHttps = false;
        config.showUpdates = false;
        config.allowBiometricLogin = false;
        config.biometricLoginMode = BiometricLoginMode::automatic;
        config.testCountry = TestCountry::brazil;
        config.printerType = PrinterType::ip;
        config.printerPaperSize = PrinterPaperSize::mm80;
        config.bluetoothPrinterName = "P1";
        config.bluetoothPrinterMac = "00:11:22:33:44:55";
        config.printerIp = "10.0.0.5";
        config.terminal = PosTerminal::stock;
        config.aiMode = AiMode::disabled;
        config.aiModelProfile = AiModelProfile::lento;
        config.speechLocale = "fr-FR";
        config.aiResource = AiResource::ukz;
        config.inputMode = VoiceInputMode::conversation;
        config.responseMode = ResponseMode::textOnly;
        config.ttsVoiceName = "Joana";
        config.ttsVoiceLocale = "pt-PT";
        config.scaleComPort = "/dev/ttyUSB0";
        config.scaleBaudRate = 19200;
        config.scaleParity = ScaleParity::even;
        config.scaleProtocol = ScaleProtocol::mettlerToledo;

        QVERIFY(TestSupport::run(ConfigService().save(config)).ok());
        // One save makes a single write to the store.
        QCOMPARE(_store()->writes, 1);
        const auto loaded = TestSupport::run(ConfigService().load());
        QVERIFY(loaded.ok());
        QVERIFY(loaded.value->has_value());
        QCOMPARE(**loaded.value, config);
    }

    void refusedWriteFails()
    {
        _store()->refuseWrites = true;
        const auto saved = TestSupport::run(ConfigService().save(AppConfig()));
        // A refused write must end the task with an error the caller can see, whereas a failed
        // read is reported as having no settings.
        QVERIFY(saved.finished);
        QVERIFY(saved.errorAs<PreferenceStoreException>());
    }
};

// Runs with a QCoreApplication, so no display is needed. The include after it brings in the moc
// output, which a Q_OBJECT class declared in a .cpp file needs.
QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
