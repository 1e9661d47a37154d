#pragma once

#include "models/row.h"
#include "screens/entities/sub_record_table.h"

#include <QWidget>

class BusyIndicator;
class EntityEditorController;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The body of a sub-record tab of the entity editor: the new button (the
// file header on the file tab), the table of the tab's rows or its error, and
// on the contacts tab the contact methods of the chosen contact.
class EntitySubRecordPanel : public QWidget {
    Q_OBJECT
public:
    explicit EntitySubRecordPanel(EntityEditorController *controller, QWidget *parent = nullptr);

    QPushButton *newButton() const { return _new; }
    SubRecordTable *table() const { return _table; }
    QLabel *errorLabel() const { return _error; }
    QLabel *emptyLabel() const { return _empty; }
    QLineEdit *fileDescription() const { return _fileDescription; }
    QPushButton *chooseFileButton() const { return _chooseFile; }
    QLabel *fileName() const { return _fileName; }
    QPushButton *uploadButton() const { return _upload; }
    QLabel *methodsHeading() const { return _methodsHeading; }
    QPushButton *newMethodButton() const { return _newMethod; }
    SubRecordTable *methodsTable() const { return _methodsTable; }

    // Shows the controller's state for its selected tab.
    void refresh();

private:
    // A tap on a line's text, and a line's button.
    void _rowTapped(int tableNumber, const Row &row);
    void _actionTriggered(int tableNumber, const Row &row, SubRecordTable::Action action);

    EntityEditorController *_controller;
    QWidget *_header;
    QPushButton *_new;
    BusyIndicator *_busy;
    QWidget *_fileHeader;
    QLineEdit *_fileDescription;
    QPushButton *_chooseFile;
    QLabel *_fileName;
    QPushButton *_upload;
    QLabel *_error;
    SubRecordTable *_table;
    QLabel *_empty;
    QWidget *_methods;
    QLabel *_methodsHeading;
    QPushButton *_newMethod;
    QProgressBar *_methodsBusy;
    SubRecordTable *_methodsTable;
};
