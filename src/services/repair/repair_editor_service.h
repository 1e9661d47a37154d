#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/client/write_outcome.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

class BrevantService;
class RepairService;

// One write of the repair editor, ready to send: what it does, the fields
// it carries (the identity fields come when it is sent) and, built from the
// same values, what the data read back shows of it.
struct RepairWrite {
    enum class Kind {
        create,
        save,
        lineCreate,
        lineDelete,
        variableCreate,
        variableUpdate,
        variableDelete,
        actionSave,
        emailSend,
        documentCreate,
        fileUpload,
        move,
        transfer,
    };
    Kind kind = Kind::save;
    Row fields;
    WriteOutcomes::Sent sent;
};

// A line of the laboratory tab as typed; the amounts with a decimal point.
struct RepairLineEntry {
    QString reference;
    QString description;
    QString quantity;
    QString value;
    QString start; // blank: "00:00"
    QString end;
};

// A variable as typed; the two flags as the value store holds them.
struct RepairVariableEntry {
    QString name;
    QString value;
    QString visible;
    QString replaces;
    QString order;
};

// The repair editor's requests for one repair over the repair call. Every
// request starts with `Reparacao` and `FERV` (the identifier, empty for a
// new repair); the rows of all result sets come back as one list, in order.
// A value: copies share the client. An operation touches the service only
// before its first wait, so the service may go meanwhile.
class RepairEditorService {
public:
    RepairEditorService() = default;
    RepairEditorService(std::shared_ptr<BrevantService> client, BrevantSession session, QString identifier);

    const std::shared_ptr<BrevantService> &client() const { return _client; }
    const BrevantSession &session() const { return _session; }
    const QString &identifier() const { return _identifier; }
    bool isNew() const { return _identifier.isEmpty(); }
    // The same client and session, for the requests of no one repair.
    RepairService repairs() const;

    // The record: the first row of its read; "Reparação não encontrada."
    // without one.
    QCoro::Task<Row> read() const;
    // A pick list; the series are those of `documentType`.
    QCoro::Task<RowList> lookup(QString list, QString documentType) const;
    // The tabs' rows.
    QCoro::Task<RowList> actions() const;
    QCoro::Task<RowList> history() const;
    QCoro::Task<RowList> files() const;
    QCoro::Task<RowList> products() const;
    QCoro::Task<RowList> services() const;
    QCoro::Task<RowList> variables() const;
    QCoro::Task<RowList> documents() const;
    // The catalogue's articles for an EAN or a reference.
    QCoro::Task<RowList> catalog(QString filter) const;
    // The print rows of one of the repair's documents.
    QCoro::Task<RowList> documentPrint(Row document) const;
    // The delivery receipt's rows.
    QCoro::Task<RowList> receipt() const;

    // The writes, ready to send.
    static RepairWrite record(const QHash<QString, QString> &values, bool create);
    static RepairWrite createLine(RepairLineEntry line);
    static RepairWrite deleteLine(const Row &line);
    // A new variable without `storedDate`; else the update of the one stored then.
    static RepairWrite saveVariable(RepairVariableEntry variable, std::optional<QString> storedDate);
    static RepairWrite deleteVariable(const Row &variable);
    static RepairWrite saveAction(QString facility, bool yes, bool no, QString note);
    static RepairWrite sendEmail(QString address, QString text);
    static RepairWrite createDocument(QString type, QString series, bool close, bool settle);
    static RepairWrite uploadFile(QString name, QString description, const QByteArray &content);
    RepairWrite moveToCustomer(QString customer) const;
    RepairWrite transferToCompany(QString company) const;
    // How a tab's write shows in its rows read again (the laboratory's
    // products and services together), recognised from what it sent. The
    // record's own writes are read back by the editor.
    static WriteOutcomes::Expected expected(const RepairWrite &write);
    // Said when a message's outcome is unknown: the history names the
    // address a message went to, never its text.
    static inline const QString emailUnclearText = QStringLiteral(
        "O servidor não deu uma resposta clara: a mensagem pode ter sido enviada. O histórico não mostra o texto "
        "das mensagens; confirme com o destinatário antes de a enviar de novo.");

    // Sends a write. The create gives the new identifier: the first non-empty
    // `Reparacao` of the confirmed rows; without one (no confirmation, or no
    // number) it fails with `unconfirmedText`, its outcome unknown, as one
    // without a usable reply does: the customer's repairs tell whether it
    // was made (`RepairService::findCreated`). The other writes give an
    // empty text; the save, the file and the variable's update count only
    // when a reply row has `Confirmado` "1", else `unconfirmedText`.
    QCoro::Task<QString> send(RepairWrite write) const;

    static inline const QString unconfirmedText =
        QStringLiteral("O servidor não confirmou a operação. Atualize antes de repetir.");

private:
    // `readOnly`: the operation changes nothing (BrevantService::ferv).
    QCoro::Task<RowList> _send(QString operation, Row fields = {}, bool readOnly = false) const;
    QCoro::Task<RowList> _read(QString operation, Row fields = {}) const;
    QCoro::Task<RowList> _sendConfirmed(QString operation, Row fields) const;
    QCoro::Task<QString> _create(Row fields) const;
    RepairWrite _moveTo(RepairWrite::Kind kind, const QString &field, QString target) const;

    std::shared_ptr<BrevantService> _client;
    BrevantSession _session;
    QString _identifier;
};
