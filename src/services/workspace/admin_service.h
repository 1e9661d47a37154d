#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/client/write_outcome.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class BrevantService;

// One change the administration page sends: what it does and its fields, in
// the order they are sent.
struct AdminChange {
    enum class Kind { typeUpdate, seriesCreate, seriesUpdate, seriesSend, settingsUpdate };
    Kind kind = Kind::typeUpdate;
    Row fields;
};

// The administration page's road to the back end: the company's document
// types and their series, and the signed-in user's own settings. Every
// request is the back-office action "Admin" with its operation first, then
// its fields in their order, blank ones included. A value: copies share the
// client.
class AdminService {
public:
    AdminService() = default;
    AdminService(std::shared_ptr<BrevantService> client, BrevantSession session);

    const BrevantSession &session() const { return _session; }

    // The reads. Each throws BrevantException.
    QCoro::Task<RowList> documentTypes() const;
    QCoro::Task<RowList> series(QString documentType) const;
    // The user's settings row; a reply without rows throws "O servidor não
    // devolveu a configuração.".
    QCoro::Task<Row> userSettings() const;
    QCoro::Task<RowList> languages() const;

    // The changes: the edited fields first, then the keys that say what
    // they change.
    // A document type's fields with its code and date.
    static AdminChange typeUpdate(const Row &type, Row edited);
    // A series' fields with its document type and date (blank for a new
    // series).
    static AdminChange seriesSave(QString documentType, const Row &series, Row edited, bool create);
    // The communication of a series to the tax authority: its type, code
    // and date.
    static AdminChange seriesSend(QString documentType, const Row &series);
    // The user form's fields with the settings row's Stamp.
    static AdminChange settingsUpdate(const Row &settings, Row fields);

    // Sends a change. It counts only when a reply row confirms it
    // ("Confirmado" is a flag); otherwise BrevantException (unconfirmed)
    // "O servidor não confirmou a alteração.".
    QCoro::Task<> write(AdminChange change) const;

    // The rows of the page a change touches: the settings, the document type
    // of its code, or the series of its code.
    static RowList touched(const AdminChange &change, const RowList &types, const RowList &series,
                           const std::optional<Row> &settings);
    // What the page read again after a write whose reply was lost says of
    // it, from the rows it touches before and after: a new series holding
    // what was sent, or the fields an update sent holding their values. A
    // communication shows only by the series' new AT code.
    static WriteOutcomes::Reread reread(const AdminChange &change, const RowList &before, const RowList &after);
    // What a change sends, as the rows it touches give it back.
    static WriteOutcomes::Sent sent(const AdminChange &change);

    // A yes-or-no field: "1" or "true" in any case.
    static bool flag(const QString &value);

private:
    // `readOnly`: the operation changes nothing, and may go once more when
    // its connection closed before any answer.
    QCoro::Task<RowList> _call(QString operation, Row fields, bool readOnly) const;

    std::shared_ptr<BrevantService> _client;
    BrevantSession _session;
};
