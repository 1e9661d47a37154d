#pragma once

#include "pos/models/pos_entity_search_result.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class ClassicWorkspace;

// The ticket's customer and tax number on the sales screen: chosen from
// the customer search or typed, looked up by tax number, written to the
// open ticket and checked back. A part of ClassicWorkspace, which owns it;
// it works on the workspace's ticket and leaves it alone once the
// workspace went.
class ClassicTicketCustomer {
public:
    explicit ClassicTicketCustomer(ClassicWorkspace &workspace) : _workspace(workspace) { }

    // The tax-number dialog of the customer box.
    QCoro::Task<> editVat();
    // The customer search ("Entidades").
    QCoro::Task<> selectEntity();
    // The named customer with this tax number; none when there is none or
    // the lookup failed.
    QCoro::Task<std::optional<PosEntitySearchResult>> findByTaxId(QString taxId);

    // Portuguese sources: the customer named by a tax number no customer
    // has, and the failures of the check after a write.
    static QString genericCustomerName();
    static QString customerUnconfirmedText();
    static QString taxIdUnconfirmedText();

private:
    // A tax number refused is said in a notice and stores nothing.
    QCoro::Task<> _apply(QString taxId, std::optional<PosEntitySearchResult> customer);
    // Writes the customer to the open ticket (a guarded operation).
    QCoro::Task<> _save();
    QCoro::Task<PosEntitySearchResult> _withEmail(PosEntitySearchResult customer);
    // Throws unless the ticket read last carries this customer and tax number.
    void _requireTicketIdentity(const QString &customerCode, const QString &vat) const;

    ClassicWorkspace &_workspace;
};
