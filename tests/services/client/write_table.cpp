/*
 * Plays the server's side of a write on the fake back end. Each write request first meets one
 * gate, which refuses it, swaps in a colleague's version of it, or lets it through and counts it;
 * the caller's function then records the result in the shared Server. Reads answer from that same
 * Server, so a later read shows whatever the write's function stored in its rows.
 */
#include "write_table.h"

#include "services/client/brevant_service.h"

#include <QRegularExpression>
#include <QUrl>

namespace WriteTable {

const BrevantSession testSession{QStringLiteral("6f1c2a8e-3d4b"), QStringLiteral("1"), QStringLiteral("Loja"),
                                 QStringLiteral("ana"), QStringLiteral("PT")};

const QString uncarriable = QStringLiteral("\x01");

FakeBackend::Reply confirmed()
{
    return FakeBackend::okRows({Row{{"Confirmado", "1"}}});
}

FakeBackend::Reply refusal()
{
    return FakeBackend::status(500, FakeBackend::fault("SqlException: A referência não existe."));
}

FakeBackend::Request Colleague::of(const FakeBackend::Request &request) const
{
    FakeBackend::Request theirs = request;
    const QString body = QString::fromUtf8(request.body);
    // The name is escaped for use in a pattern and the value for use in XML, so a point in the
    // name or an ampersand in the value stays literal.
    const QString name = QRegularExpression::escape(element);
    const QString text = value.toHtmlEscaped();
    // An optional prefix is allowed, and the closing tag must repeat it. With element Valor and
    // value 5, <a:Valor>3</a:Valor> becomes <a:Valor>5</a:Valor>.
    const QRegularExpression filled(QStringLiteral("<((?:[\\w.-]+:)?%1)(\\s[^>]*)?>(.*?)</\\1>").arg(name),
                                    QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression empty(QStringLiteral("<((?:[\\w.-]+:)?%1)(\\s[^>]*)?/>").arg(name));
    QString changed = body;
    if (const QRegularExpressionMatch match = filled.match(body); match.hasMatch()) {
        // The match was made on `body`, and its offsets hold here because `changed` is still the
        // same text.
        changed.replace(match.capturedStart(3), match.capturedLength(3), text);
    } else if (const QRegularExpressionMatch match = empty.match(body); match.hasMatch()) {
        // A self-closed element has no text to replace, so it is rebuilt as a pair with its name
        // and attributes kept: <Valor/> becomes <Valor>5</Valor>.
        changed.replace(match.capturedStart(), match.capturedLength(),
                        QStringLiteral("<%1%2>%3</%1>").arg(match.captured(1), match.captured(2), text));
    } else {
        const QRegularExpression xml(QStringLiteral("</((?:[\\w.-]+:)?xml)>"));
        const QRegularExpressionMatch end = xml.match(body);
        if (!end.hasMatch())
            qFatal("the colleague's request has no %s to change", qPrintable(element));
        // Added just before the closing tag, the new element becomes the last child of xml.
        changed.insert(end.capturedStart(), QStringLiteral("<%1>%2</%1>").arg(element, text));
    }
    theirs.body = changed.toUtf8();
    return theirs;
}

namespace {

// The request the server applies: this write's, or the colleague's in its
// place; none when it refuses.
std::optional<FakeBackend::Request> _applied(Server &server, const FakeBackend::Request &request)
{
    // Refusal is tested first, so a refused write moves neither counter, even with a colleague
    // set.
    if (server.refuse)
        return std::nullopt;
    if (server.colleague) {
        ++server.colleagues;
        return server.colleague->of(request);
    }
    ++server.applied;
    return request;
}

} // namespace

void serveWrite(FakeBackend &backend, const QString &key, std::shared_ptr<Server> server,
                std::function<void(Server &, const FakeBackend::Request &)> apply, FakeBackend::Reply answer)
{
    backend.setResponder(key, [server, apply, answer](const FakeBackend::Request &request) {
        const std::optional<FakeBackend::Request> applied = _applied(*server, request);
        if (!applied)
            return refusal();
        // The rows take the colleague's value when there is one, yet the answer is the same: the
        // reply alone does not tell the two apart.
        apply(*server, *applied);
        return answer;
    });
}

void serveWriteAnswered(FakeBackend &backend, const QString &key, std::shared_ptr<Server> server,
                        std::function<FakeBackend::Reply(Server &, const FakeBackend::Request &)> apply)
{
    backend.setResponder(key, [server, apply](const FakeBackend::Request &request) {
        const std::optional<FakeBackend::Request> applied = _applied(*server, request);
        if (!applied)
            return refusal();
        return apply(*server, *applied);
    });
}

UnsentByAddress::UnsentByAddress(std::shared_ptr<BrevantService> service)
    : _service(std::move(service)), _api(_service->api())
{
}

void UnsentByAddress::sendable(bool carriable)
{
    // It starts from the address kept at construction, so a later call with true undoes an earlier
    // one with false.
    QUrl url(_api);
    if (!carriable)
        url.setScheme(QStringLiteral("http"));
    _service->setApi(url.toString());
}

void serveRead(FakeBackend &backend, const QString &key, std::shared_ptr<Server> server)
{
    // The rows are read at each request, not when the responder is installed.
    backend.setResponder(key, [server](const FakeBackend::Request &) { return FakeBackend::okRows(server->rows); });
}

} // namespace WriteTable
