/*
 * Sends back-office actions as SOAP requests and turns the replies into rows or a
 * BrevantException. execute and query both go through _request, which validates the input, writes
 * the job body and hands it to _post. _post wraps it in an envelope, sends it through the
 * transport and sorts out missing replies, faults and error pages. What is left goes to
 * _actionRows, which collects the result sets and checks their rows for errors the server reports
 * inside a successful reply. Client, address, time limits and request counter are shared by the
 * requests of one service object.
 */
#include "services/client/brevant_service.h"

#include "platform/http_client.h"
#include "platform/https_only.h"
#include "services/client/brevant_exception.h"
#include "services/settings/login_credentials.h"
#include "services/client/reply_document.h"
#include "services/client/soap_transport.h"
#include "services/client/xml_request_writer.h"
#include "support/brevant_config.h"

#include <QRegularExpression>
#include <utility>

namespace {

const QString _invalidRequest = QStringLiteral("Pedido Brevant inválido.");

// A request turned down on this side, with the code localize maps to the invalid-input text.
BrevantException _refused(const QString &message = _invalidRequest)
{
    return BrevantException(message, BrevantException::invalidRequest);
}

BrevantException _unreadable()
{
    return BrevantException(SoapTransport::noReplyText(SoapTransport::NoReply::unreadable),
                            BrevantException::unreadableReply);
}

// Why no reply came, in the transport's words and the back office's codes.
BrevantException _noReply(const SoapTransport::Reply &reply)
{
    using NoReply = SoapTransport::NoReply;
    // The code tells callers what may have become of the request: invalidRequest or notSent when
    // it did not go out, unreadableReply when something came back, timeout or connection when the
    // outcome is open.
    switch (reply.noReply) {
    case NoReply::noAddress:
    case NoReply::notHttps:
        return _refused(HttpsOnly::refusal());
    case NoReply::redirected:
    case NoReply::tooLarge:
        // Sent and answered, but with nothing that can be read as a reply.
        return BrevantException(SoapTransport::noReplyText(reply.noReply), BrevantException::unreadableReply);
    case NoReply::timeout:
        return BrevantException(SoapTransport::noReplyText(reply.noReply), BrevantException::timeout);
    case NoReply::untrustedCertificate:
        return BrevantException(SoapTransport::noReplyText(reply.noReply), BrevantException::notSent);
    case NoReply::unreadable:
        return _unreadable();
    case NoReply::connection:
        // The server was reached and began to answer, but what came cannot
        // be read: not a connection fault, and not the user's to mend.
        if (reply.status != 0)
            return _unreadable();
        break;
    case NoReply::none:
        break;
    }
    return BrevantException(SoapTransport::noReplyText(reply.noReply), BrevantException::connection);
}

} // namespace

// _apiUrl is built from _api, so _api has to stay declared before it in the class. Empty options
// are replaced by the configured address, a new HTTP client and the default device identity.
BrevantService::BrevantService(Options options)
    : _api(options.api.isEmpty() ? BrevantConfig::api() : options.api), _apiUrl(_api),
      _transport({.client = options.client ? options.client : std::make_shared<HttpClient>()}),
      _deviceIdentity(options.deviceIdentity ? std::move(options.deviceIdentity) : LoginDeviceIdentity::value),
      _supplierDocuments(options.supplierDocuments)
{ }

BrevantService::~BrevantService() = default;

std::shared_ptr<BrevantService> BrevantService::create(Options options)
{
    return std::make_shared<BrevantService>(std::move(options));
}

// The remembered sign-in and the time limits are no part of Options, so they are copied after
// construction. The HTTP client is shared, not duplicated.
std::shared_ptr<BrevantService> BrevantService::fork() const
{
    auto forked = create({.api = _api, .client = client(), .supplierDocuments = _supplierDocuments});
    forked->_lastLogin = _lastLogin;
    forked->_timeLimits = _timeLimits;
    return forked;
}

// Forgets the sign-in and the cached entities before closing the HTTP client. Forks use the same
// client, so closing one service closes it for them too.
void BrevantService::close()
{
    _lastLogin.reset();
    _entitySearch.clear();
    client()->close();
}

void BrevantService::clearEntitySessionLists()
{
    _entitySearch.clear();
}

QString BrevantService::xmlText(QStringView text)
{
    return XmlRequestWriter::escape(text);
}

// Each part must begin with a letter and no part may be empty: "Entity.Query" passes, while "",
// "Entity.", "Entity..Query" and "1Entity" fail.
bool BrevantService::isValidAction(QStringView action)
{
    // Every request checks it: a plain walk rather than a pattern.
    const auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    bool partStart = true;
    for (const QChar character : action) {
        const char16_t c = character.unicode();
        if (partStart) {
            if (!letter(c))
                return false;
            partStart = false;
        } else if (c == u'.') {
            partStart = true;
        } else if (!letter(c) && (c < u'0' || c > u'9')) {
            return false;
        }
    }
    // Still true when the name is empty or ends in a point, which leaves a part without its first
    // letter.
    return !partStart;
}

// With supplierDocuments on, "Document.Close" becomes "Supplier.Document.Close". A name that
// already has the prefix matches neither test and is left as it is. Later comparisons must use the
// resulting name.
QString BrevantService::_contractAction(const QString &action) const
{
    QString name = action.trimmed();
    if (_supplierDocuments && (name.startsWith(u"Document.") || name == u"Lookup.DocumentType"))
        name.prepend(u"Supplier.");
    return name;
}

// The counter keeps two ids of this object apart even when they are made within the same
// microsecond.
QString BrevantService::_nextComId()
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return QString::number(micros) + u'-' + QString::number(++_requestCounter);
}

RowList BrevantService::rows(const ReplyDocument &document, QStringView name)
{
    return document.rows(name);
}

// Two elements stay open, xml inside job. The caller adds its content to xml and must close both,
// as _request does with end().end().
XmlRequestWriter BrevantService::_jobWriter(const QString &sessionId)
{
    XmlRequestWriter body;
    body.element(u"Session", sessionId).start(u"job").start(u"xml", {{u"xmlns", u""}, {u"ComId", _nextComId()}});
    return body;
}

QCoro::Task<RowList> BrevantService::execute(BrevantSession session, QString action, ExecuteOptions options)
{
    return _request(std::move(session), std::move(action), std::move(options), false);
}

// Marks the request as a read and holds it to the standard limit whatever the action.
QCoro::Task<RowList> BrevantService::query(BrevantSession session, QString action, int page, QString search,
                                           std::shared_ptr<RequestAbort> abort)
{
    return _request(std::move(session), std::move(action),
                    {.page = page, .query = std::move(search), .abort = std::move(abort), .readOnly = true}, true);
}

// Checks everything before the first byte is written, so a refused request costs no traffic. The
// action is validated after _contractAction has trimmed and prefixed it.
QCoro::Task<RowList> BrevantService::_request(BrevantSession session, QString action, ExecuteOptions options,
                                              bool standardLimit)
{
    // Held across the co_await so the transport in use by _post outlives a caller that lets go of
    // the service. lock() gives null, not an exception, when no shared_ptr owns the object.
    auto keepAlive = weak_from_this().lock();
    const QString name = _contractAction(action);
    bool fieldNamesValid = true;
    for (const auto &[field, value] : options.fields)
        fieldNamesValid = fieldNamesValid && XmlRequestWriter::isValidName(field);
    for (const auto &[field, value] : options.base64Fields)
        fieldNamesValid = fieldNamesValid && XmlRequestWriter::isValidName(field);
    // The 150-character limit applies to the query as given, before it is trimmed for sending.
    if (!isValidAction(name) || options.page < 0 || options.query.size() > 150 || session.empresa.trimmed().isEmpty()
        || !fieldNamesValid)
        throw _refused();
    // Too short a search is an empty result, not an error, and no request is sent.
    if (name == u"Entity.Query" && !hasMinimumEntitySearch(options.query))
        co_return RowList();

    XmlRequestWriter body = _jobWriter(session.sessao);
    body.element(u"Action", name)
        .element(u"Version", u"1.0")
        .element(u"Query", options.query.trimmed())
        .element(u"Page", QString::number(options.page));
    for (const auto &[field, value] : options.fields) {
        // Trimming comes before the emptiness test: by default a value of two spaces is left out,
        // with includeEmptyFields it is sent as an empty element, and with trimValues off it goes
        // as two spaces.
        const QString sent = options.trimValues ? value.trimmed() : value;
        if (!sent.isEmpty() || options.includeEmptyFields)
            body.element(field, sent);
    }
    for (const auto &[field, value] : std::as_const(options.base64Fields)) {
        if (!value.isEmpty() || options.includeEmptyFields)
            body.base64Element(field, value);
    }
    body.end().end();

    // Compared with the prefixed name, so "Document.Import" gets the longer limit only when
    // supplierDocuments has turned it into the supplier action.
    const bool longLimit = !standardLimit && name == u"Supplier.Document.Import";
    const auto limit = longLimit ? _timeLimits.supplierImport : _timeLimits.standard;
    ReplyDocument reply = co_await _post(QStringLiteral("BV"), std::move(body), limit, options.abort,
                                         options.readOnly ? HttpClient::PostKind::read : HttpClient::PostKind::write);
    // Only result sets are read here: a long reply's rows need not hold its
    // text beside them.
    reply.dropText();
    co_return _actionRows(reply, name);
}

// The checks run from no reply at all, through an unreadable one and a fault, to a bad status.
// Each throws, so what is returned is a parsed, fault-free document that came with status 200.
QCoro::Task<ReplyDocument> BrevantService::_post(QString bodyElement, XmlRequestWriter body,
                                                 std::chrono::milliseconds timeout, std::shared_ptr<RequestAbort> abort,
                                                 HttpClient::PostKind kind)
{
    const QString serviceNamespace = BrevantConfig::serviceNamespace();
    QByteArray envelope = XmlRequestWriter::soapEnvelope(bodyElement, serviceNamespace, body);
    // An empty envelope means the writer could not produce the request; when it names the field at
    // fault, the message does too.
    if (envelope.isEmpty())
        throw _refused(body.refusedField().isEmpty() ? _invalidRequest
                                                     : XmlRequestWriter::uncarriableMessage(body.refusedField()));

    // Moved down to the upload: an envelope carrying a file is its one copy.
    SoapTransport::Reply response = co_await _transport.post(
        _apiUrl, std::move(envelope), (serviceNamespace + bodyElement).toUtf8(), timeout, std::move(abort), kind);
    if (!response.answered())
        throw _noReply(response);

    // The document holds the one copy of the reply's text from here on.
    std::optional<ReplyDocument> document = ReplyDocument::parse(std::exchange(response.body, {}));
    if (!document && response.status == 200)
        throw _unreadable();
    // Tested before the status, because SOAP faults usually come with HTTP status 500 and their
    // text says more than the status does.
    if (document && document->hasFault())
        throw _faultError(document->faultString());
    if (response.status != 200) {
        // An error page in place of a reply: the request arrived, and what it
        // did is unknown.
        throw BrevantException(bodyElement == u"Access"
                                   ? QStringLiteral("Não foi possível entrar. Verifique os dados de acesso.")
                                   : QStringLiteral("O serviço não respondeu ao pedido. Tente novamente."),
                               bodyElement == u"Access" ? BrevantException::serviceError
                                                        : BrevantException::unreadableReply);
    }
    co_return std::move(*document);
}

// Looks for a code first and for readable words second. The database's message is preferred to the
// fault's first line, because the fault wraps it in technical text.
BrevantException BrevantService::_faultError(const QString &faultString)
{
    static const QRegularExpression database(QStringLiteral("SqlException:\\s*([^\\r\\n]+)"));
    // Anchored at the start only, so "Erro_Stock: artigo 5" yields the code "Erro_Stock". The
    // capitals pattern below must match the whole line, or an ordinary sentence could pass for a
    // code.
    static const QRegularExpression erroCode(QStringLiteral("^Erro_[A-Za-z0-9_]+"));
    static const QRegularExpression bareCode(QStringLiteral("^[A-Z][A-Z0-9_]+$"));
    // Phrases of database errors that mean nothing to a user. "Invalid column name 'X'" matches in
    // any letter case and is replaced by the general refusal text.
    static const QRegularExpression technical(
        QStringLiteral("invalid (?:object|column)|conversion failed|converting data type|incorrect syntax|deadlock"
                       "|permission|timeout|constraint|cannot insert|could not find stored procedure|operand type"),
        QRegularExpression::CaseInsensitiveOption);

    const auto databaseMatch = database.match(faultString);
    const bool hasDatabaseMessage = databaseMatch.hasMatch();
    const QString databaseMessage = hasDatabaseMessage ? databaseMatch.captured(1).trimmed() : QString();

    QString head = databaseMessage;
    if (!hasDatabaseMessage) {
        const qsizetype lineEnd = faultString.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
        head = lineEnd < 0 ? faultString : faultString.left(lineEnd);
    }

    QString code;
    if (const auto match = erroCode.match(head); match.hasMatch())
        code = match.captured(0);
    else if (bareCode.match(head).hasMatch())
        code = head;
    // The code doubles as the text, which localize recognises as a bare code and words itself.
    if (!code.isEmpty())
        return BrevantException(code, code);

    // Also covers a fault with neither a code nor a database message; its own text is not passed
    // on.
    if (databaseMessage.isEmpty() || technical.match(databaseMessage).hasMatch())
        return BrevantException(QStringLiteral("O servidor não aceitou o pedido. Verifique o acesso."),
                                BrevantException::serviceError);
    // Marked as the server's, so localize shows these words even when the interface is not
    // Portuguese.
    return BrevantException(databaseMessage, BrevantException::serviceError, true);
}

void BrevantService::_checkErrors(const RowList &rows, bool fiscalStatus)
{
    for (const Row &row : rows) {
        // The presence of the column decides, not its content: a row with a blank Erro counts as
        // free of error even if Error is filled.
        QString error = row.contains(u"Erro") ? row.value(u"Erro") : row.value(u"Error");
        if (fiscalStatus && row.contains(u"Nfe") && row.contains(u"Documento")) {
            // Here Erro holds the document's status, not an error.
            const QString status = row.value(u"Erro").trimmed();
            // Only a plain flag is taken as a status. With Erro "1" the Error column decides,
            // while any other text in Erro is still treated as an error.
            for (QStringView flag : {u"0", u"1", u"false", u"true"}) {
                if (status.compare(flag, Qt::CaseInsensitive) == 0) {
                    error = row.value(u"Error");
                    break;
                }
            }
        }
        error = error.trimmed();
        if (error.isEmpty() || error == u"0" || error.compare(u"false", Qt::CaseInsensitive) == 0)
            continue;

        // fromServer is set only when the row brings words of its own; a bare error value used as
        // the text stays subject to localize's replacement rules.
        QString text = (row.contains(u"Erro_Texto") ? row.value(u"Erro_Texto") : row.value(u"Mensagem")).trimmed();
        const bool fromServer = !text.isEmpty();
        if (text.isEmpty())
            text = error;
        const QString code = row.contains(u"Codigo_Erro") ? row.value(u"Codigo_Erro") : BrevantException::serviceError;
        throw BrevantException(text, code, fromServer);
    }
}

// Gathers the rows an action answers with and throws on the first one that reports an error.
RowList BrevantService::_actionRows(const ReplyDocument &document, const QString &action)
{
    RowList main = document.rows(u"Empresa");
    RowList all = main;
    // These actions may report in more sets than Empresa. endsWith accepts both "Document.Close"
    // and its "Supplier." form.
    const bool furtherSets = action == u"Catalog.Read" || action == u"Catalog.Save" || action == u"Admin"
        || action.endsWith(u"Document.Close");
    if (furtherSets) {
        for (const QString &name : document.resultSetNames()) {
            if (name != u"Empresa")
                all += document.rows(name);
        }
    }
    // Runs before any rows are returned or merged, so an error in a further set is not lost.
    _checkErrors(all, action == u"Fiscal.Query");

    // For this action the other sets serve the error check alone; the result is built from Empresa
    // and Empresa1.
    if (action == u"Catalog.Read")
        return _mergeCatalogRows(main, document.rows(u"Empresa1"));
    return all;
}
