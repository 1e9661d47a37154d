#pragma once

#include "screens/entities/entity_tab_dialog_controller.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QString>

class FlowLayout;
class QLabel;
class QPushButton;
class QWidget;

// The modal dialog of one sub-record of an entity: one editor per value
// shown, in order (text, pick list, file or search box), the value chips of
// a variable, the error in red, and "Eliminar", "Fechar" and "Gravar". It
// lays out and forwards; the controller holds the rules.
class EntityTabDialog : public QDialog {
    Q_OBJECT
public:
    explicit EntityTabDialog(EntityTabDialogSetup setup, QWidget *parent = nullptr);
    ~EntityTabDialog() override;

    EntityTabDialogController *controller() const { return _controller; }
    // The editor of a key (a line edit, text edit, value list or search box).
    QWidget *editor(const QString &key) const { return _editors.value(key); }
    // The button beside an editor: a file chooser or a search.
    QPushButton *editorButton(const QString &key) const { return _editorButtons.value(key); }
    QPushButton *saveButton() const { return _save; }
    QPushButton *deleteButton() const { return _delete; }
    QLabel *errorLabel() const { return _error; }

    // Opens the dialog over `parent`; true after a completed save or delete.
    static QCoro::Task<bool> present(QWidget *parent, EntityTabDialogSetup setup);

private:
    void _build();
    QWidget *_editorFor(const QString &key);
    void _refresh();
    void _refreshChips();
    QCoro::Task<> _onSave();
    QCoro::Task<> _onDelete();

    EntityTabDialogController *_controller;
    QHash<QString, QWidget *> _editors;
    QHash<QString, QPushButton *> _editorButtons;
    QWidget *_chips = nullptr;
    FlowLayout *_chipsLayout = nullptr;
    QStringList _shownChips;
    QLabel *_error = nullptr;
    QLabel *_note = nullptr;
    QPushButton *_delete = nullptr;
    QPushButton *_close = nullptr;
    QPushButton *_save = nullptr;
};
