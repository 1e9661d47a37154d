#pragma once

#include "widgets/completion.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <vector>

class QDialog;
class QStackedWidget;

// The pages of one window, each shown above the one that opened it. A page
// closes with a result, which completes the push() that opened it; closing a
// page closes every page above it too, with an empty result.
//
// Dialogs opened with openDialog() (dialogs.h) are registered here and belong
// above the page that was on top when they opened. Closing or clearing above
// a page rejects those dialogs, so flows awaiting them go on.
class PageStack : public QWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget *parent = nullptr);
    ~PageStack() override;

    // The bottom page, never popped. A new root replaces the old one, which is
    // deleted later; pages above stay.
    void setRoot(QWidget *page);
    QWidget *root() const;

    // Shows the page on top (the stack takes ownership) and completes with its
    // result when it closes.
    QCoro::Task<QVariant> push(QWidget *page);
    // Closes the page with the result, and every page above it with none. The
    // root and pages not in the stack are ignored.
    void pop(QWidget *page, QVariant result = {});
    // Closes every page and dialog above the page (the root: every pushed page).
    void popAbove(QWidget *page);

    QWidget *top() const;
    // Pages shown, the root included.
    int depth() const;

    // A dialog that belongs above the current top page.
    void registerDialog(QDialog *dialog);

    // The stack the widget is in: one of its ancestors, else the one in its
    // window; none when neither exists.
    static PageStack *of(QWidget *widget);

Q_SIGNALS:
    void topChanged(QWidget *top);

private:
    struct Entry {
        QWidget *page = nullptr; // identity only: it may be mid-destruction
        Completion<QVariant> done;
        QMetaObject::Connection destroyedConnection;
    };
    struct Dialog {
        QPointer<QDialog> dialog;
        int level = 0; // pushed pages below it
    };

    int _indexOf(const QObject *page) const;
    // Closes entries from the top down to `index`, the one at `index` with the
    // result; `index` may equal the size (nothing to close but dialogs).
    void _closeFrom(int index, const QVariant &result);
    void _closeDialogsFrom(int level);
    void _onPageDestroyed(QObject *page);
    void _showTop();

    QStackedWidget *_stack;
    QPointer<QWidget> _root;
    std::vector<Entry> _entries;
    std::vector<Dialog> _dialogs;
};
