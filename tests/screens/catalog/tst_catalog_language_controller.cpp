// The translations panel's data side against the fake back end: the reading
// with its options, the language names, each write proved by the list read
// again, and what was typed kept until a create counts as done.
#include "../../services/catalog/catalog_fixture.h"
#include "task_runner.h"

#include "screens/catalog/catalog_language_controller.h"
#include "services/client/write_outcome.h"
#include "widgets/dialogs.h"

#include <QTest>

using namespace CatalogFixture;

namespace {

// Builds a row as the list returns it. Data depends only on the language, so two EN rows both
// carry "D-EN" and are told apart by Entidade. Replies name the language Codigo_Lingua, while the
// editor and the writes use Codigo_Lingua_ with a trailing underscore.
Row _translation(const QString &code, const QString &entity, const QString &text = QStringLiteral("Espresso"))
{
    return Row{{"Descricao", text}, {"Codigo_Lingua", code}, {"Entidade", entity}, {"Activo", "1"},
               {"Data", "D-" + code}};
}

// DE is left out, so a DE row shows what the panel gives for a language without a name.
const RowList _options{Row{{"Codigo_Lingua", "EN"}, {"Descricao", "Inglês"}},
                       Row{{"Codigo_Lingua", "FR"}, {"Descricao", "Francês"}}};

} // namespace

Q_DECLARE_METATYPE(WriteOutcomes::Reread)

class TestCatalogLanguageController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;
    std::shared_ptr<ScriptedDialogs> _dialogs;
    // What the fake editor gives back; no value means that it gives nothing. init() does not clear
    // it, so a test sets it before it runs create().
    std::optional<Row> _editorResult;
    // What the editor was opened with as typed before, at each opening.
    QList<std::optional<Row>> _editorTyped;

    // Gives a panel that has done its first reading, with the request log emptied, so that counts
    // in a test cover only what the test does. The replies are set first because setReference()
    // sets off the reading.
    std::unique_ptr<CatalogLanguageController> _loaded(const RowList &rows)
    {
        _backend->setReply("Catalog.Language.Query", rowsReply(rows));
        _backend->setReply("Catalog.Language.Options", rowsReply(_options));
        auto panel = std::make_unique<CatalogLanguageController>(
            articles(_service), [this](RowList, std::optional<Row> typed) -> QCoro::Task<std::optional<Row>> {
                _editorTyped << typed;
                co_return std::optional<Row>(_editorResult); // a copy: a member handed on is moved from
            });
        panel->setReference("CAF001");
        // Waits for the options and not for the rows, since a test may load an empty list. A
        // timeout only logs a warning, and the test goes on with whatever was read.
        if (!QTest::qWaitFor([&panel] { return !panel->options().isEmpty() && !panel->busy(); }, TestSupport::waitLimitMs))
            qWarning("the reading did not end");
        _backend->clearRequests();
        return panel;
    }

private Q_SLOTS:
    // Runs before every data row as well, so no scripted reply is carried over. The back end
    // listens before the service is created, because the service is given its address.
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(rowsReply({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
        _dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(_dialogs);
    }
    // Runs after a failed test too. The service goes before the back end it talks to, and deleting
    // the back end by hand also takes it off its parent, so it is not deleted twice.
    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        _service.reset();
        delete _backend;
    }

    void cellsAndFilter()
    {
        // Entity "%" gives "Todas" and "12" gives "Entidade específica". DE is not among the
        // options, so its name cell says so instead of staying blank.
        auto panel = _loaded({_translation("EN", "%", "Espresso"), _translation("DE", "12", "Kaffee")});
        QCOMPARE(panel->cells(panel->rows().at(0)), (QStringList{"Espresso", "Inglês", "Todas", "Sim", "D-EN"}));
        QCOMPARE(panel->cells(panel->rows().at(1)).at(1), "Língua indisponível");
        QCOMPARE(panel->cells(panel->rows().at(1)).at(2), "Entidade específica");
        // No field of the EN row contains "ingl"; it is found through the looked-up name "Inglês",
        // with case ignored.
        panel->setSearch("ingl");
        QCOMPARE(panel->filtered().size(), 1);
    }

    void readAfterAWriteSkipsOptions()
    {
        auto panel = _loaded({});
        _editorResult = Row{{"Codigo_Lingua_", "FR"}, {"Descricao", "Café"}};
        // enqueue() answers one request ahead of the standing reply of setReply(). The list read
        // as create() starts is thus empty, and the one read after the write holds the FR row that
        // confirms it.
        _backend->enqueue("Catalog.Language.Query", rowsReply({}));
        _backend->setReply("Catalog.Language.Query", rowsReply({_translation("FR", "%", "Café")}));
        TestSupport::run(panel->create());
        QCOMPARE(_backend->requestsFor("Catalog.Language.Options").size(), 0);
        QCOMPARE(sentFields(_backend->requestsFor("Catalog.Language.Create").first()),
                 (Row{{"Referencia", "CAF001"}, {"Codigo_Lingua_", "FR"}, {"Descricao", "Café"}}));
        QCOMPARE(panel->error(), QString());
        QCOMPARE(panel->options().size(), 2);
    }

    void writes_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<RowList>("after");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("rowsAfter");
        const RowList before{_translation("EN", "%"), _translation("EN", "12")};
        QTest::newRow("add confirmed") << "add" << false << (before + RowList{_translation("FR", "%", "Café")}) << ""
                                       << 1 << 3;
        QTest::newRow("add not in the list") << "add" << false << before
                                             << "A gravação não foi confirmada pelo servidor." << 1 << 2;
        // Another user's translation in that language is not this one.
        QTest::newRow("add, another text in that language")
            << "add" << false << (before + RowList{_translation("FR", "%", "Café au lait")})
            << "A gravação não foi confirmada pelo servidor." << 1 << 3;
        // The list in after is empty, yet two rows stay: a refused write is not followed by
        // another reading, so that reply is never asked for.
        QTest::newRow("add fails") << "add" << true << RowList{} << "Recusado" << 1 << 2;
        QTest::newRow("add in a listed language") << "addEN" << false << RowList{}
                                                  << "Já existe uma tradução nesta língua." << 0 << 2;
        // The row left has the same language and Data as the deleted one, so those two alone could
        // not show that the right one has gone.
        QTest::newRow("delete one entity confirmed") << "delete" << false << RowList{_translation("EN", "%")} << ""
                                                     << 1 << 1;
        QTest::newRow("delete still listed") << "delete" << false << before
                                             << "A eliminação não foi confirmada pelo servidor." << 1 << 2;
        QTest::newRow("delete fails") << "delete" << true << RowList{} << "Recusado" << 1 << 2;
    }
    void writes()
    {
        QFETCH(QString, operation);
        QFETCH(bool, writeFails);
        QFETCH(RowList, after);
        QFETCH(QString, error);
        QFETCH(int, sent);
        QFETCH(int, rowsAfter);
        auto panel = _loaded({_translation("EN", "%"), _translation("EN", "12")});
        const QString action = operation == u"delete" ? QStringLiteral("Catalog.Language.Delete")
                                                      : QStringLiteral("Catalog.Language.Create");
        // A refusal comes as an ordinary reply whose row has Erro set to "1"; its Erro_Texto
        // becomes the panel's error.
        _backend->setReply(action, writeFails ? rowsReply({Row{{"Erro", "1"}, {"Erro_Texto", "Recusado"}}})
                                              : rowsReply({}));
        // A new translation is judged against the list read as it starts.
        if (operation == u"add")
            _backend->enqueue("Catalog.Language.Query", rowsReply(panel->rows()));
        _backend->setReply("Catalog.Language.Query", rowsReply(after));
        if (operation.startsWith(u"add")) {
            _editorResult = Row{{"Codigo_Lingua_", operation == u"addEN" ? "EN" : "FR"}, {"Descricao", "Café"}};
            TestSupport::run(panel->create());
        } else {
            // No answer is scripted and the delete still goes out, so the dialogs agree unless
            // told otherwise.
            TestSupport::run(panel->remove(panel->rows().at(1)));
            QCOMPARE(_dialogs->asked().first().text, "Eliminar a tradução em Inglês?");
            QCOMPARE(sentFields(_backend->requestsFor(action).first()),
                     (Row{{"Referencia", "CAF001"}, {"Codigo_Lingua_", "EN"}, {"Entidade", "12"}, {"Data", "D-EN"}}));
        }
        QCOMPARE(_backend->requestsFor(action).size(), sent);
        // A confirmed add reads twice, before and after the write; a refused one only before, so 2
        // - 1 = 1. A delete reads only afterwards, and a refused one not at all: 1 - 1 = 0.
        const int reads = sent == 0 ? 0 : (operation == u"add" ? 2 : 1) - (writeFails ? 1 : 0);
        QCOMPARE(_backend->requestsFor("Catalog.Language.Query").size(), reads);
        QCOMPARE(panel->error(), error);
        QCOMPARE(panel->rows().size(), rowsAfter);
        QVERIFY(!panel->busy());
    }

    // A translation whose answer is lost: only a new one in that language
    // with the text sent counts; until one does, "NOVO" opens the editor
    // with what was typed.
    void lostAddIsJudgedOnTheText_data()
    {
        QTest::addColumn<RowList>("after");
        QTest::addColumn<WriteOutcomes::Reread>("found");
        using R = WriteOutcomes::Reread;
        QTest::newRow("held") << RowList{_translation("EN", "%"), _translation("FR", "%", "Café")} << R::shown;
        QTest::newRow("not there") << RowList{_translation("EN", "%")} << R::notShown;
        QTest::newRow("another text") << RowList{_translation("EN", "%"), _translation("FR", "%", "Crème")}
                                      << R::unclear;
    }
    void lostAddIsJudgedOnTheText()
    {
        QFETCH(RowList, after);
        QFETCH(WriteOutcomes::Reread, found);
        auto panel = _loaded({_translation("EN", "%")});
        // A web page in place of rows says neither that the write was done nor that it was
        // refused, so only the list can tell.
        _backend->setReply("Catalog.Language.Create", FakeBackend::htmlPage());
        _backend->enqueue("Catalog.Language.Query", rowsReply({_translation("EN", "%")}));
        _backend->setReply("Catalog.Language.Query", rowsReply(after));
        const Row typed{{"Codigo_Lingua_", "FR"}, {"Descricao", "Café"}};
        _editorResult = typed;
        TestSupport::run(panel->create());
        QCOMPARE(panel->error(), WriteOutcomes::rereadText(found));
        const bool done = found == WriteOutcomes::Reread::shown;
        QCOMPARE(panel->typed().value_or(Row()), done ? Row() : typed);
        if (done)
            return;
        _editorResult.reset();
        TestSupport::run(panel->create());
        QCOMPARE(_editorTyped.last().value_or(Row()), typed);
    }
};

QTEST_MAIN(TestCatalogLanguageController)
#include "tst_catalog_language_controller.moc"
