#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class WorkspaceController;

// The workspace's shared search text as a compact field inside a module's
// own filter card, under the card's label: a search icon, a clear button
// that empties the text and reloads at once, at most 150 characters, and
// the workspace's debounced reload on every change.
class WorkspaceSearchField : public QWidget {
    Q_OBJECT
public:
    WorkspaceSearchField(WorkspaceController &workspace, QString label, QWidget *parent = nullptr);

    QLineEdit *edit() const { return _edit; }

private:
    void _refresh();

    WorkspaceController &_workspace;
    QString _label;
    QLabel *_caption;
    QLineEdit *_edit;
    QAction *_clear;
};
