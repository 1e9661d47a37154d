// Sign-in, the company list and company switches.
#include "services/client/brevant_service.h"

#include "platform/https_only.h"
#include "services/client/brevant_exception.h"
#include "services/client/reply_document.h"
#include "services/client/xml_request_writer.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

// The whole text must be hex digits grouped 8-4-4-4-12, in either case. Braces or outer spaces
// fail, and callers do not trim first.
bool _isGuid(const QString &text)
{
    static const QRegularExpression guid(QRegularExpression::anchoredPattern(
        u"[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    return guid.match(text).hasMatch();
}

// The value of the name when it is not blank, else the fallback.
QString _nonBlank(const Row &row, QStringView name, const QString &fallback)
{
    // Blankness is tested on the trimmed text, but the value goes back as it came, outer spaces
    // included.
    const QString value = row.value(name);
    return value.trimmed().isEmpty() ? fallback : value;
}

// The password travels in these requests: refused before anything else.
void _requireHttps(const QString &api)
{
    if (!HttpsOnly::allows(QUrl(api)))
        throw BrevantException(HttpsOnly::refusal(), BrevantException::invalidRequest);
}

BrevantException _unconfirmedCompany()
{
    return BrevantException(QStringLiteral("Não foi possível confirmar a empresa. Volte a entrar."),
                            BrevantException::companyUnconfirmed);
}

// A row confirms a company when it names it, a user id, the remembered
// user and a session GUID.
BrevantSession _confirmed(const RowList &rows, const QString &company, const BrevantSession &current,
                          const BrevantLastLogin &login)
{
    const Row row = rows.value(0);
    // Company and user match without regard to case, so a reply naming "abc" confirms "ABC"; the
    // session then takes the reply's spelling.
    const bool confirmed = !rows.isEmpty() && row.value(u"Empresa").compare(company, Qt::CaseInsensitive) == 0
        && !row.value(u"UserID").trimmed().isEmpty()
        && row.value(u"Utilizador").trimmed().compare(login.user, Qt::CaseInsensitive) == 0
        && _isGuid(row.value(u"Sessao"));
    if (!confirmed) {
        throw BrevantException(QStringLiteral("O servidor não confirmou a mudança de empresa. Volte a entrar."),
                               BrevantException::companyUnconfirmed);
    }
    BrevantSession session;
    session.sessao = row.value(u"Sessao");
    session.empresa = row.value(u"Empresa");
    session.descricao = _nonBlank(row, u"Descricao", session.empresa);
    session.utilizador = _nonBlank(row, u"Utilizador", current.utilizador);
    session.lingua = _nonBlank(row, u"Codigo_Lingua", current.lingua);
    session.raw = row;
    // A Server the row holds stays, even blank; a missing one comes from the session being
    // replaced.
    if (!row.contains(u"Server"))
        session.raw.insert(QStringLiteral("Server"), current.server());
    session.endpoint = login.endpoint;
    return session;
}

} // namespace

// Signs in and returns one session per usable row. The login is remembered only once such a row is
// found, so a failed attempt leaves the previous _lastLogin in place for selectCompany.
QCoro::Task<QList<BrevantSession>> BrevantService::loginSessions(QString user, QString password)
{
    auto keepAlive = weak_from_this().lock();
    // Copied before the awaits, so the address that passed the check is the one stored with the
    // login and the sessions.
    const QString endpoint = _api;
    _requireHttps(endpoint);
    const QString identity = co_await _deviceIdentity();
    const QString typedUser = user.trimmed();

    XmlRequestWriter body;
    body.element(u"Username", typedUser)
        .element(u"Password", password)
        .element(u"IP", identity)
        .element(u"Programa", u"POS");
    const ReplyDocument reply = co_await _post(QStringLiteral("Access"), std::move(body), _timeLimits.standard);

    RowList kept;
    for (const Row &row : reply.rows(u"Session")) {
        if (!row.value(u"Empresa").trimmed().isEmpty() && _isGuid(row.value(u"Sessao")))
            kept.append(row);
    }
    if (kept.isEmpty()) {
        throw BrevantException(
            QStringLiteral("Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe."),
            BrevantException::loginInvalid);
    }

    // user is the reply's name for the account, which selectCompany compares with the session;
    // typedUser and password are what _signInAgain sends. All four values are QStrings, so a swap
    // in their order would still compile.
    _lastLogin = LastLogin{_nonBlank(kept.first(), u"Utilizador", typedUser), endpoint, password, typedUser};
    QList<BrevantSession> sessions;
    for (const Row &row : kept) {
        BrevantSession session;
        session.sessao = row.value(u"Sessao");
        session.empresa = row.value(u"Empresa");
        session.descricao = _nonBlank(row, u"Descricao", session.empresa);
        session.utilizador = _nonBlank(row, u"Utilizador", typedUser);
        // Tried in turn: Codigo_Lingua, Lingua, then PT.
        session.lingua = _nonBlank(row, u"Codigo_Lingua", _nonBlank(row, u"Lingua", QStringLiteral("PT")));
        session.raw = row;
        session.endpoint = endpoint;
        sessions.append(session);
    }
    co_return sessions;
}

QCoro::Task<QList<BrevantCompany>> BrevantService::companies(BrevantSession session)
{
    auto keepAlive = weak_from_this().lock();
    ExecuteOptions query;
    query.fields.insert(QStringLiteral("Operation"), QStringLiteral("Query"));
    query.readOnly = true;
    const RowList rows = co_await execute(session, QStringLiteral("Company"), query);
    QList<BrevantCompany> out;
    QSet<QString> seen;
    for (const Row &row : rows) {
        const QString code = row.value(u"Empresa").trimmed();
        // Codes are compared trimmed and in lower case, and the first spelling stays: "Abc "
        // followed by "ABC" gives one company, "Abc".
        if (code.isEmpty() || seen.contains(code.toLower()))
            continue;
        seen.insert(code.toLower());
        const QString description = _nonBlank(row, u"Descricao", code).trimmed();
        out.append(BrevantCompany{code, description});
    }
    co_return out;
}

// session is the one that asks to move, while current supplies what the reply leaves blank. They
// can differ on the way back in selectCompany, where the switched session asks to return.
QCoro::Task<BrevantSession> BrevantService::_moveSession(BrevantSession session, QString company,
                                                         BrevantSession current, LastLogin login)
{
    // The password goes exactly as it was typed at sign-in.
    ExecuteOptions move;
    move.fields.insert(QStringLiteral("Operation"), QStringLiteral("Switch"));
    move.fields.insert(QStringLiteral("Empresa_Destino"), company);
    move.fields.insert(QStringLiteral("Password"), login.password);
    move.trimValues = false;
    const RowList rows = co_await execute(session, QStringLiteral("Company"), move);
    co_return _confirmed(rows, company, current, login);
}

// Confirms a move through a fresh sign-in, whose session replaces the one the move gave. As it
// runs loginSessions, it also rewrites _lastLogin.
QCoro::Task<BrevantSession> BrevantService::_signInAgain(QString company, BrevantSession current, LastLogin login)
{
    const QList<BrevantSession> sessions = co_await loginSessions(login.typedUser, login.password);
    RowList rows;
    for (const BrevantSession &session : sessions) {
        // raw is the base because _confirmed needs UserID, which loginSessions copies to no field
        // of its own.
        Row row = session.raw;
        row.insert(QStringLiteral("Empresa"), session.empresa);
        row.insert(QStringLiteral("Sessao"), session.sessao);
        rows.append(row);
    }
    co_return _confirmed(rows, company, current, login);
}

// Moves to the company and returns the session of a fresh sign-in that confirms it. After a
// failure that may have moved the user, it goes back and throws CompanySwitchException with the
// restored session; if going back fails too, the company is unconfirmed.
QCoro::Task<BrevantSession> BrevantService::selectCompany(BrevantSession current, QString company)
{
    auto keepAlive = weak_from_this().lock();
    _requireHttps(_api);
    // The remembered password is reused only for the endpoint and user it was accepted for.
    if (!_lastLogin || _lastLogin->endpoint != _api
        || _lastLogin->user.compare(current.utilizador, Qt::CaseInsensitive) != 0)
        throw _unconfirmedCompany();
    // A copy, as _signInAgain replaces _lastLogin while this runs and the way back still needs
    // these values.
    const LastLogin login = *_lastLogin;

    std::optional<BrevantSession> switched;
    std::optional<BrevantException> failure;
    try {
        BrevantSession moved = co_await _moveSession(current, company, current, login);
        switched = moved;
        BrevantSession confirmed = co_await _signInAgain(company, current, login);
        co_return confirmed;
    } catch (const BrevantException &error) {
        // After a timeout, a lost connection or a reply that cannot be read or confirmed, the
        // server may have moved the user all the same. Other errors before switched is set are
        // passed on unchanged.
        const bool undo = switched || error.hasCode(BrevantException::timeout)
            || error.hasCode(BrevantException::connection) || error.hasCode(BrevantException::unreadableReply)
            || error.hasCode(BrevantException::companyUnconfirmed);
        if (!undo)
            throw;
        // Kept for later because C++ allows no co_await inside a catch handler, and going back
        // needs two.
        failure = error;
    }

    // Back to the company the user was in, then a sign-in that confirms it.
    std::optional<BrevantSession> restored;
    try {
        // A confirmed move gave a new session, so the way back starts from it; otherwise current
        // is used.
        const BrevantSession back = switched ? *switched : current;
        co_await _moveSession(back, current.empresa, current, login);
        BrevantSession again = co_await _signInAgain(current.empresa, current, login);
        restored = again;
    } catch (...) {
    }
    if (!restored)
        throw _unconfirmedCompany();
    throw CompanySwitchException(*failure, *restored);
}
