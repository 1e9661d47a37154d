// The article search dialog in a window, opened by the classic controller's
// "Artigos" through the window's pages: a barcode reader's burst of digits
// and Enter, or a description, searched and its row tapped, a cancel; each
// ends with what the back end received as POS.Insert.
#include "article_search_shop.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/classic_keypad.h"
#include "screens/pos/sales/classic_article_search_controller.h"
#include "screens/pos/sales/classic_article_search_dialog.h"
#include "screens/pos/host/classic_window_pages.h"
#include "screens/pos/sales/classic_workspace.h"
#include "support/task_starter.h"
#include "widgets/page_stack.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The dialog once it is on screen with the keyboard in its field.
ClassicArticleSearchDialog *_openedDialog(QWidget *window)
{
    ClassicArticleSearchDialog *dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = window->findChild<ClassicArticleSearchDialog *>()) != nullptr; }, TestSupport::waitLimitMs))
        return nullptr;
    if (!QTest::qWaitForWindowActive(dialog, TestSupport::waitLimitMs) || !QTest::qWaitFor([&] { return dialog->field()->hasFocus(); }, TestSupport::waitLimitMs))
        return nullptr;
    return dialog;
}

} // namespace

class TestClassicArticleSearchDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        TaskStarter::setEscapeHandler([](const char *what) { QFAIL(what); });
    }

    // What the cashier does in the dialog, and the line the ticket gets.
    void searchFromTheSalesScreen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("then"); // "tap" the first row, "cancel"
        QTest::addColumn<QString>("inserted"); // empty: nothing
        QTest::newRow("barcode read, row tapped") << "5607731001204"
                                                  << "tap"
                                                  << "I:PAS01:1";
        QTest::newRow("description, row tapped") << "nata"
                                                 << "tap"
                                                 << "I:PAS01:1";
        QTest::newRow("cancelled") << "caf"
                                   << "cancel"
                                   << "";
    }

    void searchFromTheSalesScreen()
    {
        QFETCH(QString, typed);
        QFETCH(QString, then);
        QFETCH(QString, inserted);
        ArticleSearchShop shop;
        PageStack stack;
        stack.setRoot(new QWidget);
        stack.resize(970, 600);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack, TestSupport::waitLimitMs));

        ClassicWorkspace workspace(shop.session(), PosTerminal::mesaZero);
        workspace.setPages(std::make_shared<ClassicWindowPages>(&stack));
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QCOMPARE(workspace.status(), std::nullopt);
        ClassicKeypad keypad;
        bool ended = false;
        TaskStarter::start(&workspace, workspace.action(QStringLiteral("Artigos"), &keypad, {}),
                           [&ended] { ended = true; });

        ClassicArticleSearchDialog *dialog = _openedDialog(&stack);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), PosText::of().ui(QStringLiteral("searchProduct")));
        QVERIFY(!dialog->progress()->isVisible());
        // A reader types as fast as it can: every key goes to the focused
        // field, in one burst, with Enter at the end.
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog->field()->text(), typed);
        QVERIFY(dialog->controller()->busy());
        QVERIFY(dialog->progress()->isVisibleTo(dialog));
        QVERIFY(!dialog->searchButton()->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(!dialog->controller()->busy(), TestSupport::waitLimitMs);
        // Enter searched; it never closed the dialog, even on one exact code.
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->list()->count() > 0);
        QVERIFY(dialog->searchButton()->isEnabled());
        QVERIFY(dialog->field()->hasFocus());
        if (then == u"tap") {
            QListWidgetItem *first = dialog->list()->item(0);
            auto *row = dialog->list()->itemWidget(first);
            QVERIFY(row->findChild<QLabel *>()->text().contains(QStringLiteral("Pastel de nata")));
            QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {},
                              dialog->list()->visualItemRect(first).center());
        } else {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(ended, TestSupport::waitLimitMs);
        QTRY_VERIFY(!stack.findChild<ClassicArticleSearchDialog *>());
        if (inserted.isEmpty()) {
            QCOMPARE(workspace.pendingInsertions(), 0);
            QVERIFY(shop.inserted.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(shop.inserted, QStringList{inserted}, TestSupport::waitLimitMs);
        }
        QCOMPARE(workspace.status(), std::nullopt);
    }

    // The rows as the cashier reads them, and a blank search.
    void rowsAndBlankSearch()
    {
        ArticleSearchShop shop;
        ClassicArticleSearchDialog dialog(shop.session(), {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog, TestSupport::waitLimitMs));
        QTRY_VERIFY(dialog.field()->hasFocus());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.messageLabel()->text(), PosText::of().ui(QStringLiteral("articleSearchRequired")));
        QVERIFY(shop.backend.mobRequests(QStringLiteral("POS.ReadProduct")).isEmpty());

        dialog.field()->setText(QStringLiteral("caf"));
        QTest::mouseClick(dialog.searchButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.controller()->busy(), TestSupport::waitLimitMs);
        QVERIFY(!dialog.messageLabel()->isVisible());
        QCOMPARE(dialog.list()->count(), 2);
        QStringList texts;
        for (QLabel *label : dialog.list()->itemWidget(dialog.list()->item(0))->findChildren<QLabel *>())
            texts << label->text();
        QCOMPARE(texts, (QStringList{"Café expresso", "CAF01", "0,80"}));
        QVERIFY(dialog.field()->hasFocus());
    }
};

QTEST_MAIN(TestClassicArticleSearchDialog)
#include "tst_classic_article_search_dialog.moc"
