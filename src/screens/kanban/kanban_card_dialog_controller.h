#pragma once

#include "services/kanban/kanban_files.h"
#include "services/kanban/kanban_service.h"
#include "services/client/write_outcome.h"
#include "support/guarded_operation.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include <QWidget>

// The card dialog's state and flows: each tab read the first time it shows,
// every change written through perform() (confirmed, then the tab read
// again), the Data tab's checks and the save of changed fields only, and
// the inputs of the users, notes, files, map and links tabs. A failed write
// keeps every input as typed.
class KanbanCardDialogController : public QObject {
    Q_OBJECT
public:
    enum Tab { data = 0, users, notes, files, history, maps, links, tabCount };

    KanbanCardDialogController(KanbanService api, KanbanCard card, RowList lookupRows, QObject *parent = nullptr);

    // Where confirmations show; none in tests.
    void setDialogParent(QWidget *parent) { _dialogParent = parent; }

    const KanbanService &api() const { return _api; }
    const KanbanCard &card() const { return _card; }
    // The lookup's user rows, as Code and Label.
    RowList userRows() const;
    const QList<KanbanField> &fields() const { return _fields; }
    // The edited text of a field, by its bind.
    QString value(const QString &bind) const { return _values.value(bind); }
    // An edit also ends the word that the last save went through.
    void setValue(const QString &bind, const QString &text)
    {
        _values.insert(bind, text);
        _savedNotice.reset();
    }
    bool hasValue(const QString &bind) const { return _values.contains(bind); }
    const RowList *tabRows(int tab) const;
    std::optional<QString> tabError(int tab) const;
    bool tabLoading(int tab) const { return _loadingTabs.contains(tab); }
    bool saving() const { return _saving; }
    bool changed() const { return _changed; }
    bool waiting() const { return _waiting; }
    int tabIndex() const { return _tabIndex; }
    const std::optional<QString> &errorText() const { return _errorText; }
    // "Cartão gravado." after a confirmed "GRAVAR", until the next edit or
    // write.
    const std::optional<QString> &savedNotice() const { return _savedNotice; }
    static inline const QString savedText = QStringLiteral("Cartão gravado.");

    // Locked: read-only, on hold or cancelled.
    bool locked(const KanbanField &field) const;
    bool anyWritable() const;
    bool anyEditable() const; // some field is not an object entry
    bool hasProgressField() const;
    // "GRAVAR" of the Data tab; the header's also needs the tab shown.
    bool canSave() const;
    bool canSaveFromHeader() const { return canSave() && _tabIndex == data && !tabLoading(data); }
    // The check under a text field: "Campo obrigatório", "Número inválido".
    static std::optional<QString> fieldError(const KanbanField &field, const QString &text);

    // Inputs of tabs 1 to 6.
    QString selectedUser;
    bool coOwner = false;
    QString recipient;
    QString noteText;
    QString fileDescription;
    QString address;
    QString latitude;
    QString longitude;
    QString mapAddress;
    QString linkUrl;
    QString linkNote;
    const std::optional<KanbanFiles::ChosenFile> &pickedFile() const { return _pickedFile; }

    // Flows; none throws.
    QCoro::Task<> selectTab(int tab);
    QCoro::Task<> load(int tab, bool force = false);
    // True when the write was confirmed, or its outcome was unknown and the
    // tab read again holds it. An unknown one reads the tab again before the
    // user can send it again, and says what that found. False when the
    // controller went meanwhile: true means it is still there.
    QCoro::Task<bool> perform(KanbanCardWrite write, int tab);
    QCoro::Task<bool> confirm(QString question);
    QCoro::Task<> save();
    QCoro::Task<> setWaiting(bool waiting);
    QCoro::Task<> addUser();
    QCoro::Task<> deleteUser(Row row);
    QCoro::Task<> addNote();
    QCoro::Task<> react(Row row, bool like);
    QCoro::Task<> chooseFile();
    QCoro::Task<> addFile();
    QCoro::Task<> deleteFile(Row row);
    QCoro::Task<> saveMap();
    void showMap() { mapAddress = address; Q_EMIT stateChanged(); }
    QCoro::Task<> addLink();
    QCoro::Task<> deleteLink(Row row);
    void openUrl(const QString &text);

Q_SIGNALS:
    void stateChanged();

private:
    void _fillMap();
    // The Data tab's fields as the dialog holds them read.
    Row _openedFields() const;
    // The tab read again after a write whose reply was lost, judged against
    // `before`.
    QCoro::Task<WriteOutcomes::Reread> _reread(KanbanCardWrite write, int tab, RowList before);
    // The write and what follows it; `done` when it was written.
    QCoro::Task<> _perform(KanbanCardWrite write, int tab, std::shared_ptr<bool> done);

    KanbanService _api;
    KanbanCard _card;
    RowList _lookupRows;
    QPointer<QWidget> _dialogParent;
    QList<KanbanField> _fields;
    QHash<QString, QString> _values;
    QHash<int, RowList> _tabRows;
    QHash<int, QString> _tabErrors;
    QSet<int> _loadingTabs;
    bool _saving = false;
    bool _changed = false;
    bool _waiting = false;
    int _tabIndex = 0;
    std::optional<QString> _errorText;
    std::optional<QString> _savedNotice;
    std::optional<KanbanFiles::ChosenFile> _pickedFile;
    // The card's writes, one at a time: busy while one runs.
    GuardedOperation _writes;
};

// The entries of the Data tab's pick lists.
namespace KanbanFieldChoices {

// The field's options; a current text that is not among them is added as
// "Sem descrição", so the value shows and is kept.
QList<KanbanOption> lovOptions(const KanbanField &field, const QString &text);
// The thirteen card colours; a text that names none of them is added as
// "Cor atual".
QList<KanbanOption> colorOptions(const QString &text);
// The code of the entry shown for a colour text (case ignored).
QString colorValue(const QString &text);

} // namespace KanbanFieldChoices
