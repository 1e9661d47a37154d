#pragma once

#include "services/entities/entity_tax_id_service.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

class PosEntityFormController;

// The tax number of the customer card: a new customer's number is checked
// (offline, then the EU VAT service, only the latest check applied); an
// existing Portuguese customer without one is helped with its name. A part
// of its card's controller, on the controller's fields.
class PosEntityFormTaxId {
public:
    // `vatEndpoint` none: the EU service.
    PosEntityFormTaxId(PosEntityFormController &owner, std::optional<QUrl> vatEndpoint);

    // The tax-number field lost the focus (a new customer is checked then).
    void taxIdFocusLost();
    bool taxIdChecking() const { return _taxIdChecking; }
    const std::optional<QString> &taxIdError() const { return _taxIdError; }
    int taxIdRequest() const { return int(_taxIdChecks.latest()); }
    QCoro::Task<> checkTaxId();
    // The help line under the tax number: the name, for an existing
    // Portuguese customer that had none.
    QString taxIdHelp() const;
    static QString viesNote(const QString &countryCode, const QString &number);
    void clearViesObservation();
    // The number or its country changed: a check under way is dropped.
    void drop();

private:
    PosEntityFormController &_owner;
    EntityTaxIdService _taxIdChecker;
    bool _taxIdChecking = false;
    LatestRequest _taxIdChecks;
    std::optional<QString> _taxIdError;
};
