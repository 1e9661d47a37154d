#pragma once

#include <QList>
#include <QWidget>

class EntityEditorController;
class EntityFichaPanel;
class EntityGoogleMap;
class EntitySubRecordPanel;
class QLabel;
class QPushButton;

// The customer and supplier editor card that takes the list's place in the
// workspace: the heading, ten tabs (the Ficha, eight sub-record tabs and the
// map), the selected tab's body, and "Voltar" and the save button. It owns
// its controller, shows its state and forwards taps; sub-record dialogs open
// over it.
class EntityEditorView : public QWidget {
    Q_OBJECT
public:
    // Takes the controller over.
    explicit EntityEditorView(EntityEditorController *controller, QWidget *parent = nullptr);
    ~EntityEditorView() override;

    EntityEditorController *controller() const { return _controller; }
    EntityFichaPanel *ficha() const { return _ficha; }
    EntitySubRecordPanel *subRecords() const { return _subRecords; }
    EntityGoogleMap *map() const { return _map; }
    QLabel *mapAddress() const { return _mapAddress; }
    QPushButton *tabButton(int tab) const { return _tabs.value(tab); }
    QPushButton *backButton() const { return _back; }
    QPushButton *saveButton() const { return _save; }

private:
    void _refresh();
    void _retranslate();

    EntityEditorController *_controller;
    QLabel *_title = nullptr;
    QLabel *_mode = nullptr;
    QLabel *_saveError = nullptr;
    QList<QPushButton *> _tabs;
    EntityFichaPanel *_ficha = nullptr;
    EntitySubRecordPanel *_subRecords = nullptr;
    QWidget *_mapPanel = nullptr;
    QLabel *_mapAddress = nullptr;
    EntityGoogleMap *_map = nullptr;
    QPushButton *_back = nullptr;
    QPushButton *_save = nullptr;
};
