/*
 * Wires the classic sales screen, its workspace and a page stack together in one widget. The
 * workspace is built before the screen that takes it, and the destructor removes the stack before
 * the workspace goes.
 */
#include "screens/pos/host/classic_pos_host.h"

#include "screens/pos/sales/classic_pos_screen.h"
#include "screens/pos/host/classic_window_pages.h"
#include "screens/pos/sales/classic_workspace.h"
#include "support/task_starter.h"
#include "widgets/page_stack.h"
#include "widgets/toast.h"

#include <QVBoxLayout>

ClassicPosHost::ClassicPosHost(const PosScreenContext &context, QWidget *parent)
    : QWidget(parent), _stack(new PageStack(this)),
      _workspace(new ClassicWorkspace(context.data, context.terminal, context.exit, context.configure, this)),
      _screen(new ClassicPosScreen(_workspace))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_stack);
    _stack->setRoot(_screen);
    // The pages and the notice connection are in place before start(), so whatever it opens or
    // reports already has somewhere to go.
    _workspace->setPages(std::make_shared<ClassicWindowPages>(_stack));
    connect(_workspace, &ClassicWorkspace::notice, this, [this](const QString &text) { Toast::show(this, text); });
    TaskStarter::start(_workspace, _workspace->start());
}

// The pages go first: none of them outlives the controller it answers.
ClassicPosHost::~ClassicPosHost()
{
    delete _stack;
}
