// The component, compatible and industrialisation lists against the fake
// back end: the reading and its guard by reference and kind, the cells, and
// every write proved by the list read again, values and flags included.
#include "../../services/catalog/catalog_fixture.h"
#include "task_runner.h"

#include "screens/catalog/catalog_links_controller.h"
#include "services/client/write_outcome.h"
#include "support/task_starter.h"
#include "widgets/dialogs.h"

#include <QTest>

using namespace CatalogFixture;

// Both macros let an enum be a data column for QTest::addColumn and QFETCH. They have to stand
// outside any namespace.
Q_DECLARE_METATYPE(CatalogLinkKind)
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

namespace {

// The prefix of a kind's actions on the wire.
QString _action(CatalogLinkKind kind)
{
    // Callers add ".Query", ".Create", ".Update" or ".Delete" to this prefix. A kind that is
    // neither of the first two falls through to the industrialisation.
    return kind == CatalogLinkKind::component    ? QStringLiteral("Catalog.Component")
           : kind == CatalogLinkKind::compatible ? QStringLiteral("Catalog.Compatible")
                                                 : QStringLiteral("Catalog.Industry");
}

// Builds a component line as the server lists it, with flags as "1" and "0". Data is made from the
// target, so a test can tell which line's Data was sent back: C1 gives "D-C1".
Row _component(const QString &target, const QString &quantity = QStringLiteral("1"))
{
    return Row{{"Referencia_Componente", target}, {"Descricao", "Copo " + target}, {"Quantidade", quantity},
               {"Factor", "1"}, {"Largura", "0"}, {"Altura", "0"}, {"Resto", "0"}, {"Preco_Venda", "0.5"},
               {"Apresenta", "1"}, {"Fixo", "0"}, {"Data", "D-" + target}};
}

Row _compatible(const QString &target)
{
    return Row{{"Referencia_Compativeis", target}, {"Descricao", "Tampa " + target}, {"Observacoes", "Serve"},
               {"Data", "D-" + target}};
}

// Here Fixo comes as "true" where a component has "1" or "0", so both spellings of a flag pass
// through the tests. The subtotal is in the list only and is not among the values an editor gives.
Row _industry(const QString &target, const QString &quantity = QStringLiteral("2"))
{
    return Row{{"Referencia_Industria", target}, {"Descricao", "Farinha " + target}, {"Quantidade", quantity},
               {"Factor", "1"}, {"Largura", "0"}, {"Altura", "0"}, {"Preco_Custo", "0.4"}, {"Resto", "0"},
               {"Fixo", "true"}, {"subtotal", "0.8"}, {"Data", "D-" + target}};
}

// Lets one test body serve the three kinds. A compatible has no quantity, so the argument is
// dropped for it.
Row _line(CatalogLinkKind kind, const QString &target, const QString &quantity = QStringLiteral("2"))
{
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // here when a kind is added. The industry case leaves the switch for the return below, which
    // also gives every path a value.
    switch (kind) {
    case CatalogLinkKind::component:
        return _component(target, quantity);
    case CatalogLinkKind::compatible:
        return _compatible(target);
    case CatalogLinkKind::industry:
        break;
    }
    return _industry(target, quantity);
}

// What the editor gives for a line: the values of the line without its
// description and subtotal, flags written "true" or "false".
Row _result(CatalogLinkKind kind, const Row &line, bool change)
{
    // The target goes in first, under the key that belongs to the kind; the loop then skips it
    // through result.contains(key).
    Row result{{CatalogLinksController::targetKey(kind), line.value(CatalogLinksController::targetKey(kind))}};
    for (const auto &[key, value] : line) {
        if (key == u"Descricao" || key == u"subtotal" || key == u"Data" || result.contains(key))
            continue;
        const bool flag = key == u"Apresenta" || key == u"Fixo";
        // The values change their spelling on the way: a listed Apresenta of "1" becomes "true"
        // and a Fixo of "0" becomes "false". The proof of a write therefore has to match "true"
        // sent with "1" read back.
        result.insert(key, flag ? (value == u"1" || value == u"true" ? "true" : "false") : value);
    }
    // Only a change carries the Data of the line it started from; a new line has none to send.
    if (change)
        result.insert(QStringLiteral("Data"), line.value(u"Data"));
    return result;
}

} // namespace

class TestCatalogLinksController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;
    std::shared_ptr<ScriptedDialogs> _dialogs;
    // What the editor lambda gives back. It is kept from one test to the next, so a test that
    // opens the editor sets or resets it first.
    std::optional<Row> _editorResult;
    // Kind and reference of each opening. It stays empty when the panel turns a request down
    // before it gets to the editor, which two of the tests rely on.
    QList<std::pair<CatalogLinkKind, QString>> _editorCalls;
    // What the editor was opened with as typed before, at each opening.
    QList<std::optional<Row>> _editorTyped;

    // Makes a panel without a reference, so nothing has been read yet. The line handed to the
    // editor is ignored; the kind, the reference and the earlier typed values are recorded for the
    // tests.
    std::unique_ptr<CatalogLinksController> _panel(CatalogLinkKind kind)
    {
        return std::make_unique<CatalogLinksController>(
            kind, articles(_service),
            [this](CatalogLinkKind shown, std::optional<Row>, QString reference,
                   std::optional<Row> typed) -> QCoro::Task<std::optional<Row>> {
                _editorCalls << std::pair{shown, reference};
                _editorTyped << typed;
                // A copy: the test reads the result again afterwards.
                co_return std::optional<Row>(_editorResult);
            });
    }

    // Needs at least one line, because the wait below ends only when the panel has rows. With an
    // empty list it would run to the time limit and log the warning.
    std::unique_ptr<CatalogLinksController> _loaded(CatalogLinkKind kind, const RowList &lines)
    {
        _backend->setReply(_action(kind) + ".Query", rowsReply(lines));
        auto panel = _panel(kind);
        // The blanks around the reference are there on purpose: the tests later expect plain
        // "CAF001" in the editor call and in the fields sent.
        panel->setReference(" CAF001 ");
        if (!QTest::qWaitFor([&panel] { return !panel->busy() && !panel->rows().isEmpty(); }, TestSupport::waitLimitMs))
            qWarning("the reading did not end");
        // Drops the first reading from the log, so a test that expects no requests, or counts
        // them, starts from zero.
        _backend->clearRequests();
        return panel;
    }

private Q_SLOTS:
    // The two editor lists are emptied here because the test object lives through all the tests.
    // Without that, the check for exactly one editor call would also count the openings of earlier
    // data rows.
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(rowsReply({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
        _dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(_dialogs);
        _editorCalls.clear();
        _editorTyped.clear();
    }
    // The panel is local to each test and has gone by now, so the service can be released, and
    // after it the back end it was connected to.
    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        _service.reset();
        delete _backend;
    }

    // A reference of blanks counts as none. refresh() then gives false, and edit() returns before
    // it opens the editor.
    void blankReferenceSendsNothing()
    {
        for (CatalogLinkKind kind : {CatalogLinkKind::component, CatalogLinkKind::compatible, CatalogLinkKind::industry}) {
            auto panel = _panel(kind);
            panel->setReference("   ");
            QVERIFY(!TestSupport::run(panel->refresh()).value.value());
            // A complete result is ready, so if the editor did open, a create could follow and
            // would show up in the log.
            _editorResult = _result(kind, _line(kind, "X1"), false);
            TestSupport::run(panel->edit(std::nullopt));
        }
        // A request that should not exist cannot be waited for, so the event loop runs for a
        // moment to let a stray one arrive.
        QTest::qWait(50);
        QVERIFY(_backend->requests().isEmpty());
        QVERIFY(_editorCalls.isEmpty());
    }

    // The expected cells fix the formats. A component's quantity has five decimals, so "2,5" gives
    // "2,50000", and an industrialisation's has three, "2,500". Widths have four and prices two.
    // Point and comma are both read as decimal marks. Text that is no number, such as "x", is
    // shown as it is; a missing number gives an empty cell, but a missing flag gives "Não".
    void cells_data()
    {
        QTest::addColumn<CatalogLinkKind>("kind");
        QTest::addColumn<Row>("line");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("component numbers and flags")
            << CatalogLinkKind::component
            << Row{{"Referencia_Componente", " C1 "}, {"Descricao", "Copo"}, {"Quantidade", "2,5"}, {"Factor", "x"},
                   {"Largura", "1.25"}, {"Preco_Venda", "3"}, {"Apresenta", " SIM "}}
            << QStringList{"C1", "Copo", "2,50000", "x", "1,2500", "", "3,00", "", "Sim", "Não"};
        QTest::newRow("compatible") << CatalogLinkKind::compatible
                                    << Row{{"Referencia_Compativeis", "T1"}, {"Descricao", "Tampa"},
                                           {"Observacoes", " Serve "}}
                                    << QStringList{"T1", "Tampa", "Serve"};
        // The flag reads as the editor reads it: "true" is set.
        QTest::newRow("industry, Fixo true")
            << CatalogLinkKind::industry
            << Row{{"Referencia_Industria", "F1"}, {"Descricao", "Farinha"}, {"Quantidade", "2,5"}, {"Fixo", "true"},
                   {"subtotal", "1234.5"}}
            << QStringList{"F1", "Farinha", "2,500", "", "", "", "", "", "Sim", QStringLiteral("1\u00A0234,50")};
    }
    void cells()
    {
        QFETCH(CatalogLinkKind, kind);
        QFETCH(Row, line);
        QFETCH(QStringList, cells);
        QCOMPARE(CatalogLinksController::cells(kind, line), cells);
        // Headings and cells are built by separate functions, so their counts have to be kept
        // equal for every kind.
        QCOMPARE(CatalogLinksController::columns(kind).size(), cells.size());
    }

    void searchIsNotTrimmed()
    {
        auto panel = _loaded(CatalogLinkKind::component, {_component("C1"), _component("AB 2")});
        // Case is ignored, and the text has to be found in one piece: "copo c" is in "Copo C1" but
        // not in "Copo AB 2".
        panel->setSearch("copo c");
        QCOMPARE(panel->filtered().size(), 1);
        panel->setSearch(" 2");
        QCOMPARE(panel->filtered().size(), 1);
        QCOMPARE(panel->filtered().first().value(u"Referencia_Componente"), "AB 2");
    }

    // One write of each kind, then the list the server holds afterwards.
    void writes_data()
    {
        QTest::addColumn<CatalogLinkKind>("kind");
        QTest::addColumn<QString>("operation"); // add, change, delete
        QTest::addColumn<bool>("writeFails");
        // The list the server gives once the write is over. For a refused write it is empty on
        // purpose: the panel still shows one row, which proves that it did not read again.
        QTest::addColumn<RowList>("after");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("rowsAfter");
        const auto component = CatalogLinkKind::component;
        const auto compatible = CatalogLinkKind::compatible;
        const auto industry = CatalogLinkKind::industry;
        // With blanks and a capital, " Yes " still has to count as the "true" that was sent. The
        // quantity is 2, as in the line under test, so the flag is the only difference.
        Row flagAsOne = _component("C1", "2");
        flagAsOne.insert("Apresenta", " Yes ");
        // The counterpart: "true" was sent and "0" is read back, so the change is not confirmed
        // although every other value agrees.
        Row flagCleared = _component("C1", "2");
        flagCleared.insert("Apresenta", "0");
        QTest::newRow("component added") << component << "add" << false
                                         << RowList{_component("C1", "2"), _component("C9", "2")} << "" << 2;
        QTest::newRow("component add not in the list") << component << "add" << false << RowList{_component("C1", "2")}
                                                       << "A gravação não foi confirmada pelo servidor." << 1;
        // Another user's line of that article, with another quantity, is not this one.
        QTest::newRow("component add, another quantity of that article")
            << component << "add" << false << RowList{_component("C1", "2"), _component("C9", "3")}
            << "A gravação não foi confirmada pelo servidor." << 2;
        QTest::newRow("component add fails") << component << "add" << true << RowList{} << "Recusado" << 1;
        // C1 is already in the panel's rows, so the create is turned down without a request. The
        // error says why, and the list stays as it was.
        QTest::newRow("component add of a linked article") << component << "addTaken" << false << RowList{}
                                                           << "Este artigo já está associado." << 1;
        // Numbers are compared by value and not as text: "2" was sent and "2.00000" comes back,
        // which is the same quantity.
        QTest::newRow("component change read back as 2.00000")
            << component << "change" << false << RowList{_component("C1", "2.00000")} << "" << 1;
        QTest::newRow("component change with the flag read as yes")
            << component << "change" << false << RowList{flagAsOne} << "" << 1;
        QTest::newRow("component change with another quantity")
            << component << "change" << false << RowList{_component("C1", "3")}
            << "A alteração não foi confirmada pelo servidor." << 1;
        QTest::newRow("component change with the flag cleared")
            << component << "change" << false << RowList{flagCleared}
            << "A alteração não foi confirmada pelo servidor." << 1;
        // An empty list is a good answer here: the deleted line was the only one, and its absence
        // is the proof.
        QTest::newRow("component delete") << component << "delete" << false << RowList{} << "" << 0;
        QTest::newRow("component delete still listed") << component << "delete" << false << RowList{_component("C1")}
                                                       << "A eliminação não foi confirmada pelo servidor." << 1;
        QTest::newRow("component delete fails") << component << "delete" << true << RowList{} << "Recusado" << 1;
        // There are no change rows for compatibles, because the panel does not let them be edited.
        QTest::newRow("compatible added") << compatible << "add" << false
                                          << RowList{_compatible("C1"), _compatible("C9")} << "" << 2;
        QTest::newRow("compatible add fails") << compatible << "add" << true << RowList{} << "Recusado" << 1;
        QTest::newRow("compatible delete") << compatible << "delete" << false << RowList{} << "" << 0;
        QTest::newRow("industry added") << industry << "add" << false << RowList{_industry("C1"), _industry("C9")}
                                        << "" << 2;
        // The industrialisation has its own wording when the line is missing from the list; a line
        // that is there with other values gives the "alteração" message instead.
        QTest::newRow("industry add not in the list") << industry << "add" << false << RowList{_industry("C1")}
                                                      << "A operação não foi confirmada pelo servidor." << 1;
        QTest::newRow("industry add of a listed article") << industry << "addTaken" << false << RowList{}
                                                          << "O artigo já existe na industrialização." << 1;
        QTest::newRow("industry change read back as 2,0") << industry << "change" << false
                                                          << RowList{_industry("C1", "2,0")} << "" << 1;
        // A thousandth is enough to count as another quantity: 2.001 does not confirm the 2 that
        // was sent.
        QTest::newRow("industry change with another quantity")
            << industry << "change" << false << RowList{_industry("C1", "2.001")}
            << "A alteração não foi confirmada pelo servidor." << 1;
        // The changed line is no longer listed at all, so the panel reports the failed proof and
        // still takes over the list it read, with no rows.
        QTest::newRow("industry change line gone") << industry << "change" << false << RowList{}
                                                   << "A operação não foi confirmada pelo servidor." << 0;
        QTest::newRow("industry change fails") << industry << "change" << true << RowList{} << "Recusado" << 1;
        QTest::newRow("industry delete still listed") << industry << "delete" << false << RowList{_industry("C1")}
                                                      << "A eliminação não foi confirmada pelo servidor." << 1;
    }
    void writes()
    {
        QFETCH(CatalogLinkKind, kind);
        QFETCH(QString, operation);
        QFETCH(bool, writeFails);
        QFETCH(RowList, after);
        QFETCH(QString, error);
        QFETCH(int, rowsAfter);
        const Row existing = _line(kind, "C1", "2");
        auto panel = _loaded(kind, {existing});
        const QString prefix = _action(kind);
        const QString action = prefix
            + (operation.startsWith(u"add") ? ".Create" : operation == u"change" ? ".Update" : ".Delete");
        _backend->setReply(action, writeFails ? rowsReply({Row{{"Erro", "1"}, {"Erro_Texto", "Recusado"}}})
                                              : rowsReply({}));
        // A new line is judged against the list read as it starts.
        if (operation == u"add")
            _backend->enqueue(prefix + ".Query", rowsReply({existing}));
        _backend->setReply(prefix + ".Query", rowsReply(after));
        if (operation.startsWith(u"add")) {
            // For addTaken the editor gives back C1, which is already listed; a real add uses C9.
            // The editor is opened once in both cases, so the check for a listed article comes
            // after it.
            _editorResult = _result(kind, _line(kind, operation == u"addTaken" ? "C1" : "C9"), false);
            TestSupport::run(panel->edit(std::nullopt));
            QCOMPARE(_editorCalls.size(), 1);
            QCOMPARE(_editorCalls.first(), (std::pair{kind, QStringLiteral("CAF001")}));
        } else if (operation == u"change") {
            // The change sends the values the line already had, so it is the list in after that
            // decides whether the write counts as confirmed.
            _editorResult = _result(kind, existing, true);
            TestSupport::run(panel->edit(existing));
        } else {
            TestSupport::run(panel->remove(existing));
        }
        const auto sent = _backend->requestsFor(action);
        QCOMPARE(sent.size(), operation == u"addTaken" ? 0 : 1);
        if (!sent.isEmpty()) {
            Row expected{{"Referencia", "CAF001"}};
            // A delete names its line by target and Data alone. A create or change sends whatever
            // the editor gave, with the reference added; for a change that includes Data.
            if (operation == u"delete") {
                expected.insert(CatalogLinksController::targetKey(kind), "C1");
                expected.insert("Data", "D-C1");
            } else {
                for (const auto &[key, value] : *_editorResult)
                    expected.insert(key, value);
            }
            const Row fields = sentFields(sent.first());
            // The keys are compared first, so a field too many or too few fails the test even when
            // all the shared values agree.
            QCOMPARE(fields.keys(), expected.keys());
            for (const QString &key : expected.keys())
                QCOMPARE(fields.value(key), expected.value(key));
            QCOMPARE(sent.first().elementText("Query"), "CAF001");
        }
        // A confirmed add reads the list twice, before and after its write, and a refused one only
        // before: 2 - 1 = 1. A confirmed change or delete reads once, a refused one not at all. An
        // add of a listed article sends nothing and reads nothing.
        const int reads = (sent.isEmpty() ? 0 : operation == u"add" ? 2 : 1) - (writeFails ? 1 : 0);
        QCOMPARE(_backend->requestsFor(prefix + ".Query").size(), qMax(reads, 0));
        QCOMPARE(panel->error(), error);
        QCOMPARE(panel->rows().size(), rowsAfter);
        QVERIFY(!panel->busy());
    }

    // A new component whose answer is lost, judged by the list read again
    // against the list read as it started: only a new line of that article
    // holding every value sent counts; until one does, the editor opens
    // with what was typed.
    void lostAddIsJudgedOnEveryValue_data()
    {
        QTest::addColumn<RowList>("after");
        QTest::addColumn<WriteOutcomes::Reread>("found");
        using R = WriteOutcomes::Reread;
        // Only the price differs, 0.6 where 0.5 was sent. Article and quantity agree, so this row
        // fails to be "unclear" if the comparison stops at those two.
        Row priced = _component("C9", "2");
        priced.insert("Preco_Venda", "0.6");
        Row showFlagAsSim = _component("C9", "2");
        showFlagAsSim.insert("Apresenta", "Sim");
        QTest::newRow("held, its flag read as Sim") << RowList{_component("C1"), showFlagAsSim} << R::shown;
        QTest::newRow("not there") << RowList{_component("C1")} << R::notShown;
        QTest::newRow("another quantity") << RowList{_component("C1"), _component("C9", "3")} << R::unclear;
        QTest::newRow("another price") << RowList{_component("C1"), priced} << R::unclear;
    }
    void lostAddIsJudgedOnEveryValue()
    {
        QFETCH(RowList, after);
        QFETCH(WriteOutcomes::Reread, found);
        const auto kind = CatalogLinkKind::component;
        auto panel = _loaded(kind, {_component("C1")});
        _backend->setReply("Catalog.Component.Create", FakeBackend::drop());
        // This reply is used once, for the list read as the create starts. C9 is not in it, so a
        // C9 in the later list must be new.
        _backend->enqueue("Catalog.Component.Query", rowsReply({_component("C1")}));
        _backend->setReply("Catalog.Component.Query", rowsReply(after));
        const Row typed = _result(kind, _component("C9", "2"), false);
        _editorResult = typed;
        TestSupport::run(panel->edit(std::nullopt));
        QCOMPARE(_backend->requestsFor("Catalog.Component.Create").size(), 1);
        QCOMPARE(panel->error(), WriteOutcomes::rereadText(found));
        const bool done = found == WriteOutcomes::Reread::shown;
        // The values kept for a new component are looked up under the key "0|". They are dropped
        // once the line is shown and kept in the other two outcomes.
        QCOMPARE(panel->typed(QStringLiteral("0|")).has_value(), !done);
        // The next "NOVO" opens with it; a compatible's never does.
        _editorResult.reset();
        // The editor now gives nothing back, so this run writes nothing and only records what the
        // panel handed to it.
        TestSupport::run(panel->edit(std::nullopt));
        QCOMPARE(_editorTyped.last().value_or(Row()), done ? Row() : typed);
        panel->setKind(CatalogLinkKind::compatible);
        // The change of kind sets off a reading of its own; the editor is opened only after it has
        // ended.
        QVERIFY(QTest::qWaitFor([&panel] { return !panel->busy(); }, TestSupport::waitLimitMs));
        TestSupport::run(panel->edit(std::nullopt));
        QVERIFY(!_editorTyped.last());
    }

    void deleteQuestions_data()
    {
        QTest::addColumn<CatalogLinkKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("component") << CatalogLinkKind::component << "Eliminar componente" << "Eliminar «Copo C1»?";
        QTest::newRow("compatible") << CatalogLinkKind::compatible << "Eliminar compatível" << "Eliminar «Tampa C1»?";
        QTest::newRow("industry") << CatalogLinkKind::industry << "Eliminar industrialização"
                                  << "Eliminar o artigo «Farinha C1» desta industrialização?";
    }
    // The question names the line by its description, not by its code. With the answer no, neither
    // a delete nor a new reading goes out.
    void deleteQuestions()
    {
        QFETCH(CatalogLinkKind, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);
        auto panel = _loaded(kind, {_line(kind, "C1")});
        _dialogs->setNextAnswer(false);
        TestSupport::run(panel->remove(panel->rows().first()));
        QCOMPARE(_dialogs->asked().first().title, title);
        QCOMPARE(_dialogs->asked().first().text, text);
        QVERIFY(_backend->requests().isEmpty());
    }

    void compatiblesCannotBeChanged()
    {
        auto panel = _loaded(CatalogLinkKind::compatible, {_compatible("C1")});
        // The result is ready, so only the panel's own refusal keeps the editor closed and the log
        // empty.
        _editorResult = _result(CatalogLinkKind::compatible, _compatible("C1"), true);
        TestSupport::run(panel->edit(panel->rows().first()));
        QVERIFY(_editorCalls.isEmpty());
        QVERIFY(_backend->requests().isEmpty());
    }

    // The same lost connection leaves a component's line on show but clears the
    // industrialisation's. In both cases refresh() gives false and the error is set.
    void failedReading_data()
    {
        QTest::addColumn<CatalogLinkKind>("kind");
        QTest::addColumn<int>("rowsKept");
        QTest::newRow("components keep their rows") << CatalogLinkKind::component << 1;
        QTest::newRow("industrialisation empties its rows") << CatalogLinkKind::industry << 0;
    }
    void failedReading()
    {
        QFETCH(CatalogLinkKind, kind);
        QFETCH(int, rowsKept);
        auto panel = _loaded(kind, {_line(kind, "C1")});
        _backend->setReply(_action(kind) + ".Query", FakeBackend::drop());
        QVERIFY(!TestSupport::run(panel->refresh()).value.value());
        QCOMPARE(panel->rows().size(), rowsKept);
        QVERIFY(!panel->error().isEmpty());
    }

    // The components' reply arrives after the panel moved to the compatibles
    // (with its search) and then the same for an older reference.
    void staleRepliesDropped()
    {
        auto panel = _loaded(CatalogLinkKind::component, {_component("C1")});
        panel->setSearch("tampa");
        // The late reply holds two lines and the current one holds a single line, so the row count
        // alone shows if the late one was taken.
        FakeBackend::Reply slow = rowsReply({_component("C1"), _component("C2")});
        slow.delayMs = 300;
        _backend->setReply("Catalog.Component.Query", slow);
        _backend->setReply("Catalog.Compatible.Query", rowsReply({_compatible("T1")}));
        const auto componentsBefore = _backend->requestsFor("Catalog.Component.Query").size();
        // The task is started but not awaited, so that the panel can change kind while the reply
        // is still on its way.
        auto components = panel->refresh();
        // The request has to reach the back end before the kind changes; otherwise there might be
        // no late reply to drop.
        QTRY_COMPARE(_backend->requestsFor("Catalog.Component.Query").size(), componentsBefore + 1);
        panel->setKind(CatalogLinkKind::compatible);
        QTRY_COMPARE_WITH_TIMEOUT(panel->rows().size(), 1, TestSupport::waitLimitMs);
        TestSupport::run(std::move(components)); // the components' slow reply has come
        QCOMPARE(panel->rows().size(), 1);
        QCOMPARE(panel->target(panel->rows().first()), "T1");
        // The search text belongs to the panel and not to the kind, so it survives the change.
        QCOMPARE(panel->search(), "tampa");
        QVERIFY(!panel->busy());

        FakeBackend::Reply old = rowsReply({_compatible("OLD1"), _compatible("OLD2")});
        old.delayMs = 300;
        _backend->setReply("Catalog.Compatible.Query", old);
        panel->setReference("OLD");
        // The first of the two requests was the reading set off by the change of kind. Waiting for
        // the second makes sure that the slow reply is already tied to "OLD" before the next line
        // replaces it.
        QTRY_COMPARE(_backend->requestsFor("Catalog.Compatible.Query").size(), 2);
        _backend->setReply("Catalog.Compatible.Query", rowsReply({_compatible("NEW1")}));
        panel->setReference("NEW");
        QTRY_COMPARE_WITH_TIMEOUT(_backend->requestsFor("Catalog.Compatible.Query").size(), 3, TestSupport::waitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(panel->rows().size(), 1, TestSupport::waitLimitMs);
        // 400 ms is longer than the 300 ms delay, so the reply for "OLD" has had time to arrive
        // before the rows are checked again.
        QTest::qWait(400);
        QCOMPARE(panel->rows().size(), 1);
        QCOMPARE(panel->target(panel->rows().first()), "NEW1");
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so its generated
// moc code has to be included after it.
QTEST_MAIN(TestCatalogLinksController)
#include "tst_catalog_links_controller.moc"
