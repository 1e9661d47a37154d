// The point-of-sale transport, over HTTPS against the fake back end.
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/https_only.h"
#include "platform/preference_store.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/shared_functions.h"
#include "services/settings/config_service.h"
#include "support/request_abort.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace std::chrono_literals;
using TestSupport::run;
using Reply = FakeBackend::Reply;

Q_DECLARE_METATYPE(FakeBackend::Reply)

class TestSharedFunctions : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<MemoryPreferenceStore> _preferences;

    QString _address(const QString &path = QStringLiteral("/service.asmx")) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(_backend->port()).arg(path);
    }

    std::optional<QString> _post(std::optional<QUrl> address, std::chrono::milliseconds timeout = 60s)
    {
        const auto outcome = run(SharedFunctions::soapPost(QStringLiteral("urn:x/Mob"), QStringLiteral("<a/>"),
                                                           std::move(address), timeout));
        if (!outcome.ok())
            qFatal("the post failed");
        return *outcome.value;
    }

    std::optional<QString> _post() { return _post(QUrl(_address())); }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _preferences = std::make_shared<MemoryPreferenceStore>();
        PreferenceStore::setInstance(_preferences);
    }

    void cleanup()
    {
        PreferenceStore::setInstance(nullptr);
        delete _backend;
    }

    void normalizeApiUri_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address"); // empty: none

        QTest::newRow("http asked over https") << "http://host/api"
                                               << "https://host/api/service.asmx";
        QTest::newRow("http with port, query and fragment") << "http://host:8080/api?a=1#f"
                                                            << "https://host:8080/api/service.asmx?a=1#f";
        QTest::newRow("trailing slash") << " https://host/api/ "
                                        << "https://host/api/service.asmx";
        QTest::newRow("no path") << "https://host"
                                 << "https://host/service.asmx";
        QTest::newRow("root path, scheme in capitals") << "HTTP://host/"
                                                       << "https://host/service.asmx";
        QTest::newRow("upper-case service path kept") << "https://host/x/SERVICE.ASMX"
                                                      << "https://host/x/SERVICE.ASMX";
        QTest::newRow("port, query and fragment stay") << "https://host:8080/api?a=1#f"
                                                       << "https://host:8080/api/service.asmx?a=1#f";
        QTest::newRow("user information") << "https://ana:segredo@host/api"
                                          << "";
        QTest::newRow("user name alone") << "http://ana@host"
                                         << "";
        QTest::newRow("other scheme") << "ftp://host/api"
                                      << "";
        QTest::newRow("no scheme") << "host/api"
                                   << "";
        QTest::newRow("no host") << "https:///api"
                                 << "";
        QTest::newRow("blank") << "  "
                               << "";
    }

    void normalizeApiUri()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        const std::optional<QUrl> url = SharedFunctions::normalizeApiUri(text);
        QCOMPARE(url ? url->toString() : QString(), address);
        // The same address with the scheme as written, for the transport to
        // name when no https answers there.
        std::optional<QUrl> written = SharedFunctions::serviceAddress(text);
        QCOMPARE(written.has_value(), url.has_value());
        if (written) {
            QCOMPARE(written->scheme(), QUrl(text.trimmed()).scheme().toLower());
            written->setScheme(QStringLiteral("https"));
            QCOMPARE(*written, *url);
        }
    }

    void compactXml_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("compact");
        QTest::newRow("indented") << "\n  <a>\n    <b> x y </b>\n  </a>\n"
                                  << "<a><b> x y </b></a>";
        QTest::newRow("blank query is emptied") << "<Query>  \t </Query>"
                                                << "<Query></Query>";
        QTest::newRow("start tags and text keep their blanks") << "<a  x=\"1\"\n y=\"2\">t <b/> u</a>"
                                                               << "<a  x=\"1\"\n y=\"2\">t <b/> u</a>";
    }

    void compactXml()
    {
        QFETCH(QString, xml);
        QFETCH(QString, compact);
        QCOMPARE(SharedFunctions::_compactXml(xml), compact);
    }

    void postsTheCompactedEnvelopeOverHttps()
    {
        _backend->setDefaultReply(FakeBackend::ok("<r>ok</r>"));
        const QString envelope = QStringLiteral("  <soap:Envelope>\n  <Mob>\n    <Query>   </Query>\n    "
                                                "<Nome>João &amp; Cª</Nome>\n  </Mob>\n</soap:Envelope>\n");
        const auto outcome = run(SharedFunctions::soapPost(QStringLiteral("http://brevant.example/Mob"), envelope,
                                                           QUrl(_address(QStringLiteral("/api")))));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, std::optional<QString>(QStringLiteral("<r>ok</r>")));

        QCOMPARE(_backend->requests().size(), 1);
        const FakeBackend::Request &request = _backend->requests().first();
        QCOMPARE(request.path, QByteArray("/api/service.asmx"));
        QCOMPARE(request.body,
                 QStringLiteral("<soap:Envelope><Mob><Query></Query><Nome>João &amp; Cª</Nome></Mob>"
                                "</soap:Envelope>")
                     .toUtf8());
        QCOMPARE(request.header("SOAPAction"), QByteArray("http://brevant.example/Mob"));
        QCOMPARE(request.header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
        QCOMPARE(request.header("Connection"), QByteArray("close"));
        QStringList order;
        for (const auto &[name, value] : request.headers) {
            if (name == "SOAPAction" || name == "Content-Type" || name == "Connection")
                order << QString::fromLatin1(name);
        }
        QCOMPARE(order, (QStringList{"SOAPAction", "Content-Type", "Connection"}));
    }

    // Every request goes on a connection of its own, closed after the reply,
    // yet after the first each new connection resumes the TLS session
    // instead of a full handshake.
    void eachRequestOnANewConnectionResumesTheTlsSession()
    {
        FakeBackend resuming;
        QVERIFY(resuming.listenTrustedResuming());
        resuming.setDefaultReply(FakeBackend::ok("<r>ok</r>"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(_post(resuming.url()), std::optional<QString>(QStringLiteral("<r>ok</r>")));
        // Later ones on connections opened ahead, each of which resumed.
        QSet<int> connections;
        for (const FakeBackend::Request &request : resuming.requests()) {
            QCOMPARE(request.header("Connection"), QByteArray("close"));
            connections.insert(request.connection);
        }
        QCOMPARE(connections.size(), 3);
        QTRY_VERIFY(resuming.resumedTlsHandshakes() >= 2);
    }

    void withoutAddressPostsToTheConfiguredServer()
    {
        AppConfig config;
        config.server = QStringLiteral("127.0.0.1:%1/loja").arg(_backend->port());
        config.useHttps = true;
        _preferences->values.insert(ConfigService::preferenceKey, QString::fromUtf8(config.toJsonText()));
        QVERIFY(_post(std::nullopt).has_value());
        QCOMPARE(_backend->requests().size(), 1);
        QCOMPARE(_backend->requests().first().path, QByteArray("/loja/service.asmx"));
    }

    void withoutUsableAddressNothingIsSent_data()
    {
        QTest::addColumn<QString>("address"); // empty: none given
        QTest::addColumn<QString>("settings"); // stored app_config; empty: none
        QTest::newRow("none given, none configured") << ""
                                                     << "";
        QTest::newRow("none given, settings not JSON") << ""
                                                       << "{";
        QTest::newRow("user information") << "https://ana:pw@127.0.0.1/api"
                                          << "";
        QTest::newRow("other scheme") << "ftp://127.0.0.1/api"
                                      << "";
    }

    void withoutUsableAddressNothingIsSent()
    {
        QFETCH(QString, address);
        QFETCH(QString, settings);
        if (!settings.isEmpty())
            _preferences->values.insert(ConfigService::preferenceKey, settings);
        QCOMPARE(_post(address.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(address))), std::nullopt);
        QVERIFY(_backend->requests().isEmpty());
    }

    // An http address, given or from the settings, is asked over https at
    // the same host and port, its certificate checked as always; nothing
    // goes over plain http: a server that speaks only plain http gets no
    // request from it, and the user is told it did not answer over https
    // at that address. An address written https gets the usual words.
    void plainHttpIsAskedOverHttps_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("given") << false << "http";
        QTest::newRow("configured") << true << "http";
        QTest::newRow("given as https") << false << "https";
    }

    void plainHttpIsAskedOverHttps()
    {
        QFETCH(bool, configured);
        QFETCH(QString, scheme);
        _backend->setDefaultReply(FakeBackend::ok("<r>ok</r>"));
        FakeBackend plain;
        QVERIFY(plain.listen());
        plain.setDefaultReply(FakeBackend::ok("<r>plain</r>"));
        for (FakeBackend *server : {_backend, &plain}) {
            std::optional<QUrl> address;
            if (configured) {
                AppConfig config;
                config.server = QStringLiteral("127.0.0.1:%1/loja").arg(server->port());
                config.useHttps = false;
                _preferences->values.insert(ConfigService::preferenceKey, QString::fromUtf8(config.toJsonText()));
            } else {
                address = QUrl(QStringLiteral("%1://127.0.0.1:%2/loja").arg(scheme).arg(server->port()));
            }
            const auto outcome = run(
                SharedFunctions::exchange(QStringLiteral("urn:x/Mob"), QStringLiteral("<a/>"), address, 60s));
            QVERIFY(outcome.ok());
            if (server == &plain) {
                QCOMPARE(outcome.value->reply, std::nullopt);
                QCOMPARE(outcome.value->noReply, SharedFunctions::NoReply::connection);
                const QString said = scheme == u"http"
                    ? QStringLiteral("O servidor não respondeu por https em 127.0.0.1:%1. O programa só usa "
                                     "ligações https.")
                          .arg(plain.port())
                    : SharedFunctions::noReplyText(SharedFunctions::NoReply::connection);
                QCOMPARE(outcome.value->noReplyText, said);
                QCOMPARE(PosRequestError::noReplyFor(*outcome.value).message(), said);
                continue;
            }
            QCOMPARE(outcome.value->reply, std::optional<QString>(QStringLiteral("<r>ok</r>")));
            QCOMPARE(server->requests().size(), 1);
            QCOMPARE(server->requests().first().path, QByteArray("/loja/service.asmx"));
        }
        QVERIFY(plain.requests().isEmpty());
    }

    // The text names the address in every language.
    void theHttpsTextIsTranslated()
    {
        QVERIFY(run(BvTranslations::load()).ok());
        const QString text = HttpsOnly::notAnsweredOverHttps(QUrl(QStringLiteral("http://loja.example:8080/a")));
        QCOMPARE(text,
                 QStringLiteral("O servidor não respondeu por https em loja.example:8080. O programa só usa "
                                "ligações https."));
        QCOMPARE(FervText::tr(text, QStringLiteral("en")),
                 QStringLiteral("The server did not answer over https at loja.example:8080. The program only uses "
                                "https connections."));
    }

    // A redirect is not the service's answer, whatever its body holds: no
    // reply, said in the back office's words, and the redirect not followed.
    void redirectIsNoAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("302") << 302;
        QTest::newRow("301") << 301;
        QTest::newRow("307") << 307;
    }

    void redirectIsNoAnswer()
    {
        QFETCH(int, status);
        FakeBackend elsewhere;
        QVERIFY(elsewhere.listenTrusted());
        elsewhere.setDefaultReply(FakeBackend::ok("<r>elsewhere</r>"));
        Reply redirect = FakeBackend::status(status, FakeBackend::mobPlain(QStringLiteral("<Status>OK</Status>")));
        redirect.headers = {{"Location", elsewhere.url().toEncoded()}};
        _backend->setDefaultReply(redirect);

        const auto outcome = run(
            SharedFunctions::exchange(QStringLiteral("urn:x/Mob"), QStringLiteral("<a/>"), QUrl(_address()), 5s));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->reply, std::nullopt);
        QCOMPARE(outcome.value->noReply, SharedFunctions::NoReply::redirected);
        QCOMPARE(SharedFunctions::noReplyText(outcome.value->noReply),
                 QStringLiteral("O serviço não respondeu ao pedido. Tente novamente."));
        QCOMPARE(_backend->requests().size(), 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hasReply");
        QTest::addColumn<QString>("reply");

        const QByteArray fault = FakeBackend::fault(QStringLiteral("Talão inexistente"));
        QTest::newRow("utf-8") << 200 << QByteArray("text/xml; charset=utf-8") << QByteArray("<r>ç</r>") << true
                               << "<r>ç</r>";
        // Without a charset the body's own declaration, else UTF-8, XML's default.
        const QByteArray cafe = QStringLiteral("<r>Café Nº0</r>").toUtf8();
        QTest::newRow("no charset: UTF-8") << 200 << QByteArray("text/xml") << cafe << true << "<r>Café Nº0</r>";
        QTest::newRow("empty content type: UTF-8") << 200 << QByteArray() << cafe << true << "<r>Café Nº0</r>";
        QTest::newRow("no charset, UTF-8 declared")
            << 200 << QByteArray("text/xml") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + cafe << true
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>Café Nº0</r>";
        QTest::newRow("no charset, Latin-1 declared")
            << 200 << QByteArray("text/xml") << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><r>\xe7</r>")
            << true << "<?xml version='1.0' encoding='ISO-8859-1'?><r>ç</r>";
        QTest::newRow("no charset, byte order mark")
            << 200 << QByteArray("text/xml") << QByteArray("\xef\xbb\xbf") + cafe << true << "<r>Café Nº0</r>";
        QTest::newRow("no charset, not UTF-8, nothing declared")
            << 200 << QByteArray("text/xml") << QByteArray("<r>\xe7</r>") << false << "";
        // A header that contradicts a body that reads cleanly as UTF-8.
        QTest::newRow("Latin-1 named, UTF-8 sent")
            << 200 << QByteArray("text/xml; charset=ISO-8859-1") << cafe << true << "<r>Café Nº0</r>";
        QTest::newRow("windows-1252 named, UTF-8 sent")
            << 200 << QByteArray("text/xml; charset=windows-1252") << cafe << true << "<r>Café Nº0</r>";
        QTest::newRow("quoted charset") << 200 << QByteArray("text/xml; Charset=\"ISO-8859-1\"")
                                        << QByteArray("<r>\xe7</r>") << true << "<r>ç</r>";
        QTest::newRow("windows-1252") << 200 << QByteArray("text/xml; charset=windows-1252") << QByteArray("\x80 1")
                                      << true << "€ 1";
        QTest::newRow("not utf-8") << 200 << QByteArray("text/xml; charset=utf-8") << QByteArray("<r>\xe7</r>") << false
                                   << "";
        QTest::newRow("unknown charset") << 200 << QByteArray("text/xml; charset=x-nada") << QByteArray("<r/>") << false
                                         << "";
        QTest::newRow("untrimmed body") << 200 << QByteArray("text/xml") << QByteArray("  <r/>\n") << true
                                        << "  <r/>\n";
        QTest::newRow("empty 200") << 200 << QByteArray("text/xml") << QByteArray() << true << "";
        QTest::newRow("fault with 500") << 500 << QByteArray("text/xml; charset=utf-8") << fault << true
                                        << QString::fromUtf8(fault);
        QTest::newRow("blank 500") << 500 << QByteArray("text/xml") << QByteArray(" \r\n ") << false << "";
        QTest::newRow("empty 404") << 404 << QByteArray("text/html") << QByteArray() << false << "";
        QTest::newRow("302 with a SOAP body")
            << 302 << QByteArray("text/xml; charset=utf-8")
            << FakeBackend::mobPlain(QStringLiteral("<Status>OK</Status>")) << false << "";
    }

    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, hasReply);
        QFETCH(QString, reply);
        Reply scripted = FakeBackend::status(status, body);
        scripted.contentType = contentType;
        _backend->setDefaultReply(scripted);
        QCOMPARE(_post(), hasReply ? std::optional<QString>(reply) : std::nullopt);
    }

    void failuresGiveNoReply_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("connection dropped") << FakeBackend::drop();
        QTest::newRow("never answered") << FakeBackend::never();
    }

    void failuresGiveNoReply()
    {
        QFETCH(Reply, reply);
        _backend->setDefaultReply(reply);
        // Short only where nothing will come; a dropped connection must not
        // lose the race against the limit on a busy machine.
        const bool never = reply.mode == Reply::Mode::Never;
        // Logged with the time it took beside its limit, and what the
        // connection said.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(never ? QStringLiteral("^time limit reached: 127\\.0\\.0\\.1 after "
                                                                       "\\d+ ms of 5000 ms - .+")
                                                      : QStringLiteral("^connection failed: 127\\.0\\.0\\.1 after "
                                                                       "\\d+ ms of 60000 ms - .+")));
        QCOMPARE(_post(QUrl(_address()), never ? 5s : 60s), std::nullopt);
        QCOMPARE(_backend->requests().size(), 1);
    }

    // A request the program stopped itself (a search overtaken by the next
    // keystroke) did not fail: nothing of it is logged.
    void aStoppedRequestIsNotLoggedAsFailed()
    {
        _backend->setDefaultReply(FakeBackend::never());
        const RequestAbort::Handle abort = RequestAbort::create();
        connect(_backend, &FakeBackend::requestReceived, this, [abort] { abort->abort(); });
        static QStringList logged;
        logged.clear();
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (QByteArrayView(context.category) == "brevant.transport")
                logged << text;
            previous(type, context, text);
        });
        const auto outcome = run(SharedFunctions::exchange(QStringLiteral("urn:x/Mob"), QStringLiteral("<a/>"),
                                                           QUrl(_address()), 60s, abort));
        qInstallMessageHandler(previous);
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->reply, std::nullopt);
        QCOMPARE(_backend->requests().size(), 1);
        QCOMPARE(logged, QStringList());
    }

    // The limit covers the whole exchange: a reply that keeps coming, a few
    // bytes at a time, is still cut off at the limit.
    void timeLimitsCoverTheWholeExchange_data()
    {
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("hasReply");
        // 48 bytes, 4 every 100 ms: about 1.2 s in all.
        QTest::newRow("limit of 400 ms") << 400 << false;
        QTest::newRow("limit of 800 ms") << 800 << false;
        QTest::newRow("limit past the trickle") << 10000 << true;
    }

    void timeLimitsCoverTheWholeExchange()
    {
        QFETCH(int, limitMs);
        QFETCH(bool, hasReply);
        const QByteArray body = QByteArray("<r>").append(QByteArray(41, 'x')).append("</r>");
        _backend->setDefaultReply(FakeBackend::trickle(body, 4, 100));
        const std::optional<QString> reply = _post(QUrl(_address()), std::chrono::milliseconds(limitMs));
        QCOMPARE(reply, hasReply ? std::optional<QString>(QString::fromLatin1(body)) : std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSharedFunctions)
#include "tst_shared_functions.moc"
