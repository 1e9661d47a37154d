// The repair editor page on screen: what a new repair offers, the tab bar's
// width, money cells, and the controls held back while a tab loads.
#include "widget_reads.h"
#include "backend_test.h"
#include "task_runner.h"

#include "screens/repairs/repair_action_grid.h"
#include "screens/repairs/repair_customer_picker.h"
#include "screens/repairs/ferv_repair_controller.h"
#include "screens/repairs/ferv_repair_screen.h"
#include "services/client/brevant_service.h"
#include "services/repair/repair_service.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"
#include "widgets/elided_label.h"
#include "widgets/page_stack.h"
#include "widgets/record_table.h"

#include <QDialog>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

namespace {

// Where a cell's check box is drawn, for a tap on it.
QPoint _checkPoint(QAbstractItemView *view, const QModelIndex &index)
{
    // Without HasCheckIndicator the style lays the cell out as if it had no check box, and the
    // centre would miss it. The rectangle comes from visualRect, so the point is in viewport
    // coordinates and a click must be sent to view->viewport(), not to the view.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
}

// Lets the layouts take in what changed (each level asks the next in turn).
void _settle()
{
    // Handling one layout request can post another for the parent, so a single pass could leave
    // outer widgets at their old geometry. Eight is a fixed number of passes, not a test that
    // nothing is pending; measure positions only after this call.
    for (int i = 0; i < 8; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Reads the newest request of the operation, so after two saves it gives the second one's fields.
// constLast needs a list that is not empty: callers first wait until requestsFor reports the
// request.
Row _sentFields(const FakeBackend &backend, const QString &operation)
{
    return backend.requestsFor("FERV/" + operation).constLast().children("xml");
}

} // namespace

// Lets QTest carry a RowList as a data column through addColumn and QFETCH. The macro specialises
// a template of Qt, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(RowList)

class TestFervRepairScreen : public BackendTest {
    Q_OBJECT

    RepairEditorService _repair(const QString &identifier) const
    {
        // The session is the same for all tests and only the identifier varies: an empty one opens
        // the page for a repair not created yet, "41" opens an existing one.
        return {_service, {"s-1", "1", "Loja", "ana", "PT"}, identifier};
    }

private Q_SLOTS:
    void init()
    {
        // QTest calls init before each test function and again before each data row, so replies
        // and counted requests do not carry over from one case to the next. If the check fails
        // here, the test function itself is not run.
        QVERIFY(startBackend());
        // Operations a test does not set up are answered with a successful empty list, so a page
        // can finish loading without each test naming all the reads it causes.
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
    }

    void cleanup()
    {
        // Runs after the test function has returned, also when a check failed, so pages living on
        // that function's stack are destroyed before the backend stops.
        stopBackend();
    }

    void newRepairOffersOnlyTheFirstTab()
    {
        FervRepairScreen page(_repair(""), {});
        // 500 is deliberately less than the 700 expected of the tab bar below: only a bar that
        // keeps its own width inside a narrower page can pass.
        page.resize(500, 700);
        page.show();
        page.start();
        // start() is not awaited here; the macro runs the event loop until the controller has
        // finished loading, and the enabled states are meaningful only from then on.
        QTRY_VERIFY(!page.controller()->loading());
        auto *tabs = page.findChild<QTabBar *>("ferv-tabs");
        QVERIFY(tabs->isTabEnabled(0));
        for (int i = 1; i < tabs->count(); ++i)
            QVERIFY(!tabs->isTabEnabled(i));
        QVERIFY(tabs->width() >= 700); // the bar scrolls instead of shrinking
        // The refresh and service order buttons must be absent, not merely disabled: findChild
        // would still return a disabled or hidden one.
        QVERIFY(!page.findChild<QToolButton *>("ferv-repair-refresh"));
        QVERIFY(page.findChild<QPushButton *>("ferv-save")->isEnabled());
        QVERIFY(!page.findChild<QPushButton *>("ferv-service-order"));
        QVERIFY(!page.findChild<QWidget *>("customer-Entidade")->isHidden());
        QVERIFY(page.findChild<QWidget *>("customer-Entidade")->isEnabled());
        QCOMPARE(page.findChild<QWidget *>("customer-Entidade")->accessibleName(), FervText::tr("Entidade"));
    }

    // A new repair whose create lost its reply, and whose customer's list
    // could not be read again: the page says so and where to look, keeps the
    // fault as typed in its field, and "Guardar e Fechar" may go again.
    void aCreateThatMayHaveGoneSaysWhereToLook()
    {
        // The create request reaches the backend but its reply is lost, so the client cannot tell
        // whether the repair exists.
        _backend->setReply("FERV/Repair.Create", FakeBackend::drop());
        // The counter is shared because the responder is stored in the backend and outlives this
        // scope's local variables. The first query gets an empty list and later ones lose their
        // reply, which makes the reading again after the create fail.
        auto reads = std::make_shared<int>(0);
        _backend->setResponder("FERV/Query", [reads](const FakeBackend::Request &) {
            return ++*reads == 1 ? FakeBackend::ok(FakeBackend::rows({})) : FakeBackend::drop();
        });
        FervRepairScreen page(_repair(""), {});
        page.resize(1200, 800);
        page.show();
        page.start();
        QTRY_VERIFY(!page.controller()->loading());
        // The values are set through the controller; the end of the test reads the fault back from
        // its widget, so both directions between controller and field are covered.
        page.controller()->setValue("Descricao", "Ecrã partido");
        page.controller()->setValue("Entidade", "A");
        TestSupport::run(page.controller()->save());
        // One request exactly: sending the create again by itself after a lost reply could make a
        // second repair.
        QCOMPARE(_backend->requestsFor("FERV/Repair.Create").size(), 1);
        QTRY_COMPARE(TestSupport::textOf(page.findChild<QLabel *>("ferv-repair-message")),
                     RepairService::createdText(WriteOutcomes::Reread::failed));
        QVERIFY(page.findChild<QPushButton *>("ferv-save")->isEnabled());
        // The editor may be multi-line or single-line; the text is read from whichever type the
        // field turns out to be, so the test does not depend on that choice.
        const QWidget *fault = page.findChild<QWidget *>("field-Descricao");
        QVERIFY(fault);
        const auto *lines = qobject_cast<const QPlainTextEdit *>(fault);
        QCOMPARE(lines ? lines->toPlainText() : qobject_cast<const QLineEdit *>(fault)->text(), "Ecrã partido");
    }

    // A customer field with no chosen name and no label shows nothing, not
    // the customer's code.
    void customerFieldWithoutANameShowsNothing()
    {
        // The reply carries the customer's code but no name, which is the case where a fallback to
        // the code would show.
        _backend->setReply("FERV/Read",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Reparacao", "41"}, {"Entidade", "C0003"}}})));
        FervRepairScreen page(_repair("41"), Row{{"Reparacao", "41"}});
        page.resize(1200, 800);
        page.show();
        page.start();
        // Waiting for the code to arrive first matters: an empty label before the repair has been
        // read would prove nothing.
        QTRY_COMPARE(page.controller()->value("Entidade"), "C0003");
        QTRY_VERIFY(!page.controller()->loading());
        auto *own = page.findChild<ElidedLabel *>("customer-Entidade-name");
        QVERIFY(own);
        QCOMPARE(own->text(), "");
    }

    // "Ordem Serviço" is a command of the first tab, beside the reports,
    // not a button of the bottom row on every tab.
    void serviceOrderIsACommandOfTheFirstTab()
    {
        FervRepairScreen page(_repair("41"), Row{{"Reparacao", "41"}});
        page.resize(1200, 800);
        page.show();
        // A resize across the wide layout rebuilds the tab: wait for the old one to go.
        QTRY_COMPARE(page.findChildren<QPushButton *>("ferv-service-order").size(), 1);
        auto *order = page.findChild<QPushButton *>("ferv-service-order");
        QCOMPARE(order->text(), "Ordem Serviço");
        // Sharing a parent widget is how the test recognises a row of commands: save, the contract
        // report and this button have one parent, while "ferv-voltar" in the bottom row has
        // another.
        QCOMPARE(order->parentWidget(), page.findChild<QPushButton *>("ferv-save")->parentWidget());
        QCOMPARE(order->parentWidget(), page.findChild<QPushButton *>("ferv-report-contrato")->parentWidget());
        QVERIFY(order->parentWidget() != page.findChild<QPushButton *>("ferv-voltar")->parentWidget());
        QVERIFY(order->isVisible());
        // On another tab the service order button must disappear from the widget tree, which may
        // take some turns of the event loop, while the bottom row stays visible.
        TestSupport::run(page.controller()->selectTab(FervRepairController::actions));
        QTRY_VERIFY(!page.findChild<QPushButton *>("ferv-service-order"));
        QVERIFY(page.findChild<QPushButton *>("ferv-voltar")->isVisible());
    }

    // An amount written with a point is formatted in the interface
    // language, one with a comma shows as it came; the server's stamps show
    // day/month/year with their time, as every repair screen writes a date.
    void moneyAndDateCells()
    {
        // The language setting is shared by the whole test process, not owned by the page, so it
        // has to be put back before the test ends.
        PosLocaleController::useConfiguredCode(QStringLiteral("en-GB"));
        // The two amounts differ in their decimal mark on purpose: "12,50" has to come through
        // unchanged and "1234.5" has to gain a thousands separator and a second decimal,
        // "1,234.50". The stamp loses its seconds.
        _backend->setReply("FERV/Repair.Document.Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Documento", "1"},
                                                                  {"Valor_Debito", "12,50"},
                                                                  {"Valor_Total", "1234.5"},
                                                                  {"Data", "2025-03-12T02:09:36"}}})));
        FervRepairScreen page(_repair("41"), Row{{"Reparacao", "41"}});
        page.resize(1200, 800);
        page.show();
        TestSupport::run(page.controller()->selectTab(FervRepairController::billing));
        QTRY_VERIFY(page.findChild<QWidget *>("ferv-tab-billing"));
        auto *table = page.findChild<QWidget *>("ferv-tab-billing")->findChild<RecordTable *>("ferv-grid");
        QVERIFY(table);
        const auto cell = [table](int column) { return table->model()->index(0, column).data().toString(); };
        // The texts are copied before the language is reset, and compared only afterwards: a
        // failing QCOMPARE returns at once and would leave en-GB set for the tests that follow.
        const QStringList shown{cell(2), cell(5), cell(6)};
        PosLocaleController::followDevice();
        QCOMPARE(shown, QStringList({"12,50", "1,234.50", "12/03/2025 02:09"}));
    }

    // A refused document shows its message above the tab, and nothing on
    // the page moves: the next click lands where the user aims.
    void aMessageDoesNotMoveThePage()
    {
        // The refusal is a successful reply whose row carries an error mark and a text; the page
        // has to show that text as it stands.
        auto refused = FakeBackend::okRows({Row{{"Erro", "1"}, {"Erro_Texto", "Indique o tipo de documento."}}});
        refused.delayMs = 200; // the progress bar shows meanwhile
        _backend->setReply("FERV/Document.Create", refused);
        FervRepairScreen page(_repair("41"), Row{{"Reparacao", "41"}});
        page.resize(1200, 800);
        page.show();
        TestSupport::run(page.controller()->selectTab(FervRepairController::billing));
        QTRY_VERIFY(page.findChild<QWidget *>("ferv-tab-billing") && !page.controller()->loading());
        // These pointers are looked up once and used for all three measurements, so the table and
        // buttons have to survive the refused write and not be rebuilt by it.
        const QList<QWidget *> watched{page.findChild<QPushButton *>("ferv-document-create"),
                                       page.findChild<QPushButton *>("ferv-move"),
                                       page.findChild<QPushButton *>("ferv-transfer"),
                                       page.findChild<QWidget *>("ferv-tab-billing")->findChild<RecordTable *>()};
        // Gives position and size relative to the page, after the layouts have settled. A widget
        // that stays in place but shrinks is noticed as well as one that moves.
        const auto places = [&page, &watched] {
            _settle();
            QList<QRect> out;
            for (const QWidget *widget : watched)
                out.append(QRect(widget->mapTo(&page, QPoint(0, 0)), widget->size()));
            return out;
        };
        // The first measurement is taken with the message hidden. The second falls while the write
        // runs and the third after the message has appeared; both must equal this one.
        const QList<QRect> before = places();
        auto *message = page.findChild<QLabel *>("ferv-repair-message");
        QVERIFY(message->isHidden());
        QTest::mouseClick(watched.first(), Qt::LeftButton);
        // The reply's 200 ms delay leaves time to catch the busy state and measure in it; with an
        // immediate reply it could be over before it was seen.
        QTRY_VERIFY(page.controller()->busy());
        QCOMPARE(places(), before);
        QTRY_VERIFY(!page.controller()->busy() && !page.controller()->loading());
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(message->text(), "Indique o tipo de documento.");
        QCOMPARE(places(), before);
    }

    // Going from the long first tab to a short one moves nothing sideways:
    // the scroll bar's room stays taken on both.
    void tabsStayPutBetweenLongAndShortTabs()
    {
        FervRepairScreen page(_repair("41"), Row{{"Reparacao", "41"}});
        page.resize(1200, 800);
        page.show();
        page.start();
        QTRY_VERIFY(!page.controller()->loading());
        auto *scroll = page.findChild<QScrollArea *>("ferv-repair-scroll");
        auto *tabs = page.findChild<QTabBar *>("ferv-tabs");
        _settle();
        // The first tab must really be taller than the visible area. If it needed no scrolling,
        // the comparison with the short tab would pass without testing anything.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The tab bar's width is compared along with its position, because a scroll bar that came
        // and went would change the room left for the bar.
        const QRect general(tabs->mapTo(&page, QPoint(0, 0)), tabs->size());
        TestSupport::run(page.controller()->selectTab(FervRepairController::billing));
        QTRY_VERIFY(page.findChild<QWidget *>("ferv-tab-billing") && !page.controller()->loading());
        _settle();
        QCOMPARE(QRect(tabs->mapTo(&page, QPoint(0, 0)), tabs->size()), general);
    }

    // The document history's columns fill the table's width, each at least
    // as wide as its heading and lines, the spare width shared alike; an
    // empty list's text spans the columns instead of widening the first.
    void documentColumnsShareTheWidth_data()
    {
        // Two cases, since the table lays out an empty list differently: a single text across the
        // columns, against a real line with a long description that makes its column need more
        // than the others.
        QTest::addColumn<RowList>("documents");
        QTest::newRow("no documents") << RowList{};
        QTest::newRow("one document") << RowList{Row{{"Documento", "FT 2025/118"},
                                                     {"Descricao", "Substituição de ecrã e bateria"},
                                                     {"Valor_Total", "1234.5"},
                                                     {"Data", "2025-03-12T02:09:36"}}};
    }
    void documentColumnsShareTheWidth()
    {
        QFETCH(RowList, documents);
        _backend->setReply("FERV/Repair.Document.Query", FakeBackend::okRows(documents));
        FervRepairScreen page(_repair("41"), Row{{"Reparacao", "41"}});
        page.resize(1200, 800);
        page.show();
        TestSupport::run(page.controller()->selectTab(FervRepairController::billing));
        QTRY_VERIFY(page.findChild<QWidget *>("ferv-tab-billing") && !page.controller()->loading());
        _settle();
        auto *table = page.findChild<QWidget *>("ferv-tab-billing")->findChild<RecordTable *>();
        QHeaderView *header = table->horizontalHeader();
        // Text columns are 0 to 6 and the button column is 7, so the loop below runs up to and
        // including this number.
        const int texts = 7;
        QCOMPARE(table->buttonColumn(), texts);
        // In the empty table, the cell at row 0, column 0 holds the notice and covers all seven
        // text columns; with a document it covers just its own.
        QCOMPARE(table->columnSpan(0, 0), documents.isEmpty() ? texts : 1);
        int total = 0;
        QList<int> spare;
        for (int column = 0; column <= texts; ++column) {
            int needed = header->sectionSizeHint(column);
            // With no documents the text columns are held only to their headings: the notice sits
            // in column 0 and its full length would wrongly count as that column's need. The
            // button column is measured in both cases. The cast is needed because
            // sizeHintForColumn is public in QAbstractItemView but protected in QTableView.
            if (!documents.isEmpty() || column == texts)
                needed = qMax(needed, static_cast<QAbstractItemView *>(table)->sizeHintForColumn(column));
            QVERIFY2(header->sectionSize(column) >= needed, qPrintable(QString::number(column)));
            // What a column has beyond its need is kept for the comparison at the end; the button
            // column takes no share and is left out.
            if (column < texts)
                spare.append(header->sectionSize(column) - needed);
            total += header->sectionSize(column);
        }
        // An exact match means neither an unused strip at the right nor columns running past the
        // viewport.
        QCOMPARE(total, table->viewport()->width());
        // Whole pixels cannot always be split evenly, so a difference of one is allowed. For
        // example, 100 spare pixels over seven columns give 14 each with 2 left over: two columns
        // get 15, five get 14.
        QVERIFY(*std::max_element(spare.begin(), spare.end()) - *std::min_element(spare.begin(), spare.end()) <= 1);
    }

    // The laboratory's service lines start and end: in English "Start" and
    // "End" (not the home page), beside the line's "Date".
    void laboratoryHeadingsInTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("headings");
        // The empty string at the end is the heading of the last column; it belongs in the list
        // because the test collects the headings of all columns, including blank ones.
        QTest::newRow("Portuguese") << "pt-PT"
                                    << QStringList{"#", "Referência", "Descrição", "Início", "Fim", "Valor", "Data", ""};
        QTest::newRow("English") << "en"
                                 << QStringList{"#", "Reference", "Description", "Start", "End", "Value", "Date", ""};
    }

    void laboratoryHeadingsInTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, headings);
        // The translations have to be loaded before the page is built under the chosen language,
        // and a failed load ends the test here rather than as a puzzling mismatch of headings.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        PosLocaleController::useConfiguredCode(language);
        FervRepairScreen page(_repair("41"), Row{{"Reparacao", "41"}});
        page.resize(1200, 800);
        page.show();
        TestSupport::run(page.controller()->selectTab(FervRepairController::laboratory));
        QTRY_VERIFY(page.findChild<QWidget *>("ferv-tab-laboratory"));
        const QList<RecordTable *> tables =
            page.findChild<QWidget *>("ferv-tab-laboratory")->findChildren<RecordTable *>("ferv-grid");
        QStringList shown;
        // The laboratory tab holds two tables and the service lines are the second. With another
        // number of tables the list stays empty, so the test fails at the final comparison, after
        // the resets, instead of reading past the end.
        if (tables.size() == 2) {
            const QAbstractItemModel *services = tables.at(1)->model();
            for (int column = 0; column < services->columnCount(); ++column)
                shown.append(services->headerData(column, Qt::Horizontal).toString());
        }
        // Language and translations are shared by the process, so both are undone before the
        // comparison, which may leave the function early.
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(shown, headings);
    }

    // "Pesquisar" in the laboratory that finds no article says so, and its
    // dialog closes from its own button without a choice; the description
    // beside it has room for an article's name.
    void articleSearchWithoutResults()
    {
        _backend->setReply("FERV/Repair.Catalog.Query", FakeBackend::okRows({}));
        FervRepairScreen page(_repair("41"), Row{{"Reparacao", "41"}});
        page.resize(1300, 800);
        page.show();
        TestSupport::run(page.controller()->selectTab(FervRepairController::laboratory));
        QTRY_VERIFY(page.findChild<QWidget *>("ferv-tab-laboratory") && !page.controller()->loading());
        _settle();
        QWidget *lab = page.findChild<QWidget *>("ferv-tab-laboratory");
        auto *description = lab->findChild<QLineEdit *>("field-LabDescricao");
        auto *reference = lab->findChild<QLineEdit *>("field-LabReferencia");
        QVERIFY(description && reference);
        // Waits, since the widths settle only after the tab's layout has run. The second check
        // also ties the description to its neighbour: it must be more than twice as wide as the
        // reference.
        QTRY_VERIFY(description->width() >= FervRepairScreen::descriptionWidth);
        QVERIFY(description->width() > 2 * reference->width());

        QPushButton *search = nullptr;
        // The search button is found by its caption inside the laboratory tab only, so a button
        // with the same text elsewhere on the page is not picked up.
        for (QPushButton *button : lab->findChildren<QPushButton *>()) {
            if (button->text() == u"Pesquisar")
                search = button;
        }
        QVERIFY(search);
        search->click();
        // A guarded pointer, because the dialog may be deleted when it closes; the wait after the
        // click accepts either a deleted dialog or a hidden one.
        QPointer<QDialog> picker;
        QTRY_VERIFY((picker = page.findChild<QDialog *>("ferv-article-picker")) && picker->isVisible());
        auto *none = picker->findChild<QLabel *>("ferv-article-none");
        QVERIFY(none && none->isVisible());
        QCOMPARE(none->text(), QStringLiteral("Nenhum artigo encontrado."));
        QVERIFY(!picker->findChild<QListWidget *>()->isVisible());
        auto *close = picker->findChild<QPushButton *>("ferv-article-close");
        QVERIFY(close && close->isVisible());
        QCOMPARE(close->text(), QStringLiteral("Fechar"));
        close->click();
        QTRY_VERIFY(!picker || !picker->isVisible());
        // Closing without a choice must leave the form untouched, and finding nothing is told in
        // the dialog alone, not as a message on the page.
        QCOMPARE(page.controller()->value("LabDescricao"), QString());
        QVERIFY(!page.controller()->message());
    }

    // The checklist: a tick on "Sim" is saved at once and clears "Não";
    // while its write runs no tick or note can be used; a note typed on its
    // line and confirmed with Enter is saved for that line.
    void actionTicksAndNotesAreSaved()
    {
        // F1 starts with "Não" ticked, so ticking "Sim" has something to clear; F2 is required and
        // already has a note, for the icon and the editing checks.
        _backend->setReply("FERV/Action.Query",
                           FakeBackend::ok(FakeBackend::rows(
                               {Row{{"Facilidade", "F1"}, {"Descricao", "Ecrã"}, {"Nao", "1"}},
                                Row{{"Facilidade", "F2"}, {"Descricao", "Bateria"}, {"Obrigatorio", "1"},
                                    {"Observacoes", "velha"}}})));
        auto slow = FakeBackend::ok(FakeBackend::rows({}));
        // The delay keeps the save running long enough to look at the checklist while it is held.
        slow.delayMs = 300;
        _backend->setReply("FERV/Action.Save", slow);
        FervRepairScreen page(_repair("41"), Row{{"Reparacao", "41"}});
        page.resize(1200, 800);
        page.show();
        // The clicks below are aimed at cell positions, so the window must be on screen and laid
        // out first.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        TestSupport::run(page.controller()->selectTab(FervRepairController::actions));
        RepairActionGrid *grid = nullptr;
        QTRY_VERIFY((grid = page.findChild<RepairActionGrid *>("ferv-actions")) && grid->rows().size() == 2);
        const auto cell = [grid](int row, int column, int role = Qt::DisplayRole) {
            return grid->model()->index(row, column).data(role);
        };
        // A required line is marked by an icon with no text; a line that is not required has no
        // decoration at all.
        QVERIFY(cell(0, RepairActionGrid::required, Qt::DecorationRole).isNull());
        QVERIFY(!cell(1, RepairActionGrid::required, Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(cell(1, RepairActionGrid::required).toString(), "");
        QCOMPARE(cell(1, RepairActionGrid::name).toString(), "Bateria");
        QCOMPARE(cell(0, RepairActionGrid::no, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(cell(1, RepairActionGrid::note).toString(), "velha");

        const QModelIndex yes = grid->model()->index(0, RepairActionGrid::yes);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, _checkPoint(grid, yes));
        QTRY_COMPARE(_backend->requestsFor("FERV/Action.Save").size(), 1);
        // The tick shows while the save is still waiting for its reply, so the grid does not hold
        // it back until the server answers.
        QCOMPARE(cell(0, RepairActionGrid::yes, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(page.controller()->busy());
        QVERIFY(!(yes.flags() & Qt::ItemIsEnabled));
        // The hold covers the whole checklist: this note belongs to the other line, not the one
        // being saved.
        QVERIFY(!(grid->model()->index(1, RepairActionGrid::note).flags() & Qt::ItemIsEditable));
        const Row ticked = _sentFields(*_backend, "Action.Save");
        QCOMPARE(ticked.value(u"Facilidade"), "F1");
        QCOMPARE(ticked.value(u"Sim"), "true");
        // "Nao" was "1" when read, so sending "false" shows that ticking one answer cleared the
        // other in what is saved as well.
        QCOMPARE(ticked.value(u"Nao"), "false");
        QTRY_VERIFY(!page.controller()->busy());
        QVERIFY(yes.flags() & Qt::ItemIsEnabled);

        const QModelIndex note = grid->model()->index(1, RepairActionGrid::note);
        // A single click on the note cell has to open its editor, filled with the present note.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(note).center());
        QLineEdit *editor = nullptr;
        QTRY_VERIFY((editor = grid->findChild<QLineEdit *>()) && editor->isVisible());
        QCOMPARE(editor->text(), "velha");
        QTest::keyClicks(editor, " e nova");
        // Typing reaches the controller at each key, under a name made of "ActionNotes-" and the
        // line's "Facilidade". The request goes out only with Enter: the count of saves rises from
        // one to two after it.
        QCOMPARE(page.controller()->value("ActionNotes-F2"), "velha e nova");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(_backend->requestsFor("FERV/Action.Save").size(), 2);
        const Row noted = _sentFields(*_backend, "Action.Save");
        QCOMPARE(noted.value(u"Facilidade"), "F2");
        QCOMPARE(noted.value(u"Observacoes"), "velha e nova");
        // The second save carries F2's own answers; the "Sim" ticked on F1 must not leak into it.
        QCOMPARE(noted.value(u"Sim"), "false");
        QTRY_VERIFY(!page.controller()->busy());
        QCOMPARE(cell(1, RepairActionGrid::note).toString(), "velha e nova");
    }

    // A record table's lines: a tap chooses its variable, its button
    // deletes its own row and is held while the write runs; the rows read
    // again land in the same table.
    void recordTableLinesReachTheirRows()
    {
        // The first read gives three variables and later ones give two without V3, as a server
        // would after the deletion tested below. The counter is shared because the responder
        // outlives this function's locals.
        auto reads = std::make_shared<int>(0);
        _backend->setResponder("FERV/Variable.Query", [reads](const FakeBackend::Request &) {
            RowList rows{Row{{"Variavel", "V1"}, {"Valor", "a"}, {"Data", "d1"}},
                         Row{{"Variavel", "V2"}, {"Valor", "b"}, {"Data", "d2"}},
                         Row{{"Variavel", "V3"}, {"Valor", "c"}, {"Data", "d3"}}};
            if (++*reads > 1)
                rows.removeLast();
            return FakeBackend::ok(FakeBackend::rows(rows));
        });
        auto slow = FakeBackend::ok(FakeBackend::rows({}));
        slow.delayMs = 300;
        _backend->setReply("FERV/Variable.Delete", slow);
        FervRepairScreen page(_repair("41"), Row{{"Reparacao", "41"}});
        page.resize(1200, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        TestSupport::run(page.controller()->selectTab(FervRepairController::variables));
        // The guarded pointer becomes null if the table is deleted, which lets the end of the test
        // tell a refilled table from a replaced one.
        QPointer<RecordTable> table;
        QTRY_VERIFY((table = page.findChild<RecordTable *>("ferv-grid")) && table->rows().size() == 3);
        QCOMPARE(table->model()->index(1, 1).data().toString(), "b");

        // Row 1 is V2. Choosing it first matters for the deletion: the button pressed later is on
        // row 2, so sending V3 proves that a button acts on its own row and not on the chosen one.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 0)).center());
        QVERIFY(page.controller()->chosenVariable());
        QCOMPARE(page.controller()->chosenVariable()->value(u"Variavel"), "V2");
        QTRY_COMPARE(TestSupport::textOf(page.findChild<QPushButton *>("ferv-variable-save")), QStringLiteral("Alterar"));

        QVERIFY(table->buttons(2).at(0).enabled);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->buttonRect(2, "ferv-delete").center());
        QTRY_COMPARE(_backend->requestsFor("FERV/Variable.Delete").size(), 1);
        QCOMPARE(_sentFields(*_backend, "Variable.Delete").value(u"Variavel"), "V3");
        QVERIFY(page.controller()->busy());
        // The button checked is on row 0, not the one pressed: a running write holds the other
        // lines' buttons too.
        QVERIFY(!table->buttons(0).at(0).enabled);
        QTRY_VERIFY(!page.controller()->busy());
        // The rows are read again after the delete, so the count drops from three to two once the
        // second reply has landed.
        QTRY_COMPARE(table->rows().size(), 2);
        QVERIFY(table); // the same table, its rows reset
        QCOMPARE(page.findChildren<RecordTable *>("ferv-grid").size(), 1);
        QVERIFY(table->buttons(0).at(0).enabled);
    }

    void messageStopsAt6000Characters()
    {
        FervRepairScreen page(_repair("41"), Row{{"Reparacao", "41"}});
        page.show();
        TestSupport::run(page.controller()->selectTab(FervRepairController::history));
        QTRY_VERIFY(page.findChild<QPlainTextEdit *>("field-TextoEmail"));
        auto *message = page.findChild<QPlainTextEdit *>("field-TextoEmail");
        QCOMPARE(message->accessibleName(), FervText::tr("Mensagem"));
        // Exactly 6000 characters must pass whole; the limit itself is still allowed.
        message->setPlainText(QString(6000, u'a'));
        QCOMPARE(page.controller()->value("TextoEmail").size(), 6000);
        // One character more is cut to 6000, in the editor and in the controller alike. Using
        // another letter shows that the new text was taken and shortened: had it been refused, the
        // old run of "a" would remain.
        message->setPlainText(QString(6001, u'b'));
        QCOMPARE(message->toPlainText().size(), 6000);
        QCOMPARE(page.controller()->value("TextoEmail"), QString(6000, u'b'));
    }

    void customerPicker_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("message");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("results");
        // "%ab_" has four characters but only two that count, so the picker shows its message,
        // sends nothing and leaves the one item already listed.
        QTest::newRow("wildcards do not count") << "%ab_" << true << 0 << 1; // the earlier results stay
        QTest::newRow("letters and a blank") << "ab c" << false << 1 << 2;
        // Here the picker shows no message of its own and no request leaves, yet the list is
        // emptied: the search was begun and then stopped before sending.
        QTest::newRow("the client's own check") << "a-b" << false << 0 << 0;
    }
    void customerPicker()
    {
        QFETCH(QString, typed);
        QFETCH(bool, message);
        QFETCH(int, sent);
        QFETCH(int, results);
        _backend->setReply("Entity.Query", FakeBackend::ok(FakeBackend::rows(
                                               {Row{{"Codigo", "C1"}, {"Nome", "Ana"}}, Row{{"Codigo", "C2"}, {"Nome", "Rui"}}})));
        RepairCustomerPicker picker(_repair("").repairs());
        // Headed by its title; "Cancelar" a text button.
        QCOMPARE(picker.findChild<QLabel *>("picker-title")->text(), FervText::tr("Entidade"));
        QCOMPARE(picker.findChild<QPushButton *>("picker-cancel")->property("bvButton").toString(), QStringLiteral("text"));
        auto *text = picker.findChild<QLineEdit *>("picker-text");
        auto *list = picker.findChild<QListWidget *>("picker-results");
        // Stands for the results of an earlier search. The final count tells the cases apart: 1 if
        // it was kept, 2 if the reply's rows replaced it, 0 if it was only cleared.
        list->addItem("earlier");
        text->setText(typed);
        TestSupport::run(picker.search());
        QCOMPARE(!picker.findChild<QLabel *>("picker-message")->isHidden(), message);
        QCOMPARE(_backend->requestsFor("Entity.Query").size(), sent);
        QCOMPARE(list->count(), results);
    }

    void tabLoadHoldsTheButtonsAndCloseDropsTheReply()
    {
        auto slow = FakeBackend::ok(FakeBackend::rows({Row{{"Facilidade", "F1"}}}));
        // The reply has to be still on its way when the page is closed, so it is delayed well
        // beyond the checks in between.
        slow.delayMs = 400;
        _backend->setReply("FERV/Action.Query", slow);
        PageStack stack;
        stack.setRoot(new QWidget);
        stack.show();
        auto *page = new FervRepairScreen(_repair("41"), Row{{"Reparacao", "41"}});
        // Closing may delete the page, so the last check goes through this guarded pointer and not
        // through the plain one.
        QPointer<FervRepairScreen> shown = page;
        auto closed = stack.push(page);
        QPointer<FervRepairController> controller = page->controller();
        // The load is started but not awaited: the next three checks need the state while the
        // request is out. It is kept so that it can be run to its end after the page has closed.
        auto load = controller->selectTab(FervRepairController::actions);
        QVERIFY(!page->findChild<QPushButton *>("ferv-voltar")->isEnabled());
        QVERIFY(!page->findChild<QTabBar *>("ferv-tabs")->isTabEnabled(0));
        QVERIFY(!page->findChild<QToolButton *>("ferv-repair-refresh")->isEnabled());
        stack.pop(page);
        // The close is awaited first and the load second, so the late reply arrives with the page
        // already popped. The load must still finish; otherwise this test would not get past it.
        TestSupport::run(std::move(closed));
        TestSupport::run(std::move(load));
        // Gives anything still queued after the reply a chance to run, so that a page wrongly
        // brought back or touched after closing would show up here.
        QTest::qWait(50);
        QVERIFY(!shown || !shown->isVisible());
    }
};

// Makes the main function with a QApplication, which widgets need. The .moc file must be included
// after the class because its Q_OBJECT stands in a source file and not in a header.
QTEST_MAIN(TestFervRepairScreen)
#include "tst_ferv_repair_screen.moc"
