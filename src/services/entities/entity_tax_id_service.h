#pragma once

#include "models/entity_tax_id_status.h"
#include "models/row.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

// What a tax-number check found. Name and address are the EU VAT service's,
// for its `checked` answers only.
struct EntityTaxIdResult {
    EntityTaxIdStatus status = EntityTaxIdStatus::unavailable;
    QString name;
    QString address;

    bool operator==(const EntityTaxIdResult &other) const = default;
};

// Checks a customer's tax number: first offline, by its country's format
// and check digit, then, in the EU VAT area, with the EU VAT-number
// service's checkVat. Each owner (a dialog, a screen) has its own; checks of
// one country and number running at the same time share one request.
// Stores nothing else, and never changes the customer: the caller shows the
// result.
class EntityTaxIdService {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{10000};

    // `endpoint` none: the EU service (defaultEndpoint).
    explicit EntityTaxIdService(std::chrono::milliseconds timeout = defaultTimeout,
                                std::optional<QUrl> endpoint = std::nullopt);

    // https://<viesHost>/taxation_customs/vies/services/checkVatService
    static QUrl defaultEndpoint();

    // Trimmed and upper-cased; Greece is "EL" for the EU, so "GR" becomes "EL".
    static QString countryCode(const QString &country);
    // Trimmed, upper-cased, without blanks, dots, hyphens and slashes, and
    // without a leading prefix equal to the country code (for EL a leading
    // "GR" too).
    static QString normalize(const QString &country, const QString &number);
    // The offline check: true for a blank number; false unless the
    // normalized number is only A-Z and 0-9 and passes its country's rule;
    // none for a country without a rule (PT, IT, BE, LU, FR, ES, NL, IE and
    // AT have one).
    static std::optional<bool> locallyValid(const QString &country, const QString &number);
    // The customers among the rows of a customer search whose tax number
    // (the first of Contribuinte, VatNumber, NIF, Nif not blank) is
    // `taxId`, both normalized for `country`, in their order; none for a
    // number that normalizes to nothing. Every screen that looks a customer
    // up by tax number keeps the rows this gives.
    static RowList customersWithTaxId(const RowList &rows, const QString &country, const QString &taxId);
    // The 27 member states with Greece as "EL", and "XI".
    static bool isVatArea(const QString &countryCode);

    // empty (blank number), invalid (offline check), unchecked (outside the
    // VAT area), checked at once for the Portuguese final-consumer numbers;
    // else the EU service's answer (an Austrian number sent with its "U"):
    // checked with name and address, notRegistered, or unavailable for any
    // failure, time limit or reply that is not exactly the expected one.
    // Never throws.
    QCoro::Task<EntityTaxIdResult> validate(QString country, QString number);

    // The checkVat request for a country code and a normalized number.
    static QByteArray _requestBody(const QString &countryCode, const QString &number);
    // The service's reply, read strictly: HTTP 200, UTF-8, a SOAP 1.1
    // envelope whose body holds no fault and a checkVatResponse that echoes
    // the country code and number asked for, with a valid of true/1 or
    // false/0; anything else is unavailable.
    static EntityTaxIdResult _readReply(int status, const QByteArray &body, const QString &countryCode,
                                        const QString &number);

private:
    struct State;
    static QCoro::Task<EntityTaxIdResult> _check(std::shared_ptr<State> state, QString key, quint64 id,
                                                 QString countryCode, QString number);
    static QCoro::Task<EntityTaxIdResult> _request(QUrl endpoint, std::chrono::milliseconds timeout,
                                                   QString countryCode, QString number);

    // Shared with the checks in flight, which may outlive the service.
    std::shared_ptr<State> _state;
};
