#pragma once

#include "screens/pos/customers/pos_entity_form_controller.h"
#include "models/row.h"
#include "support/guarded_operation.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QString>
#include <functional>

class BusyIndicator;
class BvValueList;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog of one sub-record of a customer (a contact, an address, the
// map point): one field per key of the sub-record, lists where the card
// gave some, and "Eliminar", "Fechar" and "Salvar". While a write runs its
// buttons and lists are disabled and a progress circle stands in for
// "Salvar". It closes accepted after a write the server took; a failed write
// shows a notice and keeps everything typed. Nothing is asked before a
// delete. Its texts follow the interface language.
class PosEntityTabDialog : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<>(Row fields)>;
    using Delete = std::function<QCoro::Task<>()>;

    PosEntityTabDialog(QString title, Row fields, QHash<QString, QList<LookupEntry>> lookups, bool canDelete, Save save,
                       Delete remove, QWidget *parent = nullptr);

    // The field map: every key with its text, unchanged.
    Row values() const;
    bool busy() const { return _writing.isBusy(); }
    void setValue(const QString &key, const QString &text);
    QCoro::Task<> save();
    QCoro::Task<> remove();
    // Case counts here: "pt" beside "PT" is put first.
    static QList<LookupEntry> withCurrent(const QList<LookupEntry> &list, const QString &current);
    static bool isReadOnly(const QString &key);
    QPushButton *deleteButton() const { return _delete; }
    QPushButton *saveButton() const { return _saveButton; }
    BusyIndicator *progress() const { return _progress; }

private:
    QCoro::Task<> _run(bool deleting);
    void _refresh();
    void _retranslate();

    QString _title;
    QLabel *_heading;
    QHash<QString, QLabel *> _labels;
    Row _values;
    Save _save;
    Delete _remove;
    GuardedOperation _writing;
    QHash<QString, QLineEdit *> _edits;
    QHash<QString, BvValueList *> _lists;
    QPushButton *_delete = nullptr;
    QPushButton *_close;
    QPushButton *_saveButton;
    BusyIndicator *_progress;
};
