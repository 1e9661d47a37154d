// The supplier search page as the user reads it: its field is labelled and
// hinted, and a tapped supplier closes the page with it.
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/pos/stock/pos_supplier_search_controller.h"
#include "screens/pos/stock/pos_supplier_search_screen.h"
#include "texts/pos_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

// Checks the page through its widgets: the label and hint come from the program's texts, and a
// click on a result row must emit the supplier it stands for. The search is run through the page's
// controller, not by typing, and has to finish before a row can be looked up.
class TestPosSupplierSearchScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fieldIsLabelledAndATapPicks()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setMobReply("ReadSupplier",
                            FakeBackend::ok(FakeBackend::mobRows({Row{{"Entidade", "2"}, {"Nome", "Lacticínios Serra"}}})));
        PosSupplierSearchScreen screen(GlobalData({.empresa = "1", .sessao = "5b0c7e2a", .nivel = "1",
                                                   .apiUrl = backend.url().toString()}));
        const PosText text = PosText::current();
        auto *label = screen.findChild<QLabel *>(QStringLiteral("supplierSearchLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), text.ui(QStringLiteral("search")));
        QCOMPARE(screen.searchField()->placeholderText(), text.ui(QStringLiteral("searchEntityHint")));

        run(screen.controller()->search(QStringLiteral("serra")));
        // The spy has to be connected before the click, as it records only signals emitted after
        // it was made.
        QSignalSpy chosen(&screen, &PosSupplierSearchScreen::supplierChosen);
        auto *row = screen.findChild<QPushButton *>(QStringLiteral("supplierRow"));
        QVERIFY(row);
        row->click();
        QCOMPARE(chosen.size(), 1);
        // The signal's first argument carries the whole search result; code 2 shows that it is the
        // supplier of the clicked row.
        QCOMPARE(chosen.first().first().value<PosEntitySearchResult>().entityCode, QStringLiteral("2"));
    }
};

QTEST_MAIN(TestPosSupplierSearchScreen)
#include "tst_pos_supplier_search_screen.moc"
