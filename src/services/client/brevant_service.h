#pragma once

#include "models/brevant_session.h"
#include "services/client/entity_session_search.h"
#include "models/row.h"
#include "services/client/soap_transport.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ReplyDocument;
class XmlRequestWriter;
class BrevantException;

using BrevantDeviceIdentityProvider = std::function<QCoro::Task<QString>()>;

struct BrevantClientOptions {
    QString api; // empty: the built-in address
    std::shared_ptr<HttpClient> client; // empty: a new one
    BrevantDeviceIdentityProvider deviceIdentity;
    bool supplierDocuments = false;
};

struct BrevantExecuteOptions {
    using Base64Fields = QList<std::pair<QString, QByteArray>>;

    Row fields;
    // Fields whose values are Base64 already (a file's content), written
    // after `fields` as the bytes given, never as text: a file of megabytes
    // is then copied only into the envelope. Not trimmed; an empty one is
    // sent as `includeEmptyFields` says.
    Base64Fields base64Fields;
    bool includeEmptyFields = false;
    // Values are trimmed and blank ones left out; off, they go as given and
    // only empty ones are left out.
    bool trimValues = true;
    int page = 0;
    QString query;
    // Stops the request once nobody waits for it (see LatestRequest).
    std::shared_ptr<RequestAbort> abort;
    // The caller's word that the action changes nothing (a read): it may go
    // once more when its kept connection closed before any answer. Unmarked,
    // an action is a write, never sent twice. query() is always a read.
    bool readOnly = false;
};

struct BrevantTimeLimits {
    std::chrono::milliseconds standard{30000};
    std::chrono::milliseconds supplierImport{90000}; // "Supplier.Document.Import"
};

// The sign-in that company switches repeat.
struct BrevantLastLogin {
    QString user;
    QString endpoint;
    QString password; // as typed
    QString typedUser; // trimmed
};

// The one client of the back-office SOAP service. It checks each request,
// writes the envelope, posts it through SoapTransport under a time limit and
// turns the reply into rows or a BrevantException. Nothing is retried, but
// a read (query, or an execute or ferv its caller marks readOnly) whose kept
// connection closed before any answer goes once more (HttpClient::PostKind).
//
// Keep it in a shared_ptr: a request in flight holds the client alive.
class BrevantService : public std::enable_shared_from_this<BrevantService> {
public:
    using DeviceIdentityProvider = BrevantDeviceIdentityProvider;
    using Options = BrevantClientOptions;
    using ExecuteOptions = BrevantExecuteOptions;
    using TimeLimits = BrevantTimeLimits;
    using LastLogin = BrevantLastLogin;

    explicit BrevantService(Options options = {});
    ~BrevantService();
    BrevantService(const BrevantService &) = delete;
    BrevantService &operator=(const BrevantService &) = delete;

    static std::shared_ptr<BrevantService> create(Options options = {});

    const QString &api() const { return _api; }
    void setApi(const QString &api)
    {
        _api = api;
        _apiUrl = QUrl(api);
    }
    bool supplierDocuments() const { return _supplierDocuments; }
    int requestCounter() const { return _requestCounter; }
    const std::shared_ptr<HttpClient> &client() const { return _transport.client(); }
    const std::optional<LastLogin> &lastLogin() const { return _lastLogin; }
    EntitySessionSearch &entitySearch() { return _entitySearch; }
    const TimeLimits &timeLimits() const { return _timeLimits; }
    void setTimeLimits(TimeLimits limits) { _timeLimits = limits; }

    QCoro::Task<RowList> execute(BrevantSession session, QString action, ExecuteOptions options = {});
    QCoro::Task<RowList> query(BrevantSession session, QString action, int page = 0, QString search = {},
                               std::shared_ptr<RequestAbort> abort = {});

    // Signs in and gives the sessions the server opened, one per company.
    QCoro::Task<QList<BrevantSession>> loginSessions(QString user, QString password);
    QCoro::Task<QList<BrevantCompany>> companies(BrevantSession session);
    // Moves the session to another company; a switch that cannot be
    // confirmed is undone and throws CompanySwitchException.
    QCoro::Task<BrevantSession> selectCompany(BrevantSession current, QString company);

    // Repair operations: one row list per result set of the reply.
    // `readOnly` as in ExecuteOptions.
    QCoro::Task<QList<RowList>> ferv(BrevantSession session, QString operation, Row fields = {}, bool readOnly = false);
    // "Entity.Create" or "Entity.Update" of a record. A new record sends its
    // filled fields; an update sends every field it is given, a blank one as
    // an empty element, so the caller leaves out what it does not mean to clear.
    QCoro::Task<> saveEntity(BrevantSession session, Row fields, bool isNew);
    // `abort` stops the server's search, not the shared initial list.
    QCoro::Task<EntitySearchResult> searchEntities(BrevantSession session, bool reload, QString search,
                                                   std::shared_ptr<RequestAbort> abort = {});
    void clearEntitySessionLists();

    // Same HTTP client, address, supplier flag and remembered sign-in; a
    // fresh entity cache and request counter.
    std::shared_ptr<BrevantService> fork() const;
    void close();

    static RowList rows(const ReplyDocument &document, QStringView name);
    // The client's row-error rule: the first row whose Erro (else Error) is
    // set and not "0" or "false" throws BrevantException with its Erro_Texto
    // (else Mensagem, else the error) and Codigo_Erro. Also for replies that
    // reach the server by another road.
    static void _checkErrors(const RowList &rows, bool fiscalStatus = false);
    static QString xmlText(QStringView text);

    // Whether an action name is letters and digits in parts joined by points.
    static bool isValidAction(QStringView action);

private:
    QString _contractAction(const QString &action) const;
    QString _nextComId();
    // Session, then job and xml with a new ComId, left open.
    XmlRequestWriter _jobWriter(const QString &sessionId);
    QCoro::Task<RowList> _request(BrevantSession session, QString action, ExecuteOptions options, bool standardLimit);
    QCoro::Task<ReplyDocument> _post(QString bodyElement, XmlRequestWriter body, std::chrono::milliseconds timeout,
                                     std::shared_ptr<RequestAbort> abort = {},
                                     HttpClient::PostKind kind = HttpClient::PostKind::write);
    static RowList _actionRows(const ReplyDocument &document, const QString &action);
    static BrevantException _faultError(const QString &faultString);
    static RowList _mergeCatalogRows(const RowList &main, const RowList &detail);
    QCoro::Task<BrevantSession> _moveSession(BrevantSession session, QString company, BrevantSession current,
                                             LastLogin login);
    QCoro::Task<BrevantSession> _signInAgain(QString company, BrevantSession current, LastLogin login);

    QString _api;
    QUrl _apiUrl; // read once, not per request
    SoapTransport _transport; // on a client of its own or the one given
    DeviceIdentityProvider _deviceIdentity;
    bool _supplierDocuments = false;
    int _requestCounter = 0;
    std::optional<LastLogin> _lastLogin;
    EntitySessionSearch _entitySearch;
    TimeLimits _timeLimits;
};
