#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/client/write_outcome.h"
#include "services/workspace/admin_service.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class BrevantService;

// One text field of the administration edit dialog.
struct AdminEditField {
    QString key; // wire name
    QString label; // as shown
    int maxLength = 0;
    int lines = 1;
    bool digits = false; // the digit keyboard
    bool editable = true;
    QString initial;
};

// What the edit dialog of a document type or a series shows.
struct AdminEditForm {
    QString title;
    QList<AdminEditField> fields;
    bool active = false; // the switch's start
    bool seriesNote = false; // the note on communication to the tax authority
};

// The data side of the administration page: the company's document types
// and series (documents mode) or the signed-in user's own settings (user
// mode), read and changed through the AdminService. A change counts only
// when a reply row confirms it, and reloads the page.
class TabletAdminController : public QObject {
    Q_OBJECT
public:
    TabletAdminController(std::shared_ptr<BrevantService> service, BrevantSession session, bool documents,
                          QObject *parent = nullptr);
    ~TabletAdminController() override;

    bool documentsMode() const { return _documents; }
    const BrevantSession &session() const { return _session; }
    const RowList &types() const { return _types; }
    const RowList &series() const { return _series; }
    const RowList &languages() const { return _languages; }
    const std::optional<Row> &settings() const { return _settings; }
    const std::optional<QString> &selectedType() const { return _selectedType; }
    // Already a user text.
    const std::optional<QString> &error() const { return _error; }
    bool busy() const { return _busy; }
    // The change on its way, or the last one that was not written or whose
    // outcome the data read again could not tell: what the user typed, kept
    // for the form to show until a change counts as done.
    const std::optional<AdminChange> &unsettled() const { return _unsettled; }

    // Reloads the mode's data; nothing while busy.
    QCoro::Task<> load();
    // Sends one change; true when a reply row confirmed it (the page then
    // reloads). Nothing, and false, while busy.
    QCoro::Task<bool> write(AdminChange change);
    // Selects a document type and loads its series; nothing while busy.
    QCoro::Task<> selectType(QString code);

    // The edit dialog of a type (isSeries false) or a series; `row` is empty
    // for a new series.
    AdminEditForm editForm(const Row &row, bool create, bool isSeries) const;
    // Writes what the dialog gave back: its fields and Activo.
    QCoro::Task<bool> saveEdit(Row row, bool create, bool isSeries, Row edited);

    // The series' AT line: "AT:" and its code and state, those present
    // joined by one blank ("AT: Por comunicar" for a series without code).
    static QString atLine(const Row &series);
    // Whether "Comunicar AT" may be used for the series: fiscal and active.
    bool canSend(const Row &series) const;
    // Why the series cannot be communicated (its code or date is missing);
    // none when it can.
    std::optional<QString> sendBlocked(const Row &series) const;
    // Asks the server to communicate the series. A series without code or
    // date is not sent; the page says which is missing.
    QCoro::Task<bool> send(Row series);

    // Saves the user form's fields over the settings read.
    QCoro::Task<bool> saveUserSettings(Row fields);

    // The text to show of a Portuguese and English pair: the Portuguese one
    // translated when the catalogues are loaded, else by the session's
    // language. {p0}, {p1}... are filled from `values`.
    QString t(const QString &portuguese, const QString &english, const QStringList &values = {}) const;

Q_SIGNALS:
    void changed();
    // A confirmed change, for a transient notice.
    void notice(const QString &text);

private:
    void _setError(const std::optional<QString> &error);
    // load() without its busy check.
    QCoro::Task<> _readAll();
    // The rows a write changes: the settings, its document type, its series.
    RowList _touched(const AdminChange &change) const;
    // Reads the page again after a write whose reply was lost and judges it.
    QCoro::Task<WriteOutcomes::Reread> _reread(AdminChange change, RowList before);

    AdminService _admin;
    BrevantSession _session;
    bool _documents;
    RowList _types;
    RowList _series;
    RowList _languages;
    std::optional<Row> _settings;
    std::optional<QString> _selectedType;
    std::optional<QString> _error;
    bool _busy = false;
    std::optional<AdminChange> _unsettled;
};
