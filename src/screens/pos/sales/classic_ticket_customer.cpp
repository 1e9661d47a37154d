#include "screens/pos/sales/classic_ticket_customer.h"

#include "pos/models/classic_terminal.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/customers/pos_bv_entity_service.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_reply_judge.h"
#include "pos/services/transport/pos_service.h"
#include "screens/pos/sales/classic_workspace.h"
#include "screens/pos/sales/classic_workspace_pages.h"
#include "services/entities/entity_tax_id_service.h"
#include "support/guarded_operation.h"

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

// The first e-mail of the rows of a customer record; empty when none.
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

QString ClassicTicketCustomer::genericCustomerName()
{
    return QStringLiteral("Consumidor final");
}

QString ClassicTicketCustomer::customerUnconfirmedText()
{
    return PosCloseFlow::customerUnconfirmedText();
}

QString ClassicTicketCustomer::taxIdUnconfirmedText()
{
    return PosCloseFlow::taxIdUnconfirmedText();
}

QCoro::Task<> ClassicTicketCustomer::editVat()
{
    ClassicWorkspace &ws = _workspace;
    const std::shared_ptr<ClassicWorkspacePages> pages = ws._pages;
    const std::optional<QString> typed = co_await whileAlive(&ws, pages->editTaxId(ws._ticket.vat()));
    if (!typed)
        co_return;
    co_await _apply(*typed, std::nullopt);
}

QCoro::Task<> ClassicTicketCustomer::selectEntity()
{
    ClassicWorkspace &ws = _workspace;
    if (ws.entryOnly())
        co_return;
    const std::shared_ptr<ClassicWorkspacePages> pages = ws._pages;
    const std::optional<PosEntitySearchResult> chosen = co_await whileAlive(&ws, pages->chooseCustomer(ws._session));
    if (!chosen)
        co_return;
    // The e-mail is completed by the apply when the search gave none.
    const QString taxId = chosen->taxId.trimmed();
    co_await whileAlive(&ws, _apply(taxId, *chosen));
    // Said also after a tax number refused as invalid: the number chosen is
    // what the refusal was about.
    const PosText t = ws.text();
    Q_EMIT ws.notice(taxId.isEmpty() ? t.ui(QStringLiteral("selectedEntity"))
                                     : t.ui(QStringLiteral("taxId")) + QStringLiteral(": ") + taxId);
}

QCoro::Task<> ClassicTicketCustomer::_apply(QString taxId, std::optional<PosEntitySearchResult> customer)
{
    ClassicWorkspace &ws = _workspace;
    const QString vat = taxId.trimmed();
    if (!vat.isEmpty() && EntityTaxIdService::locallyValid(ws.companyCountry(), vat) == false) {
        const PosText t = ws.text();
        co_await ws._notice(t.ui(QStringLiteral("taxId")), t.ui(QStringLiteral("taxIdInvalid")));
        co_return;
    }
    std::optional<PosEntitySearchResult> found = std::move(customer);
    if (!vat.isEmpty() && !found)
        found = co_await whileAlive(&ws, findByTaxId(vat));
    if (found && found->email.trimmed().isEmpty())
        found = co_await whileAlive(&ws, _withEmail(*found));
    // A number no customer has still names the ticket: a final consumer's.
    if (!found && !vat.isEmpty())
        found = PosEntitySearchResult{.entityCode = {}, .name = genericCustomerName(), .taxId = {}, .email = {}};
    ws._ticket.setCustomer(found, vat);
    Q_EMIT ws.changed();
    if (!ws.activeMesa().isEmpty())
        co_await ws.run([this] { return _save(); });
}

// A guarded operation of the workspace: a workspace gone meanwhile ends it
// quietly.
QCoro::Task<> ClassicTicketCustomer::_save()
{
    ClassicWorkspace &ws = _workspace;
    // Without a ticket the close writes them.
    if (ws._ticket.ticket().isEmpty())
        co_return;
    const QString customerCode = ws._ticket.customer() ? ws._ticket.customer()->entityCode : QString();
    const QString vat = ws._ticket.vat();
    std::optional<PosRequestError> refused;
    try {
        co_await whileAlive(&ws, PosTicketService::posVat(ws._session, customerCode, ws.activeMesa(),
                                                          ClassicTerminal::positionFlag(ws._terminal),
                                                          ws._ticket.ticket(), vat));
    } catch (const PosRequestError &error) {
        refused = error;
    }
    // Even when the server may have taken it, nothing is read here: writing
    // the number again changes nothing, and the close writes it again and
    // checks the ticket, so the number typed stays for it.
    if (refused)
        throw ClassicPosException(ClassicPosRepository::writeFailureMessage(*refused));
    co_await whileAlive(&ws, ws.readTicket());
    _requireTicketIdentity(customerCode.trimmed(), vat.trimmed());
}

QCoro::Task<std::optional<PosEntitySearchResult>> ClassicTicketCustomer::findByTaxId(QString taxId)
{
    try {
        const RowList rows = co_await PosCustomerService::customersWithTaxId(_workspace._session,
                                                                             _workspace.companyCountry(), taxId);
        co_return _namedCustomer(rows);
    } catch (...) {
        // A lookup that fails finds no one.
    }
    co_return std::nullopt;
}

QCoro::Task<PosEntitySearchResult> ClassicTicketCustomer::_withEmail(PosEntitySearchResult customer)
{
    const QString code = customer.entityCode.trimmed();
    if (code.isEmpty())
        co_return customer;
    try {
        const RowList rows = co_await PosBvEntityService::readEntityDetail(_workspace._session, code);
        const QString email = _recordEmail(rows);
        if (!email.isEmpty())
            customer.email = email;
    } catch (...) {
        // The customer stays as it was.
    }
    co_return customer;
}

void ClassicTicketCustomer::_requireTicketIdentity(const QString &customerCode, const QString &vat) const
{
    PosCloseTicket ticket;
    ticket.ticketEntity = _workspace._ticket.ticketEntity();
    ticket.ticketVat = _workspace._ticket.ticketVat();
    PosCloseFlow::requireTicketIdentity(ticket, customerCode, vat, _workspace.companyCountry());
}
