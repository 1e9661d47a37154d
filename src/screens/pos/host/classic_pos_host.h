#pragma once

#include "screens/pos/host/pos_terminal_screens.h"

#include <QWidget>

class ClassicPosScreen;
class ClassicWorkspace;
class PageStack;

// The classic touch point of sale in a window: a page stack whose root is
// the sales screen, the controller started on it, the controller's pages
// and dialogs opened on that stack, its notices shown as toasts.
class ClassicPosHost : public QWidget {
    Q_OBJECT
public:
    explicit ClassicPosHost(const PosScreenContext &context, QWidget *parent = nullptr);
    ~ClassicPosHost() override;

    ClassicWorkspace *workspace() const { return _workspace; }
    ClassicPosScreen *screen() const { return _screen; }
    PageStack *stack() const { return _stack; }

private:
    PageStack *_stack;
    ClassicWorkspace *_workspace;
    ClassicPosScreen *_screen;
};
