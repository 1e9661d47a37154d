#pragma once

#include "pos/models/pos_entity_search_result.h"
#include "support/latest_request.h"
#include "widgets/completion.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

struct ClassicPaymentInput;
struct ClassicPaymentRequest;

// The customer fields of the payment step: the tax number, name and e-mail
// the user edits, and the customer record a checked tax number found. Part
// of ClassicPaymentController, which asks it before it finishes.
class ClassicPaymentCustomer : public QObject {
    Q_OBJECT
public:
    // Starts from the ticket's customer, unless it is no one or the final
    // consumer.
    explicit ClassicPaymentCustomer(const ClassicPaymentInput &input, QObject *parent = nullptr);

    // The customer the tax number names, once checked or as the ticket had it.
    const std::optional<PosEntitySearchResult> &record() const { return _customer; }
    // The ticket came with its customer chosen: shown as text, not edited
    // here. A customer the check found keeps the fields, in their place,
    // the number open to correction (a new number lets the customer go).
    bool chosenOnTicket() const { return _customer && _fromTicket; }
    const QString &taxIdText() const { return _taxId; }
    // An edit of the tax field by the user.
    void editTaxId(const QString &text);
    const QString &nameText() const { return _name; }
    void setNameText(const QString &text) { _name = text; }
    const QString &emailText() const { return _email; }
    void setEmailText(const QString &text) { _email = text; }
    bool validating() const { return _validating; }
    // Whether the step may go on with the tax field as it is: checks a new
    // number offline, then looks its customer up; a check in progress is
    // shared by every caller.
    QCoro::Task<bool> validateCustomerVat();
    // What a document of `type` still lacks of its customer, when it needs one.
    std::optional<QString> refusal(const QString &type) const;
    // The customer fields, into the request.
    void fill(ClassicPaymentRequest &request) const;

Q_SIGNALS:
    void changed();
    void notice(const QString &text);

private:
    QCoro::Task<bool> _check(QString taxId);

    // The company's country, for tax numbers.
    QString _country;
    std::function<QCoro::Task<std::optional<PosEntitySearchResult>>(QString taxId)> _findByTaxId;
    std::optional<PosEntitySearchResult> _customer;
    bool _fromTicket = false;
    QString _lastValidatedTaxId;
    std::optional<Completion<bool>> _runningCheck;
    LatestRequest _checks;
    bool _validating = false;
    QString _taxId;
    QString _name;
    QString _email;
};
