// The tax number of a new customer on the card: the offline check, then
// the EU VAT service, with the EU note and the register's name and address
// written into blank fields.
#include "screens/pos/customers/pos_entity_form_tax_id.h"

#include "models/registered_address.h"
#include "screens/pos/customers/pos_entity_form_controller.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"

#include <QSet>

namespace {

// viesNote() writes this prefix and clearViesObservation() finds the lines by it. With a changed
// text, notes written before would no longer be found.
const QString _viesPrefix = QStringLiteral("IVA intracomunitário (VIES):");

const QSet<QString> &_euCountries()
{
    // Compared with the code countryCode() gives. Greece is listed under both GR and EL, and XI is
    // Northern Ireland.
    static const QSet<QString> codes{"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR",
                                     "DE", "GR", "EL", "HU", "IE", "IT", "LV", "LT", "LU", "MT",
                                     "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "XI"};
    return codes;
}

} // namespace

PosEntityFormTaxId::PosEntityFormTaxId(PosEntityFormController &owner, std::optional<QUrl> vatEndpoint)
    : _owner(owner), _taxIdChecker(EntityTaxIdService::defaultTimeout, std::move(vatEndpoint))
{ }

void PosEntityFormTaxId::drop()
{
    // A check still waiting finds its ticket out of date and returns without writing. It does not
    // reset the flag on that path, so the flag is lowered here.
    _taxIdChecks.invalidate();
    _taxIdChecking = false;
    _taxIdError.reset();
}

void PosEntityFormTaxId::taxIdFocusLost()
{
    if (_owner.isNew())
        TaskStarter::start(&_owner, checkTaxId());
}

QString PosEntityFormTaxId::viesNote(const QString &countryCode, const QString &number)
{
    // Country "PT" and number "123456789" give the prefix, a space and "PT123456789".
    return _viesPrefix + u' ' + countryCode + number;
}

void PosEntityFormTaxId::clearViesObservation()
{
    QStringList kept;
    for (const QString &line : _owner.field(QStringLiteral("Observacoes")).split(u'\n')) {
        // Lines that start with the prefix go, whatever number they name; the user's own lines
        // stay in their order. "Cliente antigo" followed by a note line leaves "Cliente antigo".
        if (!line.trimmed().startsWith(_viesPrefix))
            kept.append(line);
    }
    _owner._write(QStringLiteral("Observacoes"), kept.join(u'\n').trimmed());
}

QCoro::Task<> PosEntityFormTaxId::checkTaxId()
{
    if (!_owner.isNew())
        co_return;
    // Copies of what is checked, compared with the fields when the answer comes.
    const QString country = _owner.field(QStringLiteral("Pais")).trimmed();
    const QString number = _owner.field(QStringLiteral("Contribuinte")).trimmed();
    // Taken before the early returns below, so that emptying the number or typing a wrong one also
    // outdates a check still waiting.
    const LatestRequest::Ticket check = _taxIdChecks.next();
    // A blank number is no error: an earlier message is cleared and the service is not asked.
    if (number.isEmpty()) {
        _taxIdChecking = false;
        _taxIdError.reset();
        Q_EMIT _owner.changed();
        co_return;
    }
    // A number that fails offline shows its error at once and does not go to the service.
    if (EntityTaxIdService::locallyValid(country, number) == false) {
        _taxIdChecking = false;
        _taxIdError = PosText::current().ui(QStringLiteral("taxIdInvalid"));
        Q_EMIT _owner.changed();
        co_return;
    }
    _taxIdChecking = true;
    _taxIdError.reset();
    Q_EMIT _owner.changed();

    const EntityTaxIdResult result = co_await whileAlive(&_owner, _taxIdChecker.validate(country, number));
    if (!_taxIdChecks.isCurrent(check) || _owner.field(QStringLiteral("Pais")).trimmed() != country
        || _owner.field(QStringLiteral("Contribuinte")).trimmed() != number)
        co_return; // a newer check, or the number or country changed

    _taxIdChecking = false;
    const QString code = EntityTaxIdService::countryCode(country);
    // Only this status gives an error on the field. The note and the register's data need a
    // checked number and an EU country, and the two numbers excluded below get neither.
    if (result.status == EntityTaxIdStatus::invalid) {
        _taxIdError = PosText::current().ui(QStringLiteral("taxIdInvalid"));
    } else if (result.status == EntityTaxIdStatus::checked && _euCountries().contains(code) && number != u"999999990"
               && number != u"999999999") {
        const QString note = viesNote(code, EntityTaxIdService::normalize(country, number));
        const QString notes = _owner.field(QStringLiteral("Observacoes"));
        // Checking the same number twice adds no second line. A note for another number goes on a
        // new line below the text already there.
        if (!notes.contains(note))
            _owner._write(QStringLiteral("Observacoes"), notes.trimmed().isEmpty() ? note : notes.trimmed() + u'\n' + note);
        // The register fills blanks only, so what the user typed stays.
        if (_owner.field(QStringLiteral("Nome")).trimmed().isEmpty() && !result.name.isEmpty())
            _owner._write(QStringLiteral("Nome"), result.name);
        // The register gives the address as lines; each part goes to its field.
        const RegisteredAddress address = RegisteredAddress::split(result.address);
        // The locality goes into two fields, and each is filled only if it is blank itself.
        const QList<std::pair<QString, QString>> parts{{QStringLiteral("Morada1"), address.street},
                                                       {QStringLiteral("Codigo_Postal"), address.postalCode},
                                                       {QStringLiteral("Localidade"), address.locality},
                                                       {QStringLiteral("Descricao_Postal"), address.locality}};
        for (const auto &[key, text] : parts) {
            if (_owner.field(key).trimmed().isEmpty() && !text.isEmpty())
                _owner._write(key, text);
        }
    }
    Q_EMIT _owner.changed();
    // A number missing from the register is told as a notice and leaves no error on the field.
    if (result.status == EntityTaxIdStatus::notRegistered)
        Q_EMIT _owner.notice(FervText::tr(QStringLiteral("Não registado no VIES; o NIF nacional pode continuar válido.")));
}

QString PosEntityFormTaxId::taxIdHelp() const
{
    const QString name = _owner.field(QStringLiteral("Nome")).trimmed();
    // The help is for a stored Portuguese customer whose record came without a tax number, and it
    // is the name on the card. The record is looked at, not the field, so typing a number does not
    // take the help away.
    if (_owner.isNew() || !PosEntityFormController::initialValue(_owner.record(), QStringLiteral("Contribuinte")).trimmed().isEmpty() || _owner.countryCode() != u"PT")
        return {};
    return name;
}
