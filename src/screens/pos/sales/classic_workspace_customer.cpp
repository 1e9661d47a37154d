// The ticket's customer and tax number of the classic controller: chosen
// from the customer search or typed, looked up by tax number, written to
// the open ticket and checked back.
#include "screens/pos/sales/classic_workspace.h"

#include "pos/models/classic_terminal.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/customers/pos_bv_entity_service.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/transport/pos_reply_judge.h"
#include "pos/services/transport/pos_service.h"
#include "screens/pos/sales/classic_workspace_pages.h"
#include "services/entities/entity_tax_id_service.h"

namespace {

const QStringList &_codeKeys()
{
    static const QStringList keys{"Entidade", "Entity", "Codigo", "Code"};
    return keys;
}

const QStringList &_nameKeys()
{
    static const QStringList keys{"Nome", "Name", "Descricao", "Description"};
    return keys;
}

const QStringList &_taxIdKeys()
{
    static const QStringList keys{"Contribuinte", "VatNumber", "NIF", "Nif"};
    return keys;
}

const QStringList &_emailKeys()
{
    static const QStringList keys{"Email", "E_mail", "E-mail", "Mail", "Correio_Electronico", "Correio_Eletronico"};
    return keys;
}

// The first customer with a name among the rows of a tax-number lookup.
std::optional<PosEntitySearchResult> _namedCustomer(const RowList &rows)
{
    for (const Row &row : rows) {
        const QString name = row.firstNonBlank(_nameKeys());
        if (name.isEmpty())
            continue;
        return PosEntitySearchResult{.entityCode = row.firstNonBlank(_codeKeys()),
                                     .name = name,
                                     .taxId = row.firstNonBlank(_taxIdKeys()),
                                     .email = row.firstNonBlank(_emailKeys())};
    }
    return std::nullopt;
}

// The first e-mail of the rows of an entity record; empty when none.
QString _recordEmail(const RowList &rows)
{
    for (const Row &row : rows) {
        const QString email = row.firstNonBlank(_emailKeys());
        if (!email.isEmpty())
            return email;
    }
    return {};
}

} // namespace

QString ClassicWorkspace::genericCustomerName()
{
    return QStringLiteral("Consumidor final");
}

QString ClassicWorkspace::entityUnconfirmedText()
{
    return PosCloseFlow::entityUnconfirmedText();
}

QString ClassicWorkspace::taxIdUnconfirmedText()
{
    return PosCloseFlow::taxIdUnconfirmedText();
}

QCoro::Task<> ClassicWorkspace::editVat()
{
    if (entryOnly())
        co_return;
    if (_refusedWhileBusy())
        co_return;
    QPointer<ClassicWorkspace> self(this);
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    const std::optional<QString> typed = co_await pages->editTaxId(_ticket.vat());
    if (!self || !typed)
        co_return;
    co_await _applyCustomerVat(*typed, std::nullopt);
}

QCoro::Task<> ClassicWorkspace::_selectEntity()
{
    if (entryOnly())
        co_return;
    QPointer<ClassicWorkspace> self(this);
    const std::shared_ptr<ClassicWorkspacePages> pages = _pages;
    const std::optional<PosEntitySearchResult> chosen = co_await pages->chooseCustomer(_session);
    if (!self || !chosen)
        co_return;
    // The e-mail is completed by the apply when the search gave none.
    const QString taxId = chosen->taxId.trimmed();
    const bool applied = co_await _applyCustomerVat(taxId, *chosen);
    if (!self || !applied)
        co_return;
    const PosText t = text();
    Q_EMIT notice(taxId.isEmpty() ? t.ui(QStringLiteral("selectedEntity"))
                                  : t.ui(QStringLiteral("taxId")) + QStringLiteral(": ") + taxId);
}

QCoro::Task<bool> ClassicWorkspace::_applyCustomerVat(QString taxId, std::optional<PosEntitySearchResult> customer)
{
    QPointer<ClassicWorkspace> self(this);
    const QString vat = taxId.trimmed();
    if (!vat.isEmpty() && EntityTaxIdService::locallyValid(companyCountry(), vat) == false) {
        const PosText t = text();
        co_await _notice(t.ui(QStringLiteral("taxId")), t.ui(QStringLiteral("taxIdInvalid")));
        co_return false;
    }
    std::optional<PosEntitySearchResult> found = std::move(customer);
    if (!vat.isEmpty() && !found) {
        const std::optional<PosEntitySearchResult> looked = co_await _findEntityByVat(vat);
        if (!self)
            co_return false;
        found = looked;
    }
    if (found && found->email.trimmed().isEmpty()) {
        const PosEntitySearchResult completed = co_await _loadEntityEmail(*found);
        if (!self)
            co_return false;
        found = completed;
    }
    // A number no customer has still names the ticket: a final consumer's.
    if (!found && !vat.isEmpty())
        found = PosEntitySearchResult{.entityCode = {}, .name = genericCustomerName(), .taxId = {}, .email = {}};
    _ticket.setCustomer(found, vat);
    Q_EMIT changed();
    if (!activeMesa().isEmpty())
        co_await run([this] { return _saveVat(); });
    co_return true;
}

QCoro::Task<> ClassicWorkspace::_saveVat()
{
    // Without a ticket the close writes them.
    if (_ticket.ticket().isEmpty())
        co_return;
    QPointer<ClassicWorkspace> self(this);
    const QString entity = _ticket.customer() ? _ticket.customer()->entityCode : QString();
    const QString vat = _ticket.vat();
    std::optional<PosRequestError> refused;
    try {
        co_await PosTicketService::posVat(_session, entity, activeMesa(), ClassicTerminal::positionFlag(_terminal),
                                    _ticket.ticket(), vat);
    } catch (const PosRequestError &error) {
        refused = error;
    }
    if (!self)
        co_return;
    // Even when the server may have taken it, nothing is read here: writing
    // the number again changes nothing, and the close writes it again and
    // checks the ticket, so the number typed stays for it.
    if (refused)
        throw ClassicPosException(ClassicPosRepository::writeFailureMessage(*refused));
    co_await readTicket();
    if (!self)
        co_return;
    _requireSelectedTicketIdentity(entity.trimmed(), vat.trimmed());
}

QCoro::Task<std::optional<PosEntitySearchResult>> ClassicWorkspace::_findEntityByVat(QString taxId)
{
    try {
        const RowList rows = co_await PosCustomerService::customersWithTaxId(_session, companyCountry(), taxId);
        co_return _namedCustomer(rows);
    } catch (...) {
        // A lookup that fails finds no one.
    }
    co_return std::nullopt;
}

QCoro::Task<PosEntitySearchResult> ClassicWorkspace::_loadEntityEmail(PosEntitySearchResult customer)
{
    const QString code = customer.entityCode.trimmed();
    if (code.isEmpty())
        co_return customer;
    try {
        const RowList rows = co_await PosBvEntityService::readEntityDetail(_session, code);
        const QString email = _recordEmail(rows);
        if (!email.isEmpty())
            customer.email = email;
    } catch (...) {
        // The customer stays as it was.
    }
    co_return customer;
}

void ClassicWorkspace::_requireSelectedTicketIdentity(const QString &entity, const QString &vat) const
{
    PosCloseTicket ticket;
    ticket.ticketEntity = _ticket.ticketEntity();
    ticket.ticketVat = _ticket.ticketVat();
    PosCloseFlow::requireTicketIdentity(ticket, entity, vat, companyCountry());
}
