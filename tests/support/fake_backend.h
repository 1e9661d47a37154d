#pragma once

#include "services/row.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QUrl>
#include <functional>
#include <utility>

class QSslCertificate;
class QSslKey;
class QTcpServer;
class QTcpSocket;

// A real HTTP/1.1 server on 127.0.0.1 that stands in for the back-office
// service. Each SOAP post is matched by "<Action>/<Operation>" when it names
// an operation ("FERV/Repair.List", "Company/Switch"), then by its action,
// then by its body element ("BV", "Access", "Mob"), and answered by a
// responder or from scripted replies. Every request is recorded so tests can
// check what was sent.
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

        QByteArray header(const QByteArray &name) const;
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
    quint16 port() const;
    QUrl url() const; // http(s)://127.0.0.1:<port>/service.asmx

    // Replies by key; a queued reply is used once, before the standing one.
    void setReply(const QString &key, Reply reply);
    void enqueue(const QString &key, Reply reply);
    void setDefaultReply(Reply reply) { _defaultReply = std::move(reply); }
    // Works the reply out from the request, before scripted replies.
    void setResponder(const QString &key, std::function<Reply(const Request &)> responder);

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

Q_SIGNALS:
    void requestReceived();

private:
    void _onConnection();
    void _onReadable(QTcpSocket *socket);
    void _answer(QTcpSocket *socket, Request request);
    static void _write(QTcpSocket *socket, const Reply &reply);

    QTcpServer *_server = nullptr;
    bool _tls = false;
    QHash<QString, Reply> _replies;
    QHash<QString, std::function<Reply(const Request &)>> _responders;
    QHash<QString, QQueue<Reply>> _queued;
    Reply _defaultReply;
    QList<Request> _requests;
    QHash<QTcpSocket *, QByteArray> _buffers;
};
