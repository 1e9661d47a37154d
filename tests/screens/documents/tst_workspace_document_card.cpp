// The documents module's filter card in a real window: its own search box,
// the customer list's symbol, and the spinners that stand in for the
// refresh buttons while the customers and the types load.
#include "fake_backend.h"

#include "screens/documents/workspace_document_card.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/workspace/workspace_search_field.h"
#include "screens/window/workspace_screen.h"
#include "services/client/brevant_service.h"
#include "services/workspace/workspace_modules.h"
#include "texts/pos_locale_controller.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_value_list.h"
#include "widgets/page_stack.h"
#include "widgets/shipped_icon.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

const BrevantSession _session{QStringLiteral("s-1"), QStringLiteral("1"), QStringLiteral("Padaria Central"),
                              QStringLiteral("demo"), QStringLiteral("PT")};

FakeBackend::Reply _rows(const RowList &rows, int delayMs = 0)
{
    FakeBackend::Reply reply = FakeBackend::ok(FakeBackend::rows(rows));
    reply.delayMs = delayMs;
    return reply;
}

// The spinners of the card that show.
int _spinning(const QWidget *card)
{
    int shown = 0;
    for (const BusyIndicator *spinner : card->findChildren<BusyIndicator *>())
        shown += spinner->isVisible() ? 1 : 0;
    return shown;
}

} // namespace

class TestWorkspaceDocumentCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void searchLabelSymbolAndSpinners()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setDefaultReply(_rows({}));
        // Both lists answer late, so their loading shows.
        backend.setReply(QStringLiteral("Document.OpenEntity.Query"),
                         _rows({Row{{"Entidade", "C1"}, {"Nome", "Padaria Central"}}}, 800));
        backend.setReply(QStringLiteral("Lookup.DocumentType"), _rows({Row{{"Tipo", "FT"}, {"Descricao", "Fatura"}}}, 800));
        PageStack stack;
        auto *screen = new WorkspaceScreen(BrevantService::create({.api = backend.url().toString()}), _session,
                                           [] { return new QLabel(QStringLiteral("Loja 1")); });
        stack.setRoot(screen);
        stack.resize(1600, 1000);
        stack.show();
        screen->select(WorkspaceModules::documents);
        WorkspaceDocumentCard *card = nullptr;
        QTRY_VERIFY((card = screen->findChild<WorkspaceDocumentCard *>()) && card->isVisible());

        // While the customers and the types load: a spinner for each, no
        // refresh button.
        QTRY_COMPARE(_spinning(card), 2);
        QVERIFY(!card->findChild<QToolButton *>("document-reload-customers")->isVisible());
        QVERIFY(!card->findChild<QToolButton *>("document-reload-types")->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(_spinning(card), 0, TestSupport::waitLimitMs);
        QVERIFY(card->findChild<QToolButton *>("document-reload-customers")->isVisible());
        QVERIFY(card->findChild<QToolButton *>("document-reload-types")->isVisible());

        // The customer list opens with a person-search symbol.
        auto *symbol = card->findChild<QLabel *>("document-customer-symbol");
        QVERIFY(symbol && symbol->isVisible());
        QCOMPARE(symbol->pixmap().toImage(),
                 ShippedIcon::icon(QStringLiteral("person-search")).pixmap(QSize(20, 20)).toImage());

        // The supplier import button is outlined: its upload mark is the
        // teal one, not the white one of filled buttons.
        auto *import = card->findChild<QPushButton *>("document-import-supplier");
        QVERIFY(import);
        QCOMPARE(import->icon().pixmap(QSize(18, 18)).toImage(),
                 ShippedIcon::icon(QStringLiteral("upload")).pixmap(QSize(18, 18)).toImage());

        // The shared search box stands first in the card's own row, 230
        // wide, labelled "Pesquisar".
        QStringList labels;
        for (const QLabel *label : screen->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text().startsWith(u"Pesquisar")) {
                labels << label->text();
                QVERIFY(card->isAncestorOf(label));
            }
        }
        QCOMPARE(labels, QStringList{QStringLiteral("Pesquisar")});
        WorkspaceSearchField *search = card->searchField();
        QCOMPARE(search->width(), 230);
        QCOMPARE(search->geometry().topLeft(), card->contentsRect().topLeft());
        search->edit()->setText(QStringLiteral("FT 12"));
        Q_EMIT search->edit()->textEdited(search->edit()->text());
        QCOMPARE(screen->controller()->searchText(), QStringLiteral("FT 12"));
        if (qEnvironmentVariableIsSet("BREVANT_SCREENSHOTS"))
            stack.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOTS") + "/document-card.png");

        // "Limpar cliente" shows only with a customer chosen; clearing moves
        // neither the type list nor "NOVO" under the pointer.
        auto *clear = card->findChild<QToolButton *>("document-clear-customer");
        auto *types = card->findChild<QWidget *>("document-types");
        auto *add = card->findChild<QPushButton *>("document-new");
        QTRY_VERIFY(clear->isVisible());
        const QPoint typesAt = types->pos();
        const QPoint newAt = add->pos();
        QTest::mouseClick(clear, Qt::LeftButton);
        QTRY_VERIFY(!clear->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(types->pos(), typesAt);
        QCOMPARE(add->pos(), newAt);
    }
};

QTEST_MAIN(TestWorkspaceDocumentCard)
#include "tst_workspace_document_card.moc"
