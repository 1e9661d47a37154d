#pragma once

#include "pos/models/global_data.h"
#include "models/row.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One address the recipient may have, and where it was found.
struct PosEmailCandidate {
    QString email;
    QString source;

    bool operator==(const PosEmailCandidate &other) const = default;
};

// What the address dialog is built from, and kept for remembering the
// address after the sending.
struct PosEmailSuggestionResult {
    QList<PosEmailCandidate> candidates;
    bool entityFound = false; // the tax number belongs to a customer record on the back end
    QString vat; // the normalised tax number the search used
};

// What became of remembering a typed address after a sending.
enum class PosEmailRememberOutcome {
    notNeeded, // a known customer, no real tax number or not an address: nothing to keep
    remembered,
    failed, // the device store refused; the mail itself was sent
};

// Where each source label comes from.
namespace PosEmailSource {
inline const QString user = QStringLiteral("Utilizador");
inline const QString entityZero = QStringLiteral("Entidade 0");
inline const QString customerRecord = QStringLiteral("Ficha do cliente");
inline const QString vatTickets = QStringLiteral("Talões do NIF");
inline const QString device = QStringLiteral("Guardado no POS");
} // namespace PosEmailSource

// The back-end look-ups the suggestions use; each may throw.
class PosEmailLookups {
public:
    virtual ~PosEmailLookups() = default;
    // The addresses of the customer's full record (ReadEntity, one record).
    virtual QCoro::Task<QStringList> readEntityDetail(QString entityCode) = 0;
    // The customers matching the text (ReadEntity, search), each its child
    // elements in order (name without prefix, text).
    virtual QCoro::Task<RowList> searchEntities(QString search) = 0;
    // Addresses used before on documents of the tax number (POS.Email.Candidates).
    virtual QCoro::Task<QStringList> searchDocumentEmailsByVat(QString vat) = 0;
};

// The lookups of the signed-in session, over the point-of-sale operations.
class PosSessionEmailLookups : public PosEmailLookups {
public:
    explicit PosSessionEmailLookups(GlobalData session) : _session(std::move(session)) { }
    QCoro::Task<QStringList> readEntityDetail(QString entityCode) override;
    QCoro::Task<RowList> searchEntities(QString search) override;
    QCoro::Task<QStringList> searchDocumentEmailsByVat(QString vat) override;

private:
    GlobalData _session;
};

// The addresses offered before an invoice is e-mailed: the signed-in
// user's, the generic customer's, and for a real tax number either the
// customer record's or, without one, those of earlier tickets and those
// remembered on this device.
class PosEmailSuggestionService {
public:
    // Preference key of the addresses remembered for a tax number: this,
    // then the normalised number. A JSON array of texts, latest first.
    static inline const QString storeKeyPrefix = QStringLiteral("pos_document_email_by_vat_");
    static constexpr int rememberedLimit = 8;

    // The server look-ups run one after the other; each failure only loses
    // its own addresses. A failure of the device store passes to the caller.
    static QCoro::Task<PosEmailSuggestionResult> resolve(std::shared_ptr<PosEmailLookups> lookups, QString userName,
                                                         QString customerVat);

    // After a successful sending: keeps the address under the tax number
    // when the customer has no record on the back end. Never throws: a
    // store that fails gives `failed`, and the sending still counts as done.
    static QCoro::Task<PosEmailRememberOutcome> rememberManualEmail(QString email, PosEmailSuggestionResult result);

    // The addresses remembered for the normalised tax number.
    static QCoro::Task<QStringList> rememberedEmails(QString vat);
};

// The whole text is one address: a local part of the usual characters, "@",
// and a domain of at least two labels.
bool isValidEmailAddress(const QString &text);
// Only ASCII letters and digits kept ("PT 123.456-789" gives "PT123456789").
QString normalizeVat(const QString &text);
// Every address in elements whose name contains "mail", in escaped
// documents too (three levels down), without repeats; a reply that is not
// XML is scanned as text.
QStringList emailsFromXmlResponse(const QString &reply);
