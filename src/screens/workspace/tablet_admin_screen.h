#pragma once

#include "models/brevant_session.h"
#include "models/row.h"

#include <QCoroTask>
#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <memory>

class BrevantService;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class AdminEditDialog;
class TabletAdminController;
class UserConfigForm;
struct AdminEditForm;

// The administration page of the workspace: the company's document types
// and their series ("Tipos / Séries"), or the signed-in user's own settings
// ("Utilizador"). It cannot be left while a load or a change runs.
class TabletAdminScreen : public QWidget {
    Q_OBJECT
public:
    TabletAdminScreen(std::shared_ptr<BrevantService> service, BrevantSession session, bool documents,
                      QWidget *parent = nullptr);
    ~TabletAdminScreen() override;

    TabletAdminController *controller() const { return _controller; }
    UserConfigForm *userForm() const;

    // The edit dialog of a type or a series, and what it writes.
    QCoro::Task<> edit(Row row, bool create = false, bool isSeries = false);
    // Asks, then asks the server to communicate the series to the tax
    // authority.
    QCoro::Task<> send(Row series);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _build();
    void _refresh();
    void _refreshTypes();
    void _refreshSeries();
    void _refreshUser();
    void _arrange();
    void _leave();
    // The edit dialog's "Gravar": closes it once the change counts as done.
    QCoro::Task<> _save(QPointer<AdminEditDialog> dialog, Row row, bool create, bool isSeries, Row values);

    TabletAdminController *_controller;
    QToolButton *_back = nullptr;
    QLabel *_title = nullptr;
    QToolButton *_reload = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_error = nullptr;
    QWidget *_content = nullptr;
    // Documents mode.
    QBoxLayout *_split = nullptr;
    QScrollArea *_typesScroll = nullptr;
    QWidget *_typesList = nullptr;
    QWidget *_divider = nullptr;
    QWidget *_seriesPanel = nullptr;
    // User mode.
    QVBoxLayout *_userLayout = nullptr;
    QPointer<UserConfigForm> _form;
    QString _formStamp;
    // An edit dialog is open over the page.
    bool _editing = false;
};

// The dialog that edits a document type or a series: one text field per
// edited field, the active switch and, for series, a note. "Gravar" asks
// for the save with each field's text and Activo "1" or "0"; the dialog
// stays, its buttons off while the page is busy, and shows what the page
// says of the change until it is accepted.
class AdminEditDialog : public QDialog {
    Q_OBJECT
public:
    AdminEditDialog(const AdminEditForm &form, const TabletAdminController *controller, QWidget *parent = nullptr);

    Row values() const;
    QWidget *field(const QString &key) const { return _fields.value(key); }
    QCheckBox *activeSwitch() const { return _active; }
    void reject() override;

Q_SIGNALS:
    void saveRequested(const Row &values);

private:
    void _refresh();

    const TabletAdminController *_controller;
    QStringList _keys;
    QMap<QString, QWidget *> _fields;
    QCheckBox *_active;
    QLabel *_error;
    QPushButton *_save = nullptr;
    QPushButton *_cancel = nullptr;
    bool _asked = false; // a save was asked for: the page's words are about it
};
