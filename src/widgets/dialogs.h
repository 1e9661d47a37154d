#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class QDialog;
class QWidget;

// Opens the dialog without blocking (open(), not exec()) and completes with
// its result code; a dialog deleted while open counts as rejected. The dialog
// is registered with the page stack of its parent, so closing the pages below
// it closes it too. The caller still owns the dialog.
QCoro::Task<int> openDialog(QDialog *dialog);

// Draws a dialog as the screens' rounded card: white, with rounded corners
// and a thin border, without the window's frame, so its title heads its
// content. Called once, before the dialog first shows.
void drawDialogAsCard(QDialog *dialog);

// The confirm and message dialogs of the flows, behind an interface so that
// tests answer them. Texts are shown as given: callers translate them.
class Dialogs {
public:
    virtual ~Dialogs();

    // True only when the user confirmed and the parent is still there.
    virtual QCoro::Task<bool> confirm(QWidget *parent, QString title, QString text, QString confirmLabel,
                                      QString cancelLabel) = 0;
    virtual QCoro::Task<> inform(QWidget *parent, QString title, QString text, QString closeLabel) = 0;

    // WidgetDialogs until another is set.
    static std::shared_ptr<Dialogs> instance();
    // Null restores WidgetDialogs.
    static void setInstance(std::shared_ptr<Dialogs> dialogs);
};

// Real dialogs on screen.
class WidgetDialogs : public Dialogs {
public:
    QCoro::Task<bool> confirm(QWidget *parent, QString title, QString text, QString confirmLabel,
                              QString cancelLabel) override;
    QCoro::Task<> inform(QWidget *parent, QString title, QString text, QString closeLabel) override;
};

// Answers from a queue, for tests, and records what was asked.
class ScriptedDialogs : public Dialogs {
public:
    struct Question {
        QString title;
        QString text;
        bool operator==(const Question &) const = default;
    };

    // Answers for the next confirms, in order; true once the queue is empty.
    void setNextAnswer(bool answer);
    // Every confirm and inform, in order.
    QList<Question> asked() const;
    void clear();

    QCoro::Task<bool> confirm(QWidget *parent, QString title, QString text, QString confirmLabel,
                              QString cancelLabel) override;
    QCoro::Task<> inform(QWidget *parent, QString title, QString text, QString closeLabel) override;

private:
    QList<bool> _answers;
    QList<Question> _asked;
};
