#pragma once

#include "screens/pos/customers/pos_entity_form_controller.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>

class BvValueList;
class BusyIndicator;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QCheckBox;
class QPushButton;
class QStackedWidget;
class QTableView;
class RowTableModel;
class QToolButton;
class QVBoxLayout;
class StripTab;

// The customer card of the point of sale: title, the six tabs, the record
// form or the selected tab's table, and "Voltar" and the save button. It
// shows and forwards; the card's state and requests are its controller's.
class PosEntityFormCard : public QWidget {
    Q_OBJECT
public:
    explicit PosEntityFormCard(PosEntityFormController *controller, QWidget *parent = nullptr);

    PosEntityFormController *controller() const { return _controller; }
    QLineEdit *textField(const QString &key) const { return _edits.value(key); }
    BvValueList *listField(const QString &key) const { return _lists.value(key); }
    QPushButton *saveButton() const { return _saveButton; }
    QPushButton *tabButton(int tab) const;

    // Opens the sub-record dialog of a tab on a row (empty: a new one) and
    // reads the tab again after a write.
    QCoro::Task<> openTabDialog(int tab, Row row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildRecordPanel();
    QWidget *_panel(const QString &title, const QList<QWidget *> &fields);
    QWidget *_text(const QString &key, const QString &label, bool required = false);
    QWidget *_lookup(const QString &key, const QString &label, PosEntityFormController::List list,
                     std::function<QCoro::Task<>()> refresh);
    void _retranslate();
    void _refresh();
    void _refreshField(const QString &key);
    void _refreshTab();

    PosEntityFormController *_controller;
    QLabel *_title;
    QLabel *_saveRefusal;
    QList<StripTab *> _tabButtons;
    QStackedWidget *_pages;
    QWidget *_recordPanel;
    QWidget *_tabPanel;
    QPushButton *_newRowButton;
    BusyIndicator *_tabBusy;
    QLabel *_tabMessage;
    RowTableModel *_tableModel;
    QTableView *_table;
    QPushButton *_backButton;
    QPushButton *_saveButton;

    QHash<QString, QLineEdit *> _edits;
    QHash<QString, QLabel *> _fieldErrors;
    QHash<QString, QLabel *> _labels; // by label key
    QHash<QString, BvValueList *> _lists;
    QHash<QString, PosEntityFormController::List> _listOf;
    QList<QToolButton *> _refreshButtons;
    QPlainTextEdit *_notes;
    QCheckBox *_active;
    QCheckBox *_private;
    QLabel *_fixedType = nullptr;
    BvValueList *_type = nullptr;
    BvValueList *_colour;
    BusyIndicator *_taxBusy;
    QLabel *_taxHelp;
    QList<QWidget *> _brazilOnly;
};
