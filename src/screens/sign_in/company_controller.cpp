/*
 * Carries a company change as one round trip: select() sends the current session, and the session
 * that comes back, moved or restored, goes through _replaceSession(), whose signals make the
 * screen rebuild. loadCompanies() fills the list separately. Both hold the service in a local
 * pointer and watch the controller through a QPointer, because the controller can be destroyed
 * while they wait. Listeners reread the getters on changed().
 */
#include "screens/sign_in/company_controller.h"

#include "support/guarded_operation.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"

#include <QPointer>

CompanyController::CompanyController(std::shared_ptr<BrevantService> client, QList<BrevantSession> sessions,
                                     QObject *parent)
    : QObject(parent), _client(std::move(client)), _current(sessions.value(0))
{
    // Until loadCompanies() succeeds, the session's own company is the single entry. With no
    // sessions, value(0) gives a default-constructed session instead of failing.
    _companies = {BrevantCompany{_current.empresa, _current.descricao}};
}

QCoro::Task<> CompanyController::open()
{
    PosLocaleController::useAccessLanguageCode(_current.lingua);
    co_await loadCompanies();
}

QCoro::Task<> CompanyController::loadCompanies()
{
    QPointer<CompanyController> self = this;
    _loading = true;
    Q_EMIT changed();
    std::shared_ptr<BrevantService> client = _client;
    bool failed = true;
    try {
        const QList<BrevantCompany> companies = co_await whileAlive(this, client->companies(_current));
        for (const BrevantCompany &company : companies) {
            // A list counts only when it names the current company, whatever the case: "ab1"
            // matches "AB1". An empty list, one without it or an exception leaves failed true and
            // the earlier _companies in place.
            if (company.empresa.compare(_current.empresa, Qt::CaseInsensitive) == 0) {
                _companies = companies;
                failed = false;
                break;
            }
        }
    } catch (...) {
    }
    if (!self)
        co_return;
    _listFailed = failed;
    _loading = false;
    Q_EMIT changed();
}

void CompanyController::_replaceSession(const BrevantSession &session)
{
    // Pages above close while the old session is still current. Language and session are set
    // before sessionReplaced(), because its listener builds the new workspace from current().
    Q_EMIT closeAbove();
    PosLocaleController::useAccessLanguageCode(session.lingua);
    _current = session;
    Q_EMIT sessionReplaced();
}

QCoro::Task<> CompanyController::select(QString company)
{
    if (company.isEmpty() || company == _current.empresa || _switching)
        co_return;
    QPointer<CompanyController> self = this;
    // Set before the first wait, so a second select() returns at once while this one runs.
    _switching = true;
    Q_EMIT changed();

    std::shared_ptr<BrevantService> client = _client;
    try {
        const BrevantSession moved = co_await client->selectCompany(_current, company);
        if (self)
            _replaceSession(moved);
    } catch (const CompanySwitchException &undone) {
        if (self) {
            const BrevantSession restored = undone.restoredSession();
            _replaceSession(restored);
            // The switch was undone: the user is in the previous company
            // again, so the words say that, not "sign in again".
            Q_EMIT notice(undone.hasCode(BrevantException::companyUnconfirmed)
                              ? FervText::format(
                                  QStringLiteral("O servidor não confirmou a mudança de empresa. Continua em {p0}."),
                                  {restored.descricao})
                              : BrevantErrorText::localize(undone.rawMessage(), undone.code(), undone.fromServer()));
        }
    } catch (const BrevantException &error) {
        if (self && error.hasCode(BrevantException::companyUnconfirmed)) {
            // No session is known to hold, so _current stays as it was. Nothing sets _unconfirmed
            // back: the way on is a new sign-in.
            Q_EMIT closeAbove();
            _unconfirmed = true;
        } else if (self) {
            Q_EMIT notice(BrevantErrorText::localize(error.rawMessage(), error.code(), error.fromServer()));
        }
    } catch (...) {
        if (self) {
            Q_EMIT notice(BrevantErrorText::localize(
                QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet."),
                BrevantException::serviceError));
        }
    }
    if (self) {
        _switching = false;
        Q_EMIT changed();
    }
}
