#pragma once

#include "models/row.h"

#include <QWidget>

class BusyIndicator;
class EntityEditorController;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The body of a sub-record tab of the entity editor: the new button (the
// file header on the file tab), the table of the tab's rows or its error, and
// on the contacts tab the contact methods of the chosen contact.
class EntitySubRecordPanel : public QWidget {
    Q_OBJECT
public:
    explicit EntitySubRecordPanel(EntityEditorController *controller, QWidget *parent = nullptr);

    QPushButton *newButton() const { return _new; }
    QTableWidget *table() const { return _table; }
    QLabel *errorLabel() const { return _error; }
    QLabel *emptyLabel() const { return _empty; }
    QLineEdit *fileDescription() const { return _fileDescription; }
    QPushButton *chooseFileButton() const { return _chooseFile; }
    QLabel *fileName() const { return _fileName; }
    QPushButton *uploadButton() const { return _upload; }
    QLabel *methodsHeading() const { return _methodsHeading; }
    QPushButton *newMethodButton() const { return _newMethod; }
    QTableWidget *methodsTable() const { return _methodsTable; }

    // Shows the controller's state for its selected tab.
    void refresh();

private:
    void _fill(QTableWidget *table, int tableNumber, const RowList &rows);
    QWidget *_rowButtons(int tableNumber, const Row &row);
    void _cellClicked(int tableNumber, int row, int column);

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
    QTableWidget *_table;
    QLabel *_empty;
    QWidget *_methods;
    QLabel *_methodsHeading;
    QPushButton *_newMethod;
    QProgressBar *_methodsBusy;
    QTableWidget *_methodsTable;

    int _shownTab = -1;
    RowList _rows;
    RowList _methodRows;
};
