#pragma once

#include "models/row.h"

#include <QPointer>
#include <QTableView>

class FervRepairController;

// The actions tab's checklist: a star for a required action, its name, the
// ticks "Sim" and "Não", and the action's note. One view over one model:
// the ticks are check states and the note is edited in place, by an editor
// that exists only while it is open. Every change goes to the controller,
// which saves it; nothing is held here but the rows shown.
class RepairActionGrid : public QTableView {
    Q_OBJECT
public:
    enum Column { required, name, yes, no, note, columnCount };

    explicit RepairActionGrid(FervRepairController *controller, QWidget *parent = nullptr);
    ~RepairActionGrid() override;

    // The actions shown: one reset. Each action's note is taken up by the
    // controller now, the row's own the first time it is seen.
    void setRows(RowList rows);
    const RowList &rows() const;
    // The editor's busy state may have changed: the ticks and the notes are
    // drawn again, usable or not.
    void refresh();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    class Model;
    class NoteDelegate;

    void _answer(int line, bool yes, bool ticked);
    void _saveNote(int line);

    QPointer<FervRepairController> _controller;
    Model *_model;
    NoteDelegate *_notes;
};
