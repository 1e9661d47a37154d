#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

class BvValueList;
class EntityEditorController;
class QCheckBox;
class QLabel;
class QToolButton;

// The Ficha tab of the entity editor: the record's own fields in four panels
// (identity, contact, address, commercial), two to a row when the window is
// wide enough. Text fields edit the controller's fields, value lists choose
// codes, and refresh buttons read the lists again.
class EntityFichaPanel : public QWidget {
    Q_OBJECT
public:
    explicit EntityFichaPanel(EntityEditorController *controller, QWidget *parent = nullptr);

    // The editor of a record key: a QLineEdit, a QPlainTextEdit or a
    // BvValueList; null for a key without a field.
    QWidget *field(const QString &key) const { return _editors.value(key); }
    // The box around a field (caption, editor and message).
    QWidget *fieldBox(const QString &key) const { return _boxes.value(key); }
    QLabel *fieldMessage(const QString &key) const { return _messages.value(key); }
    QToolButton *refreshButton(const QString &key) const { return _refresh.value(key); }
    BvValueList *typeList() const { return _type; }
    BvValueList *colourList() const { return _colour; }
    QCheckBox *activeBox() const { return _active; }
    QCheckBox *privateBox() const { return _private; }

    // Shows the controller's state.
    void refresh();

private:
    enum class Refresh { lookups, states, cities };

    QWidget *_text(const QString &key, const QString &label, int width, int maxLength = 0, int lines = 1);
    QWidget *_lookup(const QString &key, const QString &label, int width, Refresh refresh, bool fixedList = false);
    QWidget *_listBox(BvValueList *list, const QString &key, int width);
    QWidget *_check(QCheckBox *box);
    void _refreshLookup(const QString &key);

    EntityEditorController *_controller;
    QHash<QString, QWidget *> _editors;
    QHash<QString, QWidget *> _boxes;
    QHash<QString, QLabel *> _messages;
    QHash<QString, QToolButton *> _refresh;
    BvValueList *_type = nullptr;
    BvValueList *_colour = nullptr;
    QCheckBox *_active = nullptr;
    QCheckBox *_private = nullptr;
};
