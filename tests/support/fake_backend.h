#pragma once

#include "models/row.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QUrl>
#include <functional>
#include <utility>

class QSslCertificate;
class QSslKey;
class QTcpServer;
class QTcpSocket;
class TlsFront;

// A real HTTP/1.1 server on 127.0.0.1 that stands in for the back-end
// service. Each SOAP post is matched by keys, most precise first, and
// answered by the first key that has a responder, a queued reply or a
// standing reply (else the default reply):
// - back office ("BV", "Access"): "<Action>/<Operation>" when it names an
//   operation ("FERV/Repair.List", "Company/Switch"), then its action, then
//   its body element;
// - point of sale ("Mob"): "Mob/<Action>" ("Mob/POS.Get"), then "Mob". The
//   *Mob helpers below build these keys, so point-of-sale scripts never mix
//   with back-office ones of the same action name.
// - downloads (GET): "GET <path>" (the path without its query), then "GET".
// Every request is recorded so tests can check what was sent.
//
// Point-of-sale requests are posted over HTTPS only: listenTrusted() serves
// HTTPS with a certificate this process trusts. A typical test:
//
//   FakeBackend backend;
//   QVERIFY(backend.listenTrusted());
//   backend.setMobReply("POS.Get", FakeBackend::ok(FakeBackend::mobRows({{{"Referencia", "A1"}}})));
//   backend.enqueueMob("POS.Get", FakeBackend::sessionExpired()); // the next one only
//   backend.setMobReply("POS.Close", FakeBackend::never()); // for time limits
//   backend.setMobReply("Pos.IVA", FakeBackend::status(500, FakeBackend::fault("Erro"))); // a SOAP fault
//   backend.setMobReply("POS.Lines", FakeBackend::trickle(body, 8, 100)); // slow, whole-exchange limits
//   backend.setMobResponder("POS.Entry", [](const FakeBackend::Request &r) { ... echo r.comId ... });
//   ... run the client against backend.url() ...
//   QCOMPARE(backend.mobRequests("POS.Get").first().comId.size(), 35);
//   QCOMPARE(backend.mobRequests("POS.Get").first().elementText("Query"), "7");
//
// It also stands in for the EU VAT-number service: a checkVat request is
// keyed by its body element, "checkVat". answerCheckVat answers from a
// register; checkVatReply builds any other answer (a wrong echo, an odd
// valid), and fault(), status(500), never() the failures.
//
//   backend.answerCheckVat({{"PT501234567", {"Loja, Lda", "Rua 1"}}});
//   backend.setReply("checkVat", FakeBackend::ok(FakeBackend::checkVatReply("PT", "999", "true")));
class FakeBackend : public QObject {
    Q_OBJECT
public:
    struct Reply {
        enum class Mode { Answer, Drop, Never };
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        Mode mode = Mode::Answer;
        QByteArray contentType = QByteArrayLiteral("text/xml; charset=utf-8");
        // Trickle: after the headers (at once, or after delayMs), the body
        // goes out trickleBytes at a time, one piece every trickleIntervalMs.
        int trickleBytes = 0;
        int trickleIntervalMs = 0;
        // Without a Content-Length the body ends when the connection closes.
        bool lengthHeader = true;
        // Timed pieces: after the headers, each piece goes out its delay
        // (ms) after the one before; the body is then ended by closing the
        // connection. The body above is not used.
        QList<std::pair<int, QByteArray>> chunks;
        // Cut off: only this many bytes of the body go out, then the
        // connection closes, whatever the headers announced (-1: all).
        qsizetype cutAfter = -1;
        // Flood: a chunked body of this many filler bytes, written as fast
        // as the client takes it, in place of `body`.
        qint64 floodBytes = 0;
        // Further header lines, sent as given ("Location", ...).
        QList<std::pair<QByteArray, QByteArray>> headers;
    };

    struct Request {
        QByteArray method;
        QByteArray path;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QString bodyElement; // local name of the SOAP body's first element
        QString action;
        QString operation;
        QString key; // what the reply was looked up by
        QString session; // the Session element's text
        QString comId; // the ComId attribute of the request's xml element
        int connection = 0; // which connection it came on, counting from 1

        QByteArray header(const QByteArray &name) const;
        // The body as a JSON object (empty when it is none).
        QJsonObject json() const;
        // Text of the first element with this local name, or a null text.
        QString elementText(const QString &localName) const;
        // The direct children of the first element with this local name.
        Row children(const QString &localName) const;
    };

    explicit FakeBackend(QObject *parent = nullptr);
    ~FakeBackend() override;

    bool listen(quint16 port = 0);
    // Serves HTTPS with this certificate and key instead of plain HTTP.
    bool listenTls(const QSslCertificate &certificate, const QSslKey &key, quint16 port = 0);
    // Serves HTTPS with a certificate for 127.0.0.1 made once per process,
    // whose authority is added to the default TLS configuration, so the
    // real clients trust it with verification on.
    bool listenTrusted(quint16 port = 0);
    // The same through a TlsFront: a client that offers the ticket of an
    // earlier connection resumes its TLS session, as with a real server
    // (QSslServer never resumes one). The requests reach this server as
    // plain HTTP over loopback.
    bool listenTlsResuming(const QSslCertificate &certificate, const QSslKey &key, quint16 port = 0);
    bool listenTrustedResuming(quint16 port = 0);
    // A server of several data sets (a company each): `router` names the back
    // end whose responders, queued and standing replies, default reply and
    // spoils answer a request (none: this one's own). Every request is
    // recorded here either way.
    void setRouter(std::function<FakeBackend *(const Request &)> router) { _router = std::move(router); }
    // For a back end a router answers through, which listens nowhere itself:
    // its port and url are `server`'s, so the addresses its replies name
    // (reports, images) reach the server.
    void servedThrough(const FakeBackend *server) { _servedThrough = server; }
    // With a TlsFront: handshakes completed, and how many resumed a session.
    int tlsHandshakes() const;
    int resumedTlsHandshakes() const;
    // The PEM file of that authority, for a child process that must trust
    // this server too (BREVANT_EXTRA_CA_FILE); empty when it cannot be made.
    static QString trustedAuthority();
    quint16 port() const;
    QUrl url() const; // http(s)://127.0.0.1:<port>/service.asmx

    // Replies by key; a queued reply is used once, before the standing one.
    void setReply(const QString &key, Reply reply);
    void enqueue(const QString &key, Reply reply);
    void setDefaultReply(Reply reply) { _defaultReply = std::move(reply); }
    // Works the reply out from the request, before scripted replies.
    void setResponder(const QString &key, std::function<Reply(const Request &)> responder);

    // What becomes of the answer to a key once it was worked out (and its
    // responder applied the write): sent as it is, dropped (the connection
    // closes unanswered), or replaced by an HTML page. For writes whose
    // outcome the client cannot know.
    enum class Spoil { none, dropReply, htmlPage };
    void setSpoil(const QString &key, Spoil spoil) { _spoils.insert(key, spoil); }
    static Reply htmlPage();

    // The responder installed for a key (empty when none), so that a test
    // can wrap it: drop its answer, or change the state before it runs.
    std::function<Reply(const Request &)> responder(const QString &key) const { return _responders.value(key); }

    // Point of sale: the same, keyed "Mob/<action>"; an empty action scripts
    // every Mob request that has nothing more precise.
    static QString mobKey(const QString &action);
    void setMobReply(const QString &action, Reply reply) { setReply(mobKey(action), std::move(reply)); }
    void enqueueMob(const QString &action, Reply reply) { enqueue(mobKey(action), std::move(reply)); }
    void setMobResponder(const QString &action, std::function<Reply(const Request &)> responder)
    {
        setResponder(mobKey(action), std::move(responder));
    }
    // Downloads: the same, keyed by the request's path ("/imagens/a.png");
    // an empty path scripts every GET that has nothing more precise.
    static QString getKey(const QString &path);
    void setGetReply(const QString &path, Reply reply) { setReply(getKey(path), std::move(reply)); }
    void enqueueGet(const QString &path, Reply reply) { enqueue(getKey(path), std::move(reply)); }
    void setGetResponder(const QString &path, std::function<Reply(const Request &)> responder)
    {
        setResponder(getKey(path), std::move(responder));
    }
    // JSON (or any other non-SOAP) posts: keyed "POST <path>"; an empty path
    // scripts every such post that has nothing more precise.
    static QString postKey(const QString &path);
    void setPostReply(const QString &path, Reply reply) { setReply(postKey(path), std::move(reply)); }
    void enqueuePost(const QString &path, Reply reply) { enqueue(postKey(path), std::move(reply)); }
    void setPostResponder(const QString &path, std::function<Reply(const Request &)> responder)
    {
        setResponder(postKey(path), std::move(responder));
    }
    // The non-SOAP posts received for this path (every one when empty).
    QList<Request> postRequests(const QString &path = {}) const;

    // The GET requests received for this path (every one when empty).
    QList<Request> getRequests(const QString &path = {}) const;

    // The Mob requests received with this action (every Mob request when
    // the action is empty), in order.
    QList<Request> mobRequests(const QString &action = {}) const;

    const QList<Request> &requests() const { return _requests; }
    QList<Request> requestsFor(const QString &key) const;
    void clearRequests() { _requests.clear(); }

    // Reply bodies.
    static QByteArray envelope(const QString &resultXml);
    static QByteArray rows(const RowList &rows, const QString &element = QStringLiteral("Empresa"));
    static QByteArray resultSets(const QList<std::pair<QString, RowList>> &sets);
    static QByteArray fault(const QString &faultString, const QString &faultCode = QStringLiteral("soap:Server"));
    static QString rowsXml(const RowList &rows, const QString &element);
    static Reply ok(QByteArray body) { return Reply{200, std::move(body)}; }
    // A reply of the rows given, as the back office's and the point of sale's replies hold them.
    static Reply okRows(const RowList &list) { return ok(rows(list)); }
    static Reply okMobRows(const RowList &list) { return ok(mobRows(list)); }
    static Reply status(int status, QByteArray body = {}) { return Reply{status, std::move(body)}; }
    static Reply drop() { return Reply{.mode = Reply::Mode::Drop}; } // the connection is closed, no answer
    static Reply never() { return Reply{.mode = Reply::Mode::Never}; } // nothing is ever answered
    // The body in pieces of `bytes`, one every `intervalMs`.
    static Reply trickle(QByteArray body, int bytes, int intervalMs)
    {
        return Reply{.body = std::move(body), .trickleBytes = bytes, .trickleIntervalMs = intervalMs};
    }
    // A streamed reply: each piece its delay (ms) after the one before, then
    // the connection closes. Pieces are sent as given (add the line ends).
    static Reply chunked(QList<std::pair<int, QByteArray>> chunks,
                         QByteArray contentType = QByteArrayLiteral("application/x-ndjson"))
    {
        return Reply{.contentType = std::move(contentType), .lengthHeader = false, .chunks = std::move(chunks)};
    }
    // A whole JSON reply.
    static Reply json(QByteArray body, int status = 200)
    {
        return Reply{.status = status, .body = std::move(body), .contentType = QByteArrayLiteral("application/json")};
    }
    // A 200 whose chunked body of `bytes` never ends in time: it tells how
    // far a client reads before it stops.
    static Reply flood(qint64 bytes) { return Reply{.floodBytes = bytes}; }
    // Body bytes of every flood reply handed to the network so far.
    qint64 floodSent() const { return _floodSent; }
    // Connections clients have opened so far.
    int connectionCount() const { return _connectionCount; }
    // The next `connections` connections that carry no request for `ms`
    // are closed, as a real server closes idle ones (by default none is).
    void closeIdle(int ms, int connections)
    {
        _idleCloseMs = ms;
        _idleCloseLeft = connections;
    }
    // Connections closed for waiting idle too long.
    int idleClosed() const { return _idleClosed; }
    // Closes at once every connection that has sent nothing yet, without a
    // word to the client; returns how many.
    int abortIdleConnections();
    // Requests whose client closed the connection before their answer was
    // written (a request it aborted, or one it stopped waiting for).
    int abandonedRequests() const { return _abandoned; }

    // Point-of-sale reply bodies: a MobResponse whose MobResult holds the
    // given XML text escaped, as the server sends its data sets.
    static QByteArray mobResult(const QString &resultXml);
    // The same with the XML standing as elements inside MobResult, as the
    // server answers writes and reports.
    static QByteArray mobPlain(const QString &resultXml);
    // mobResult of a NewDataSet with one `element` per row.
    static QByteArray mobRows(const RowList &rows, const QString &element = QStringLiteral("Table"));
    // The server's answer to a request of an ended session: HTTP 500 with a
    // SOAP fault naming POS_SESSION_EXPIRED.
    static Reply sessionExpired();

    // EU VAT-number check.
    struct VatRecord {
        QString name;
        QString address;
    };
    // A checkVatResponse echoing a country code and number, with `valid`
    // as given ("true", "false", ...) and, when given, name and address.
    static QByteArray checkVatReply(const QString &countryCode, const QString &vatNumber, const QString &valid,
                                    const QString &name = {}, const QString &address = {});
    // Answers every checkVat, echoing it: valid with name and address for a
    // number in the register (keyed country code and number, "PT501234567"),
    // not valid for any other.
    void answerCheckVat(QHash<QString, VatRecord> registered);
    QList<Request> checkVatRequests() const { return requestsFor(QStringLiteral("checkVat")); }

Q_SIGNALS:
    void requestReceived();

private:
    void _onConnection();
    void _onReadable(QTcpSocket *socket);
    void _answer(QTcpSocket *socket, Request request);
    static void _write(QTcpSocket *socket, const Reply &reply, bool close = false);
    static void _trickle(QTcpSocket *socket, const Reply &reply, bool close);
    static void _stream(QTcpSocket *socket, const QByteArray &body, bool close);
    static void _sendChunks(QTcpSocket *socket, const Reply &reply, qsizetype next);
    void _flood(QTcpSocket *socket, const Reply &reply);

    QTcpServer *_server = nullptr;
    TlsFront *_front = nullptr;
    std::function<FakeBackend *(const Request &)> _router;
    const FakeBackend *_servedThrough = nullptr;
    bool _tls = false;
    QHash<QString, Reply> _replies;
    QHash<QString, std::function<Reply(const Request &)>> _responders;
    QHash<QString, QQueue<Reply>> _queued;
    QHash<QString, Spoil> _spoils;
    Reply _defaultReply;
    QList<Request> _requests;
    QHash<QTcpSocket *, QByteArray> _buffers;
    qint64 _floodSent = 0;
    int _connectionCount = 0;
    int _abandoned = 0;
    int _idleCloseMs = 0;
    int _idleCloseLeft = 0;
    int _idleClosed = 0;
    QHash<QTcpSocket *, int> _ordinals;
    QSet<QTcpSocket *> _awaiting; // a request read, its answer not begun
};
