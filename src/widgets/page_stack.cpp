/*
 * Keeps a root page and a list of pushed entries in step with a QStackedWidget that displays the
 * last of them. Closing runs from the top down: dialogs above the page are rejected first, then
 * entries are removed and their completions fulfilled, and _showTop() displays what remains. A
 * page destroyed from outside takes the same path through _onPageDestroyed(), except that the page
 * itself is left alone.
 */
#include "widgets/page_stack.h"

#include <QDialog>
#include <QStackedWidget>
#include <QVBoxLayout>

PageStack::PageStack(QWidget *parent) : QWidget(parent), _stack(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_stack);
}

PageStack::~PageStack()
{
    // The pages die with us as children; their own signals must not reach a
    // half-destroyed stack.
    for (Entry &entry : _entries) {
        disconnect(entry.destroyedConnection);
        // Completes each open push() with an empty result, so that its caller is not left waiting.
        entry.done.complete({});
    }
}

void PageStack::setRoot(QWidget *page)
{
    if (!page || page == _root || _indexOf(page) >= 0)
        return;
    QPointer<QWidget> old = _root;
    _root = page;
    _stack->insertWidget(0, page);
    // removeWidget() neither deletes the page nor takes it from its parent, so it is hidden and
    // deleted here.
    if (old) {
        _stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    _showTop();
}

QWidget *PageStack::root() const
{
    return _root;
}

// An ordinary function, not a coroutine: the page is shown at once, before the caller awaits the
// task. A null page, the root or a page already pushed changes nothing and gives an empty result
// at once.
QCoro::Task<QVariant> PageStack::push(QWidget *page)
{
    Completion<QVariant> done;
    if (!page || page == _root || _indexOf(page) >= 0) {
        done.complete({});
        return done.wait();
    }
    Entry entry;
    entry.page = page;
    entry.done = done;
    entry.destroyedConnection = connect(page, &QObject::destroyed, this, &PageStack::_onPageDestroyed);
    _entries.push_back(std::move(entry));
    _stack->addWidget(page);
    _showTop();
    return done.wait();
}

void PageStack::pop(QWidget *page, QVariant result)
{
    const int index = _indexOf(page);
    if (index < 0)
        return;
    _closeDialogsFrom(index + 1);
    _closeFrom(index, result);
    _showTop();
}

void PageStack::popAbove(QWidget *page)
{
    if (!page)
        return;
    // The root counts as index -1, so index + 1 is 0 and every pushed entry closes.
    int index = -1;
    if (page != _root) {
        index = _indexOf(page);
        if (index < 0)
            return;
    }
    _closeDialogsFrom(index + 1);
    _closeFrom(index + 1, {});
    _showTop();
}

QWidget *PageStack::top() const
{
    return _entries.empty() ? _root.data() : _entries.back().page;
}

int PageStack::depth() const
{
    return int(_entries.size()) + (_root ? 1 : 0);
}

void PageStack::registerDialog(QDialog *dialog)
{
    if (!dialog)
        return;
    // Dialogs deleted since the last call have left null pointers behind; they are dropped here.
    std::erase_if(_dialogs, [](const Dialog &d) { return !d.dialog; });
    _dialogs.push_back({dialog, int(_entries.size())});
}

PageStack *PageStack::of(QWidget *widget)
{
    QWidget *outermost = nullptr;
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *stack = qobject_cast<PageStack *>(w))
            return stack;
        // Ends as the topmost ancestor, where the search downwards starts when no ancestor is a
        // stack.
        outermost = w;
    }
    return outermost ? outermost->findChild<PageStack *>() : nullptr;
}

int PageStack::_indexOf(const QObject *page) const
{
    if (!page)
        return -1;
    for (size_t i = 0; i < _entries.size(); ++i) {
        // Compares addresses only, so it also works for a page that is being destroyed.
        if (_entries[i].page == page)
            return int(i);
    }
    return -1;
}

void PageStack::_closeFrom(int index, const QVariant &result)
{
    while (int(_entries.size()) > index) {
        // The entry leaves the list before its completion runs, so code resumed by it finds the
        // page already gone. Disconnecting keeps the later deletion from reaching
        // _onPageDestroyed().
        Entry entry = std::move(_entries.back());
        _entries.pop_back();
        disconnect(entry.destroyedConnection);
        _stack->removeWidget(entry.page);
        entry.page->hide();
        entry.page->deleteLater();
        // Only the lowest entry closed gets the result. With three entries and index 1, the first
        // round leaves two and gives an empty value, the second leaves one and gives the result.
        entry.done.complete(int(_entries.size()) == index ? result : QVariant());
    }
}

// A level is the number of pushed pages when the dialog opened: over the second pushed page it is
// 2. Popping that page (index 1) closes levels from 2, while a dialog opened over the root has
// level 0 and stays.
void PageStack::_closeDialogsFrom(int level)
{
    // Newest first, so a dialog opened from another closes before it.
    for (auto it = _dialogs.rbegin(); it != _dialogs.rend(); ++it) {
        if (it->dialog && it->level >= level && it->dialog->isVisible())
            it->dialog->reject();
    }
    std::erase_if(_dialogs, [level](const Dialog &d) { return !d.dialog || d.level >= level; });
}

void PageStack::_onPageDestroyed(QObject *page)
{
    const int index = _indexOf(page);
    if (index < 0)
        return;
    // The dying page is left to the layout, which drops it itself; only the
    // pages and dialogs above it are closed here.
    _closeDialogsFrom(index + 1);
    _closeFrom(index + 1, {});
    // _closeFrom() stopped at index + 1, which leaves the dying page's entry as the last one.
    Entry entry = std::move(_entries.back());
    _entries.pop_back();
    entry.done.complete({});
    // Queued, so that the switch to another page waits until the destructor has finished.
    QMetaObject::invokeMethod(this, &PageStack::_showTop, Qt::QueuedConnection);
}

void PageStack::_showTop()
{
    QWidget *page = top();
    if (page && _stack->currentWidget() != page)
        _stack->setCurrentWidget(page);
    // Sent even when the top page is the same as before, for example after a new root is set below
    // pushed pages.
    Q_EMIT topChanged(page);
}
