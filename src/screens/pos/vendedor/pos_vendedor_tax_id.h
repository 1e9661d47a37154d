#pragma once

#include "screens/pos/vendedor/pos_vendedor_controller.h"
#include "services/entities/entity_tax_id_service.h"
#include "support/latest_request.h"
#include "support/shared_task.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

class ManualClock;
class Pause;

// The tax-number field of the salesperson's customer form: the check
// against the country's rules and the EU service, and the lookup of the
// customer that already holds the number. A part of its controller, on the
// controller's state.
class PosVendedorTaxId {
public:
    using Field = PosVendedorController::Field;

    PosVendedorTaxId(PosVendedorController &owner, std::optional<QUrl> vatEndpoint);
    ~PosVendedorTaxId();

    void setClock(ManualClock *clock);

    void onVatEdited(bool countryChanged = false);
    void vatFocusChanged(bool hasFocus);
    // Whether the number may be saved; a pending check is shared unless forced.
    QCoro::Task<bool> validateVat(bool force = false);
    // The line under the field, the error text, and whether to offer a retry.
    QString vatNote() const;
    QString vatError() const;
    bool vatRetryOffered() const;

private:
    static bool _acceptable(const std::optional<EntityTaxIdResult> &result);
    QString _vatKey() const;
    QCoro::Task<bool> _runVatValidation(QString key, quint64 edit);
    QCoro::Task<> _lookupVatEntity(QString text);

    PosVendedorController &_owner;
    PosVendedorController::State &_state; // the owner's
    const GlobalData &_session;
    EntityTaxIdService _taxIdService;
    Pause *_taxLookupPause;
    LatestRequest _taxLookups;
    quint64 _edits = 0;
    QString _lastVatText;
    std::optional<SharedTask<bool>> _pendingCheck;
};
