/*
 * Opens the demo's sessions and answers sign-in, the company header, the company list, company
 * switches and the user settings page from what it remembers of them. Each back end is tied to one
 * shared state, which its responders hold too. Sessions are opened in one place, which records
 * user, company and language under a fresh id; later requests carry that id, and the lookup
 * functions give other parts of the demo the same records. installDemoSignIn has to run first:
 * without its state, the settings page and the sharing of sessions install nothing.
 */
#include "demo_sign_in.h"

#include "demo_catalogue.h"
#include "fake_backend.h"

#include <QJsonArray>
#include <QUuid>
#include <memory>

namespace {

// Held by shared pointer in the responders and in the map of back ends, so back ends that share
// sessions see one and the same state. Session entries are not removed while it lives: a session
// opened before a switch is still known, with its old company.
struct DemoState {
    QHash<QString, QString> users; // user → password
    RowList companies;
    QStringList unconfirmed;
    // A user with no entry here counts as active in the first company of the list.
    QHash<QString, QString> active; // user → company
    Row sessionFields; // level, flags and the like of every session
    QHash<QString, Row> userFields; // a user's own, over those
    QHash<QString, QString> sessionUsers; // session → user it was opened for
    QHash<QString, QString> sessionCompanies; // session → its company code
    QHash<QString, QString> sessionLanguages; // session → the language it was opened in
    QHash<QString, Row> settings; // user → the settings saved on its page
};

// The sessions of each back end, so that other parts of the demo can write
// who did something as a real server would.
QHash<const FakeBackend *, std::shared_ptr<DemoState>> &_states()
{
    static QHash<const FakeBackend *, std::shared_ptr<DemoState>> states;
    return states;
}

Row _session(const FakeBackend &backend, DemoState &state, const Row &company, const QString &user)
{
    // The id is the key of the three session maps, so it is recorded before the row is handed out;
    // a request that brings it back is then recognised.
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    state.sessionUsers.insert(guid, user);
    state.sessionCompanies.insert(guid, company.value(u"Empresa"));
    Row session{{"Empresa", company.value(u"Empresa")},
                {"Sessao", guid},
                {"Utilizador", user},
                {"UserID", "1"},
                {"Descricao", company.value(u"Descricao")},
                {"Lingua", company.value(u"Lingua", QStringLiteral("PT"))},
                {"Caminho", demoImageBase(backend)},
                // The company's own name heads its receipts.
                {"Cabecalho", company.value(u"Descricao")}};
    // Three layers, the later ones winning: the company's values, then the fields shared by the
    // sessions, then the user's own. A company in PT with a user field "Lingua" of GB gives a
    // session in GB.
    for (const auto &[name, value] : state.sessionFields)
        session.insert(name, value);
    for (const auto &[name, value] : state.userFields.value(user))
        session.insert(name, value);
    // Taken from the finished row, after the layers above, so that the remembered language is the
    // one the client was told.
    state.sessionLanguages.insert(guid, session.value(u"Lingua"));
    return session;
}

} // namespace

void installDemoSignIn(FakeBackend &backend, const QJsonObject &config, const QList<DemoSignInUser> &extraUsers)
{
    auto state = std::make_shared<DemoState>();
    _states().insert(&backend, state);
    QObject::connect(&backend, &QObject::destroyed, [key = &backend] { _states().remove(key); });
    const QJsonObject users = config.value(QStringLiteral("users")).toObject();
    for (auto it = users.begin(); it != users.end(); ++it)
        state->users.insert(it.key(), it->toString());
    for (const QJsonValue &company : config.value(QStringLiteral("companies")).toArray())
        state->companies.append(Row::fromJson(company.toObject()));
    for (const QJsonValue &code : config.value(QStringLiteral("unconfirmed")).toArray())
        state->unconfirmed.append(code.toString());
    state->sessionFields = Row::fromJson(config.value(QStringLiteral("sessionFields")).toObject());
    const QJsonObject userFields = config.value(QStringLiteral("userSessionFields")).toObject();
    for (auto it = userFields.begin(); it != userFields.end(); ++it)
        state->userFields.insert(it.key(), Row::fromJson(it->toObject()));
    // These come after the data file's users: one with the same name takes over the password, and
    // its fields replace the file's fields for that user as a whole.
    for (const DemoSignInUser &user : extraUsers) {
        state->users.insert(user.name, user.password);
        state->userFields.insert(user.name, user.sessionFields);
    }

    backend.setResponder(QStringLiteral("Access"), [state, &backend](const FakeBackend::Request &request) {
        const QString user = request.elementText(QStringLiteral("Username"));
        const QString password = request.elementText(QStringLiteral("Password"));
        RowList sessions;
        // The check for the name is needed: looking up an unknown user gives an empty password,
        // which would match a request that sends none.
        if (state->users.contains(user) && state->users.value(user) == password) {
            const QString active = state->active.value(user, state->companies.value(0).value(u"Empresa"));
            for (const Row &company : state->companies) {
                // One session is opened for each company, the active one put in front. With
                // companies A, B and C and B active, the rows come out as B, A, C.
                if (company.value(u"Empresa") == active)
                    sessions.prepend(_session(backend, *state, company, user));
                else
                    sessions.append(_session(backend, *state, company, user));
            }
        }
        // A wrong name or password is answered with no session rows, not with a fault.
        return FakeBackend::ok(FakeBackend::rows(sessions, QStringLiteral("Session")));
    });
    // The header of the session's company, as its screens and prints show it.
    backend.setResponder(QStringLiteral("Company.Header"), [state](const FakeBackend::Request &request) {
        // An unknown session gives an empty code, which matches no company that has a code, so the
        // loop runs out and the error row below is the answer.
        const QString code = state->sessionCompanies.value(request.session);
        for (const Row &company : state->companies) {
            if (company.value(u"Empresa") != code)
                continue;
            // The header is HTML, so the company's texts are escaped; a name with "&" or "<" would
            // otherwise break the markup.
            QString header = QStringLiteral("<strong>%1</strong>").arg(company.value(u"Descricao").toHtmlEscaped());
            const QString taxNumber = company.value(u"Contribuinte");
            const QString language = state->sessionLanguages.value(request.session).trimmed().toUpper();
            // Trimmed and in capitals by now, so "en-gb" counts as English and gets "Tax ID",
            // while PT, like an unknown language, gets "NIF".
            const bool english = language == u"GB" || language == u"US" || language.startsWith(u"EN");
            if (!taxNumber.isEmpty())
                header += QStringLiteral("<br>%1 %2").arg(english ? QStringLiteral("Tax ID") : QStringLiteral("NIF"),
                                                         taxNumber.toHtmlEscaped());
            if (!company.value(u"Morada").isEmpty())
                header += QStringLiteral("<br>%1").arg(company.value(u"Morada").toHtmlEscaped());
            return FakeBackend::ok(FakeBackend::rows({Row{{"Cabecalho", header}, {"Pais", "PT"}}}));
        }
        return FakeBackend::ok(FakeBackend::rows(
            {Row{{"Erro", "1"}, {"Erro_Texto", "Sessão desconhecida."}, {"Codigo_Erro", "SESSION_INVALID"}}}));
    });
    backend.setResponder(QStringLiteral("Company/Query"), [state](const FakeBackend::Request &) {
        return FakeBackend::ok(FakeBackend::rows(state->companies));
    });
    backend.setResponder(QStringLiteral("Company/Switch"), [state, &backend](const FakeBackend::Request &request) {
        const QString target = request.children(QStringLiteral("xml")).value(u"Empresa_Destino");
        QString user = state->sessionUsers.value(request.session);
        // A request whose session is not known is answered for one of the known users, so a switch
        // can be tried without signing in.
        if (user.isEmpty() && !state->users.isEmpty())
            user = state->users.keys().first();
        for (const Row &company : state->companies) {
            if (company.value(u"Empresa") != target)
                continue;
            // Returns before the active company is changed, so the next sign-in still puts the
            // former company first.
            if (state->unconfirmed.contains(target)) {
                // Answers for the first company instead: not a confirmation.
                return FakeBackend::ok(FakeBackend::rows({_session(backend, *state, state->companies.first(), user)}));
            }
            // Recorded for each known user, not just the one who asked: the next sign-in of any of
            // them puts this company first. The answer carries a new session, as a session's
            // company does not change once it is opened.
            for (const QString &name : state->users.keys())
                state->active.insert(name, target);
            return FakeBackend::ok(FakeBackend::rows({_session(backend, *state, company, user)}));
        }
        return FakeBackend::ok(FakeBackend::rows(
            {Row{{"Erro", "1"}, {"Erro_Texto", "Empresa desconhecida."}, {"Codigo_Erro", "Erro_Empresa"}}}));
    });
}

void installDemoUserSettings(FakeBackend &backend, const Row &settings)
{
    const std::shared_ptr<DemoState> state = _states().value(&backend);
    if (!state)
        return;
    // A saved row stands in for the starting settings as a whole. The user name is put in last, so
    // whatever name the starting row holds gives way to the session's user.
    const auto userRow = [state, settings](const QString &user) {
        Row row = state->settings.value(user, settings);
        row.insert(QStringLiteral("Utilizador"), user);
        return row;
    };
    backend.setResponder(QStringLiteral("Admin/Config.Query"), [state, userRow](const FakeBackend::Request &request) {
        return FakeBackend::ok(FakeBackend::rows({userRow(state->sessionUsers.value(request.session))}));
    });
    backend.setResponder(QStringLiteral("Admin/Config.Update"), [state, userRow](const FakeBackend::Request &request) {
        const QString user = state->sessionUsers.value(request.session);
        // Saving needs a known user, since the settings are filed by name; the query above has no
        // such check and answers an unknown session with the starting settings and an empty name.
        if (user.isEmpty())
            return FakeBackend::ok(FakeBackend::rows(
                {Row{{"Erro", "1"}, {"Erro_Texto", "Sessão desconhecida."}, {"Codigo_Erro", "SESSION_INVALID"}}}));
        Row row = userRow(user);
        const Row sent = request.children(QStringLiteral("xml"));
        // Laid over the row as it stands, so a page that sends only some fields keeps the others.
        // The user name comes from the session and not from the request.
        for (const auto &[name, value] : sent) {
            if (name != u"Stamp" && name != u"Utilizador")
                row.insert(name, value);
        }
        state->settings.insert(user, row);
        const QString language = row.value(u"Codigo_Lingua").trimmed();
        // Written to the user's own fields, the last layer of a session row, so it counts from the
        // next session on; open sessions keep the language they were given. A blank code changes
        // nothing.
        if (!language.isEmpty()) {
            Row fields = state->userFields.value(user);
            fields.insert(QStringLiteral("Lingua"), language);
            state->userFields.insert(user, fields);
        }
        return FakeBackend::ok(FakeBackend::rows({Row{{"Confirmado", "1"}}}));
    });
}

QString demoSessionUser(const FakeBackend &backend, const QString &session)
{
    const std::shared_ptr<DemoState> state = _states().value(&backend);
    return state ? state->sessionUsers.value(session) : QString();
}

QString demoSessionCompany(const FakeBackend &backend, const QString &session, const QString &unknown)
{
    const std::shared_ptr<DemoState> state = _states().value(&backend);
    // The fallback covers both cases: a back end without sign-in and a session it does not know.
    return state ? state->sessionCompanies.value(session, unknown) : unknown;
}

void shareDemoSessions(const FakeBackend &server, FakeBackend &company)
{
    const std::shared_ptr<DemoState> state = _states().value(&server);
    if (!state)
        return;
    // The state itself is shared, not copied, so sessions the server opens later are known here
    // too. Destroying the company's back end removes only its own entry.
    _states().insert(&company, state);
    QObject::connect(&company, &QObject::destroyed, [key = &company] { _states().remove(key); });
}

QString demoSessionLanguage(const FakeBackend &backend, const QString &session)
{
    const std::shared_ptr<DemoState> state = _states().value(&backend);
    return state ? state->sessionLanguages.value(session) : QString();
}
