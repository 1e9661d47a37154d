// The page stack: results of closed pages, closing above a page, pages and
// dialogs closed by others.
#include "task_runner.h"

#include "widgets/dialogs.h"
#include "widgets/page_stack.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Lets the deleteLater() of closed pages run.
void _flushDeletes()
{
    // processEvents() alone does not carry out deferred deletes, so they are sent explicitly
    // first. Without this the QPointer checks would still see closed pages.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// push() returns a task that completes when its page closes. The tests close pages first and run
// the tasks afterwards, so a task must keep its result until it is asked for. A page closed
// without a result completes normally with an invalid QVariant.
class TestPageStack : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    // Owned by the window, as is the root page. Both pointers dangle once the window is reset,
    // until init sets them again.
    PageStack *_stack = nullptr;
    QWidget *_root = nullptr;

    // The page has no parent, so it belongs to nobody until the stack takes it in.
    QWidget *_page(const QString &name)
    {
        auto *page = new QLabel(name);
        page->setObjectName(name);
        return page;
    }

private Q_SLOTS:
    void init()
    {
        _window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(_window.get());
        // Stands in the window but outside the stack; ofFindsTheStackOfTheWindow starts a search
        // from it.
        layout->addWidget(new QLabel(QStringLiteral("toolbar")));
        _stack = new PageStack(_window.get());
        layout->addWidget(_stack);
        _root = _page(QStringLiteral("root"));
        _stack->setRoot(_root);
        _window->show();
    }

    // The window goes first, because destroying it may queue deletes for the flush to carry out.
    // Resetting is harmless where a test has already done it.
    void cleanup()
    {
        _window.reset();
        _flushDeletes();
    }

    void pushShowsThePageAndPopCompletesWithItsResult()
    {
        QWidget *page = _page(QStringLiteral("a"));
        QPointer<QWidget> watch = page;
        auto task = _stack->push(page);
        QCOMPARE(_stack->top(), page);
        // The root counts, so one pushed page makes a depth of 2.
        QCOMPARE(_stack->depth(), 2);
        QVERIFY(page->isVisible());
        QVERIFY(!_root->isVisible());

        _stack->pop(page, 42);
        QCOMPARE(_stack->top(), _root);
        QCOMPARE(_stack->depth(), 1);
        QVERIFY(_root->isVisible());
        const auto outcome = TestSupport::run(std::move(task));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, QVariant(42));
        _flushDeletes();
        // Popping also disposes of the page, but only through a deferred delete, hence the flush
        // before this check.
        QVERIFY(!watch);
    }

    void poppingALowerPageClosesThePagesAboveWithNoResult()
    {
        QWidget *a = _page(QStringLiteral("a"));
        QWidget *b = _page(QStringLiteral("b"));
        QWidget *c = _page(QStringLiteral("c"));
        auto taskA = _stack->push(a);
        auto taskB = _stack->push(b);
        auto taskC = _stack->push(c);
        QCOMPARE(_stack->depth(), 4);

        // b gets the result, c above it closes without one, and a becomes the top with its own
        // task still open.
        _stack->pop(b, QStringLiteral("done"));
        QCOMPARE(_stack->top(), a);
        QVERIFY(a->isVisible());
        const auto outcomeB = TestSupport::run(std::move(taskB));
        const auto outcomeC = TestSupport::run(std::move(taskC));
        QCOMPARE(*outcomeB.value, QVariant(QStringLiteral("done")));
        QVERIFY(outcomeC.ok());
        // No result is not a failure: the outcome is ok and only its value is invalid.
        QVERIFY(!outcomeC.value->isValid());

        _stack->pop(a, 1);
        QCOMPARE(*TestSupport::run(std::move(taskA)).value, QVariant(1));
    }

    void popAboveClosesEveryPageAboveWithNoResult()
    {
        QWidget *a = _page(QStringLiteral("a"));
        auto taskA = _stack->push(a);
        auto taskB = _stack->push(_page(QStringLiteral("b")));
        auto taskC = _stack->push(_page(QStringLiteral("c")));

        _stack->popAbove(a);
        QCOMPARE(_stack->top(), a);
        QCOMPARE(_stack->depth(), 2);
        QVERIFY(a->isVisible());
        // Goes through pointers because the tasks are moved from, and a braced list of the tasks
        // themselves would copy them.
        for (auto *task : {&taskB, &taskC}) {
            const auto outcome = TestSupport::run(std::move(*task));
            QVERIFY(outcome.ok());
            QVERIFY(!outcome.value->isValid());
        }

        _stack->popAbove(_root);
        QCOMPARE(_stack->top(), _root);
        QCOMPARE(_stack->depth(), 1);
        QVERIFY(!TestSupport::run(std::move(taskA)).value->isValid());
    }

    void theRootIsNeverPopped()
    {
        // Both calls must leave the stack as it is: the root cannot be popped, and nothing stands
        // above it.
        _stack->pop(_root, 1);
        _stack->popAbove(_root);
        QCOMPARE(_stack->top(), _root);
        QCOMPARE(_stack->depth(), 1);
        QVERIFY(!TestSupport::run(_stack->push(_root)).value->isValid()); // already in: refused
        QCOMPARE(_stack->depth(), 1);
    }

    void aPageDeletedByItsOwnerPopsItself()
    {
        QWidget *a = _page(QStringLiteral("a"));
        QWidget *b = _page(QStringLiteral("b"));
        auto taskA = _stack->push(a);
        auto taskB = _stack->push(b);
        QPointer<QWidget> watchB = b;

        // A plain delete that bypasses the stack. The stack must notice it, drop a, and also close
        // b, which stood above it; both tasks then complete without a result.
        delete a;
        QCOMPARE(_stack->top(), _root);
        QCOMPARE(_stack->depth(), 1);
        QVERIFY(!TestSupport::run(std::move(taskA)).value->isValid());
        QVERIFY(!TestSupport::run(std::move(taskB)).value->isValid());
        // The root may be shown again only after events have run, so this waits, while top() and
        // depth() are right at once.
        QTRY_VERIFY(_root->isVisible());
        _flushDeletes();
        QVERIFY(!watchB);

        // The stack still works afterwards.
        QWidget *c = _page(QStringLiteral("c"));
        auto taskC = _stack->push(c);
        QVERIFY(c->isVisible());
        _stack->pop(c, 3);
        QCOMPARE(*TestSupport::run(std::move(taskC)).value, QVariant(3));
    }

    void pagesOpenWhenTheStackDiesCompleteEmpty()
    {
        auto task = _stack->push(_page(QStringLiteral("a")));
        // Destroys the stack while the task is still held here, so the task must not need the
        // stack to complete.
        _window.reset();
        const auto outcome = TestSupport::run(std::move(task));
        QVERIFY(outcome.ok());
        QVERIFY(!outcome.value->isValid());
    }

    // The search works from inside a page, from the root, and from a widget elsewhere in the same
    // window. A window without a stack and a null widget both give null.
    void ofFindsTheStackOfTheWindow()
    {
        QWidget *page = _page(QStringLiteral("a"));
        auto *inner = new QLabel(page);
        auto task = _stack->push(page);
        QCOMPARE(PageStack::of(inner), _stack);
        QCOMPARE(PageStack::of(_window->findChild<QLabel *>(QStringLiteral("root"))), _stack);
        // Outside the stack but in its window.
        QLabel *toolbar = nullptr;
        // The toolbar label was given no object name, so it is picked out by its text.
        for (QLabel *label : _window->findChildren<QLabel *>())
            if (label->text() == u"toolbar")
                toolbar = label;
        QVERIFY(toolbar);
        QCOMPARE(PageStack::of(toolbar), _stack);
        QWidget lonely;
        QCOMPARE(PageStack::of(&lonely), nullptr);
        QCOMPARE(PageStack::of(nullptr), nullptr);
        _stack->pop(page);
    }

    // Dialogs belong above the page that was on top when they opened.
    void closingAbovePagesClosesTheirDialogs()
    {
        // Opened while the root is on top, so it belongs to the root's level and must survive
        // everything that happens to a.
        auto *belowDialog = new QDialog(_root);
        auto belowTask = openDialog(belowDialog);
        QWidget *a = _page(QStringLiteral("a"));
        auto taskA = _stack->push(a);
        auto *aboveDialog = new QDialog(a);
        auto aboveTask = openDialog(aboveDialog);
        QVERIFY(aboveDialog->isVisible());

        // a stays open and only the dialog opened over it closes, with Rejected as its result.
        _stack->popAbove(a);
        const auto above = TestSupport::run(std::move(aboveTask));
        QVERIFY(above.ok());
        QCOMPARE(*above.value, int(QDialog::Rejected));
        QVERIFY(belowDialog->isVisible());

        _stack->pop(a);
        QVERIFY(belowDialog->isVisible());
        TestSupport::run(std::move(taskA));

        // No page is above the root any more, yet the call still closes the dialog opened over it.
        _stack->popAbove(_root);
        QVERIFY(!belowDialog->isVisible());
        QCOMPARE(*TestSupport::run(std::move(belowTask)).value, int(QDialog::Rejected));
        // Deleting a child takes it off its parent's list, so the root does not delete it a second
        // time.
        delete belowDialog;
    }
};

QTEST_MAIN(TestPageStack)
#include "tst_page_stack.moc"
