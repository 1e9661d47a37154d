#pragma once

#include "screens/pos/sales/classic_workspace_pages.h"

#include <QCoroTask>
#include <QWidget>

class ClassicButton;
class ClassicCanvas;
class PageStack;
class QLabel;
class QVBoxLayout;

// What an entry-only terminal registered, shown once the entry was
// committed: the table or card, the user and the committed lines. Its one
// button, "Nova entrada", closes it. It holds no state of its own.
class ClassicEntryReviewScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClassicEntryReviewScreen(ClassicWorkspacePages::EntryReview review, QWidget *parent = nullptr);

    // Pushes the page and completes when it is closed.
    static QCoro::Task<> open(PageStack *stack, ClassicWorkspacePages::EntryReview review);

    // "Mesa 7 · Entrada registada", "Comanda 123 · Entrada registada".
    QString title() const;
    // One row per committed line, in order.
    int lineCount() const { return int(_review.lines.size()); }
    ClassicButton *newEntryButton() const { return _newEntry; }
    // Closes the page ("Nova entrada").
    void finish();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _retranslate();
    // The committed lines, drawn again at the canvas's scale.
    void _fillLines();

    ClassicWorkspacePages::EntryReview _review;
    ClassicCanvas *_canvas = nullptr;
    QLabel *_title = nullptr;
    QLabel *_user = nullptr;
    QVBoxLayout *_lines = nullptr;
    ClassicButton *_newEntry = nullptr;
};
