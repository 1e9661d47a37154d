// One rule for every back-office write: what a failed write means (not sent,
// refused, unknown) as the real client reports it, and every screen's write
// through its controller in four modes against a back end that keeps what
// it was sent: not sent, refused, applied then no reply, applied then an
// HTML page. An unknown outcome reads the data again before the user can
// repeat, says what it found, and a repeat then offered never doubles the
// write.
#include "../../screens/catalog/catalog_fixture.h"
#include "../../screens/documents/document_editor_fixture.h"
#include "../../screens/entities/entity_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "platform/file_chooser.h"
#include "screens/kanban/kanban_card_dialog_controller.h"
#include "screens/repairs/ferv_repair_controller.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "screens/catalog/catalog_prices_controller.h"
#include "screens/entities/entity_sub_records.h"
#include "services/kanban/kanban_literal.h"
#include "services/client/write_outcome.h"
#include "texts/pos_locale_controller.h"
#include "widgets/dialogs.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::run;
using Spoil = FakeBackend::Spoil;

Q_DECLARE_METATYPE(FakeBackend::Reply)
Q_DECLARE_METATYPE(WriteOutcome)

namespace {

const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b"), QStringLiteral("1"), QStringLiteral("Loja"),
                              QStringLiteral("ana"), QStringLiteral("PT")};

// A character no request can carry: the client refuses the write before
// anything leaves.
const QString _uncarriable = QStringLiteral("\x01");

FakeBackend::Reply _rows(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

const FakeBackend::Reply _confirmed = _rows({Row{{"Confirmado", "1"}}});

// The server's side of one write: what it holds, whether it refuses, how
// many times it wrote.
struct Server {
    RowList rows;
    bool refuse = false;
    int applied = 0;
};

// Installs a write that, unless refused, applies `apply` and answers
// `answer`; refused, it answers a SOAP fault and writes nothing.
void _write(FakeBackend &backend, const QString &key, std::shared_ptr<Server> server,
            std::function<void(Server &, const FakeBackend::Request &)> apply, FakeBackend::Reply answer = _rows({}))
{
    backend.setResponder(key, [server, apply, answer](const FakeBackend::Request &request) {
        if (server->refuse)
            return FakeBackend::status(500, FakeBackend::fault("SqlException: A referência não existe."));
        ++server->applied;
        apply(*server, request);
        return answer;
    });
}

void _read(FakeBackend &backend, const QString &key, std::shared_ptr<Server> server)
{
    backend.setResponder(key, [server](const FakeBackend::Request &) { return _rows(server->rows); });
}

// One screen's write, as a user makes it: fill the inputs (with a character
// the request cannot carry, unless `carriable`), then send.
class Screen {
public:
    virtual ~Screen() = default;
    virtual QCoro::Task<> write(bool carriable) = 0;
    // What the screen says after the write.
    virtual QString shown() const = 0;
};

struct Case {
    QString writeKey;
    QString readKey; // the read that shows the write
    std::function<std::unique_ptr<Screen>(FakeBackend &, std::shared_ptr<BrevantService>, std::shared_ptr<Server>)>
        open;
};

// --- the repair editor ---------------------------------------------------

class RepairScreen : public Screen {
public:
    RepairScreen(std::shared_ptr<BrevantService> service, int tab, std::function<QCoro::Task<>(FervRepairController &, QString)> send)
        : _controller(RepairContext{std::move(service), _session, QStringLiteral("R1")},
                      Row{{"Reparacao", "R1"}, {"Entidade", "C1"}, {"Empresa", "1"}}),
          _send(std::move(send))
    {
        if (tab != FervRepairController::general && !run(_controller.selectTab(tab)).ok())
            qFatal("the tab was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        return _send(_controller, carriable ? QString() : _uncarriable);
    }
    QString shown() const override { return _controller.message().value_or(QString()); }
    FervRepairController &controller() { return _controller; }

private:
    FervRepairController _controller;
    std::function<QCoro::Task<>(FervRepairController &, QString)> _send;
};

QCoro::Task<> _repairLine(FervRepairController &repair, QString bad)
{
    repair.setValue(QStringLiteral("LabReferencia"), QStringLiteral("P1"));
    repair.setValue(QStringLiteral("LabDescricao"), QStringLiteral("Ecrã") + bad);
    co_await repair.createLine();
}

QCoro::Task<> _repairVariable(FervRepairController &repair, QString bad)
{
    repair.setValue(QStringLiteral("Variavel"), QStringLiteral("COR"));
    repair.setValue(QStringLiteral("VarValor"), QStringLiteral("azul") + bad);
    co_await repair.saveVariable();
}

QCoro::Task<> _repairAction(FervRepairController &repair, QString bad)
{
    const Row action{{"Facilidade", "F1"}, {"Sim", "false"}, {"Nao", "false"}, {"Observacoes", ""}};
    repair.actionNote(action);
    repair.setValue(QStringLiteral("ActionNotes-F1"), QStringLiteral("testado") + bad);
    co_await repair.saveActionNote(action);
}

QCoro::Task<> _repairEmail(FervRepairController &repair, QString bad)
{
    repair.setValue(QStringLiteral("Endereco"), QStringLiteral("ana@loja.pt"));
    repair.setValue(QStringLiteral("TextoEmail"), QStringLiteral("Pronta") + bad);
    co_await repair.sendEmail();
}

QCoro::Task<> _repairMove(FervRepairController &repair, QString bad)
{
    std::static_pointer_cast<ScriptedDialogs>(Dialogs::instance())->setNextAnswer(true);
    repair.setValue(QStringLiteral("EntidadeDestino"), QStringLiteral("C2") + bad);
    co_await repair.moveToCustomer();
}

QCoro::Task<> _repairTransfer(FervRepairController &repair, QString bad)
{
    std::static_pointer_cast<ScriptedDialogs>(Dialogs::instance())->setNextAnswer(true);
    repair.setValue(QStringLiteral("EmpresaDestino"), QStringLiteral("2") + bad);
    co_await repair.transferToCompany();
}

// A repair tab's list that a write adds to; the other reads answer empty.
std::unique_ptr<Screen> _repairList(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                    std::shared_ptr<Server> server, const QString &operation, const QString &query,
                                    int tab, std::function<QCoro::Task<>(FervRepairController &, QString)> send)
{
    _write(backend, "FERV/" + operation, server, [](Server &held, const FakeBackend::Request &request) {
        Row row = request.children(QStringLiteral("xml"));
        row.insert(QStringLiteral("Linha"), QString::number(held.rows.size() + 1));
        held.rows.append(row);
    });
    _read(backend, "FERV/" + query, server);
    return std::make_unique<RepairScreen>(std::move(service), tab, std::move(send));
}

// The repair's record, which Move and Transfer change.
std::unique_ptr<Screen> _repairRecord(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server, const QString &operation, const QString &key,
                                      std::function<QCoro::Task<>(FervRepairController &, QString)> send)
{
    server->rows = {Row{{"Reparacao", "R1"}, {"Entidade", "C1"}, {"Empresa", "1"}}};
    _write(backend, "FERV/" + operation, server, [key](Server &held, const FakeBackend::Request &request) {
        held.rows.first().insert(key, request.children(QStringLiteral("xml")).value(key + u'_'));
    });
    _read(backend, QStringLiteral("FERV/Read"), server);
    return std::make_unique<RepairScreen>(std::move(service), FervRepairController::general, std::move(send));
}

// --- the kanban card -----------------------------------------------------

class KanbanScreen : public Screen {
public:
    KanbanScreen(std::shared_ptr<BrevantService> service, int tab,
                 std::function<QCoro::Task<>(KanbanCardDialogController &, QString)> send)
        : _controller(KanbanService(std::move(service), _session),
                      KanbanCard{KanbanLiteral::parse("{id: 'c-7', label: 'Montra'}").toMap(), "1"}, {}),
          _send(std::move(send))
    {
        if (!run(_controller.load(tab)).ok())
            qFatal("the tab was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        return _send(_controller, carriable ? QString() : _uncarriable);
    }
    QString shown() const override { return _controller.errorText().value_or(QString()); }

private:
    KanbanCardDialogController _controller;
    std::function<QCoro::Task<>(KanbanCardDialogController &, QString)> _send;
};

QCoro::Task<> _kanbanNote(KanbanCardDialogController &card, QString bad)
{
    card.noteText = QStringLiteral("Montra pronta") + bad;
    co_await card.addNote();
}

QCoro::Task<> _kanbanLink(KanbanCardDialogController &card, QString bad)
{
    card.linkUrl = QStringLiteral("https://loja.pt/montra");
    card.linkNote = QStringLiteral("fotos") + bad;
    co_await card.addLink();
}

QCoro::Task<> _kanbanFile(KanbanCardDialogController &card, QString bad)
{
    if (!card.pickedFile()) {
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("montra.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("montra") != 6)
            qFatal("cannot write the test file");
        file.close();
        auto chooser = std::make_shared<MemoryFileChooser>();
        chooser->enqueue(path);
        FileChooser::setInstance(chooser);
        co_await card.chooseFile();
    }
    card.fileDescription = QStringLiteral("Montra") + bad;
    co_await card.addFile();
}

std::unique_ptr<Screen> _kanban(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                std::shared_ptr<Server> server, const QString &operation, const QString &query,
                                int tab, std::function<QCoro::Task<>(KanbanCardDialogController &, QString)> send)
{
    _write(
        backend, "Kanban." + operation, server,
        [](Server &held, const FakeBackend::Request &request) { held.rows.append(request.children("xml")); },
        _confirmed);
    _read(backend, "Kanban." + query, server);
    return std::make_unique<KanbanScreen>(std::move(service), tab, std::move(send));
}

// --- the document editor's lines -------------------------------------------

class DocumentScreen : public Screen {
public:
    explicit DocumentScreen(std::shared_ptr<BrevantService> service)
        : _editor(Row{{"Documento", "17"}, {"Entidade", "C1"}}, false, "pt",
                  DocumentEditorFixture::callbacks(std::move(service), false))
    {
        QSignalSpy reloaded(&_editor, &DocumentEditorController::reloaded);
        if (!reloaded.wait(TestSupport::waitLimitMs))
            qFatal("the document was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        _editor.setField(QStringLiteral("LinhaProduto"), QStringLiteral("PAO"));
        _editor.setField(QStringLiteral("LinhaDescricao"), QStringLiteral("Pão") + (carriable ? QString() : _uncarriable));
        _editor.setField(QStringLiteral("LinhaPreco"), QStringLiteral("1,5"));
        return _editor.createLine();
    }
    QString shown() const override { return _editor.errorText().value_or(QString()); }

private:
    DocumentEditorController _editor;
};

std::unique_ptr<Screen> _documentLine(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server)
{
    backend.setReply("Document.Read", DocumentEditorFixture::rowsReply({DocumentEditorFixture::header}));
    // The id the line gets is only known when the reply comes.
    backend.setResponder("Document.Line.Create", [server](const FakeBackend::Request &) {
        if (server->refuse)
            return FakeBackend::status(500, FakeBackend::fault("SqlException: A referência não existe."));
        ++server->applied;
        const QString id = QString::number(server->rows.size() + 1);
        server->rows.append(DocumentEditorFixture::line(id, "PAO"));
        return _rows({Row{{"Numero_Linha_Documento", id}}});
    });
    _read(backend, QStringLiteral("Document.Line.Query"), server);
    return std::make_unique<DocumentScreen>(std::move(service));
}

// --- the entity editor's sub-records ---------------------------------------

class EntityScreen : public Screen {
public:
    EntityScreen(std::shared_ptr<BrevantService> service, int tab)
        : _editor(Row{{"Entidade", "C1"}, {"Nome", "Padaria Central"}}, false,
                  EntityEditorFixture::callbacks(std::move(service), false)),
          _runs(std::make_shared<EntityEditorFixture::DialogRuns>()), _notices(&_editor, &EntityEditorController::notice),
          _tab(tab)
    {
        _editor.setDialogPresenter(EntityEditorFixture::presenter(_runs));
        QSignalSpy loaded(&_editor, &EntityEditorController::lookupsLoaded);
        if (!loaded.wait(TestSupport::waitLimitMs))
            qFatal("the value lists did not load");
        _editor.selectTab(tab); // reads the tab
        if (!QTest::qWaitFor([this, tab] { return _editor.tabRows(tab) && !_editor.tabLoading(); },
                             TestSupport::waitLimitMs))
            qFatal("the tab was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        const QString name = QStringLiteral("Ana") + (carriable ? QString() : _uncarriable);
        _runs->scripts.enqueue({[name](EntityTabDialogController &dialog) {
                                    dialog.setValue(QStringLiteral("Nome"), name);
                                    dialog.setValue(QStringLiteral("Variavel"), QStringLiteral("COR"));
                                    dialog.setValue(QStringLiteral("Valor"), name);
                                },
                                EntityEditorFixture::DialogScript::Action::save});
        _noticesBefore = _notices.size();
        return _editor.openTabDialog(_tab, Row());
    }
    // The dialog's error; after a write that went through, the editor's notice.
    QString shown() const override
    {
        if (_notices.size() > _noticesBefore)
            return _notices.last().first().toString();
        return _runs->errors.isEmpty() ? QString() : _runs->errors.last().value_or(QString());
    }

private:
    EntityEditorController _editor;
    std::shared_ptr<EntityEditorFixture::DialogRuns> _runs;
    QSignalSpy _notices;
    qsizetype _noticesBefore = 0;
    int _tab;
};

std::unique_ptr<Screen> _entity(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                std::shared_ptr<Server> server, int tab, const QString &kind)
{
    _write(
        backend, "Entity." + kind + ".Create", server,
        [](Server &held, const FakeBackend::Request &request) { held.rows.append(request.children("xml")); },
        _confirmed);
    _read(backend, "Entity." + kind + ".Query", server);
    return std::make_unique<EntityScreen>(std::move(service), tab);
}

// --- the article's prices -------------------------------------------------

class PricesScreen : public Screen {
public:
    explicit PricesScreen(std::shared_ptr<BrevantService> service)
        : _panel(
              [service](QString action, QString query, Row fields) {
                  return CatalogFixture::execute(service, std::move(action), std::move(query), std::move(fields));
              },
              [this](std::optional<Row>, RowList) { return _edited(); })
    {
        _panel.setReference(QStringLiteral("CAF001"));
        if (!QTest::qWaitFor([this] { return !_panel.busy(); }, TestSupport::waitLimitMs))
            qFatal("the prices were not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        _price = Row{{"Tipo", "1"},         {"Inicio", "1"},    {"Fim", "99"},
                     {"Preco_Venda", "2.5"}, {"Desconto", "0"}, {"Descricao", carriable ? "Loja" : "Loja" + _uncarriable}};
        return _panel.edit(std::nullopt);
    }
    QString shown() const override { return _panel.error(); }

private:
    QCoro::Task<std::optional<Row>> _edited() { co_return _price; }

    CatalogPricesController _panel;
    Row _price;
};

const QHash<QString, Case> &_cases()
{
    using Repair = FervRepairController;
    using Card = KanbanCardDialogController;
    static const QHash<QString, Case> cases{
        {"repair Line.Create",
         {"FERV/Line.Create", "FERV/Product.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _repairList(b, service, server, "Line.Create", "Product.Query", Repair::laboratory, _repairLine);
          }}},
        {"repair Variable.Create",
         {"FERV/Variable.Create", "FERV/Variable.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _repairList(b, service, server, "Variable.Create", "Variable.Query", Repair::variables,
                                 _repairVariable);
          }}},
        {"repair Action.Save",
         {"FERV/Action.Save", "FERV/Action.Query",
          [](FakeBackend &b, auto service, auto server) {
              server->rows = {Row{{"Facilidade", "F1"}, {"Sim", "false"}, {"Nao", "false"}, {"Observacoes", ""}}};
              _write(b, "FERV/Action.Save", server, [](Server &held, const FakeBackend::Request &request) {
                  held.rows.first().insert("Observacoes", request.children("xml").value(u"Observacoes"));
              });
              _read(b, "FERV/Action.Query", server);
              return std::make_unique<RepairScreen>(service, Repair::actions, _repairAction);
          }}},
        {"repair Email.Send",
         {"FERV/Email.Send", "FERV/Repair.History.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _repairList(b, service, server, "Email.Send", "Repair.History.Query", Repair::history,
                                 _repairEmail);
          }}},
        {"repair Move",
         {"FERV/Move", "FERV/Read",
          [](FakeBackend &b, auto service, auto server) {
              return _repairRecord(b, service, server, "Move", "Entidade", _repairMove);
          }}},
        {"repair Transfer",
         {"FERV/Transfer", "FERV/Read",
          [](FakeBackend &b, auto service, auto server) {
              return _repairRecord(b, service, server, "Transfer", "Empresa", _repairTransfer);
          }}},
        {"kanban Note.Add",
         {"Kanban.Note.Add", "Kanban.Notes",
          [](FakeBackend &b, auto service, auto server) {
              return _kanban(b, service, server, "Note.Add", "Notes", Card::notes, _kanbanNote);
          }}},
        {"kanban Link.Add",
         {"Kanban.Link.Add", "Kanban.Links",
          [](FakeBackend &b, auto service, auto server) {
              return _kanban(b, service, server, "Link.Add", "Links", Card::links, _kanbanLink);
          }}},
        {"kanban File.Add",
         {"Kanban.File.Add", "Kanban.Files",
          [](FakeBackend &b, auto service, auto server) {
              return _kanban(b, service, server, "File.Add", "Files", Card::files, _kanbanFile);
          }}},
        {"catalog Price.Create",
         {"Catalog.Price.Create", "Catalog.Price.Query",
          [](FakeBackend &b, auto service, auto server) {
              _write(b, "Catalog.Price.Create", server, [](Server &held, const FakeBackend::Request &request) {
                  held.rows.append(request.children("xml"));
              });
              _read(b, "Catalog.Price.Query", server);
              return std::make_unique<PricesScreen>(service);
          }}},
        {"document Line.Create",
         {"Document.Line.Create", "Document.Line.Query",
          [](FakeBackend &b, auto service, auto server) { return _documentLine(b, service, server); }}},
        {"entity Contact.Create",
         {"Entity.Contact.Create", "Entity.Contact.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _entity(b, service, server, EntitySubRecords::contacts, "Contact");
          }}},
        {"entity Variable.Create",
         {"Entity.Variable.Create", "Entity.Variable.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _entity(b, service, server, EntitySubRecords::variables, "Variable");
          }}},
    };
    return cases;
}

} // namespace

class TestWriteOutcome : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;

    // A write through the real client; its failure, or none.
    std::exception_ptr _failureOf(const QString &api)
    {
        auto service = BrevantService::create({.api = api});
        service->setTimeLimits({.standard = std::chrono::milliseconds(600)});
        BrevantExecuteOptions options;
        options.fields = Row{{"Nota", "x"}};
        const auto done = run(service->execute(_session, QStringLiteral("Kanban.Note.Add"), options));
        return done.error;
    }

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(_rows({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
        Dialogs::setInstance(std::make_shared<ScriptedDialogs>());
    }

    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        FileChooser::setInstance(nullptr);
        _service.reset();
        delete _backend;
        _backend = nullptr;
    }

    // What the client's failure says of a write, for each way a post ends.
    void outcomeOfFailure_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<WriteOutcome>("outcome");
        QTest::newRow("confirmed") << _confirmed << WriteOutcome::confirmed;
        QTest::newRow("fault") << FakeBackend::status(500, FakeBackend::fault("SqlException: A referência não existe."))
                               << WriteOutcome::refused;
        QTest::newRow("error row") << _rows({Row{{"Erro", "1"}, {"Erro_Texto", "Cartão fechado."}}})
                                   << WriteOutcome::refused;
        QTest::newRow("dropped") << FakeBackend::drop() << WriteOutcome::unknown;
        QTest::newRow("time limit") << FakeBackend::never() << WriteOutcome::unknown;
        QTest::newRow("html page") << FakeBackend::htmlPage() << WriteOutcome::unknown;
        auto errorPage = FakeBackend::htmlPage();
        errorPage.status = 502;
        QTest::newRow("html error page") << errorPage << WriteOutcome::unknown;
        auto cut = FakeBackend::ok(FakeBackend::rows({Row{{"Confirmado", "1"}}}));
        cut.cutAfter = 40;
        QTest::newRow("cut off") << cut << WriteOutcome::unknown;
    }

    void outcomeOfFailure()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(WriteOutcome, outcome);
        _backend->setReply("Kanban.Note.Add", reply);
        QCOMPARE(WriteOutcomes::ofFailure(_failureOf(_backend->url().toString())), outcome);
        QCOMPARE(_backend->requestsFor("Kanban.Note.Add").size(), 1);
    }

    // Refused before anything left: no address, plain http, a certificate
    // this client does not trust.
    void outcomeOfRequestsNeverSent()
    {
        QCOMPARE(WriteOutcomes::ofFailure(_failureOf(QStringLiteral("https://"))), WriteOutcome::notSent);
        QUrl http = _backend->url();
        http.setScheme(QStringLiteral("http"));
        QCOMPARE(WriteOutcomes::ofFailure(_failureOf(http.toString())), WriteOutcome::notSent);

        TestCertificates unknownAuthority;
        QVERIFY(unknownAuthority.make());
        FakeBackend untrusted;
        QVERIFY(unknownAuthority.serve(untrusted));
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("^TLS: the certificate of 127\\.0\\.0\\.1 was refused: .+")));
        const std::exception_ptr refused = _failureOf(untrusted.url().toString());
        QCOMPARE(WriteOutcomes::ofFailure(refused), WriteOutcome::notSent);
        QCOMPARE(untrusted.requests().size(), 0);
        QCOMPARE(_backend->requests().size(), 0);
    }

    void rereadCompares_data()
    {
        using Change = WriteOutcomes::Change;
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<Reread>("found");
        QTest::newRow("added") << Change::added << 1 << 2 << Reread::shown;
        QTest::newRow("not added") << Change::added << 1 << 1 << Reread::notShown;
        QTest::newRow("removed") << Change::removed << 2 << 1 << Reread::shown;
        QTest::newRow("not removed") << Change::removed << 2 << 2 << Reread::notShown;
        QTest::newRow("logged") << Change::logged << 0 << 1 << Reread::shown;
        // A log without the line proves nothing: the write may leave none.
        QTest::newRow("not logged") << Change::logged << 0 << 0 << Reread::unclear;
        QTest::newRow("cannot tell") << Change::none << 0 << 1 << Reread::unclear;
    }

    void rereadCompares()
    {
        QFETCH(WriteOutcomes::Change, change);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(WriteOutcomes::Reread, found);
        auto rows = [](int count) {
            RowList list;
            for (int i = 0; i < count; ++i)
                list.append(Row{{"Linha", QString::number(i)}});
            return list;
        };
        QCOMPARE(WriteOutcomes::compare(change, rows(before), rows(after)), found);
        const RowList one{Row{{"Nota", "a"}}};
        QCOMPARE(WriteOutcomes::compare(WriteOutcomes::Change::changed, one, {Row{{"Nota", "b"}}}),
                 WriteOutcomes::Reread::shown);
        QCOMPARE(WriteOutcomes::compare(WriteOutcomes::Change::changed, one, one), WriteOutcomes::Reread::notShown);
    }

    // Each screen's write in the four modes.
    void everyWrite_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<WriteOutcome>("outcome");
        QTest::addColumn<int>("spoil");
        const QList<std::tuple<const char *, WriteOutcome, Spoil>> modes{
            {"not sent", WriteOutcome::notSent, Spoil::none},
            {"refused", WriteOutcome::refused, Spoil::none},
            {"applied then no reply", WriteOutcome::unknown, Spoil::dropReply},
            {"applied then an HTML page", WriteOutcome::unknown, Spoil::htmlPage},
        };
        QStringList writes = _cases().keys();
        writes.sort();
        for (const QString &write : writes) {
            for (const auto &[mode, outcome, spoil] : modes)
                QTest::addRow("%s, %s", qPrintable(write), mode) << write << outcome << int(spoil);
        }
    }

    void everyWrite()
    {
        QFETCH(QString, write);
        QFETCH(WriteOutcome, outcome);
        QFETCH(int, spoil);
        const Case &one = _cases()[write];
        auto server = std::make_shared<Server>();
        std::unique_ptr<Screen> screen = one.open(*_backend, _service, server);
        const qsizetype readsBefore = _backend->requestsFor(one.readKey).size();

        server->refuse = outcome == WriteOutcome::refused;
        _backend->setSpoil(one.writeKey, Spoil(spoil));
        QVERIFY(run(screen->write(outcome != WriteOutcome::notSent)).ok());

        const QString shown = screen->shown();
        const qsizetype reads = _backend->requestsFor(one.readKey).size() - readsBefore;
        switch (outcome) {
        case WriteOutcome::notSent:
            QCOMPARE(_backend->requestsFor(one.writeKey).size(), 0);
            QVERIFY2(shown.contains(QStringLiteral("não podem ser enviados")), qPrintable(shown));
            QCOMPARE(reads, 0);
            break;
        case WriteOutcome::refused:
            QCOMPARE(_backend->requestsFor(one.writeKey).size(), 1);
            QCOMPARE(shown, QStringLiteral("A referência não existe."));
            QCOMPARE(reads, 0);
            break;
        default:
            // Applied, then the answer lost: read again, and found done.
            QCOMPARE(_backend->requestsFor(one.writeKey).size(), 1);
            QCOMPARE(server->applied, 1);
            QVERIFY2(reads >= 1, "the data was not read again");
            QCOMPARE(shown, WriteOutcomes::rereadText(WriteOutcomes::Reread::shown));
            QVERIFY(!shown.contains(QStringLiteral("ente novamente")));
            break;
        }

        // The user repeats only what the screen did not count as done.
        server->refuse = false;
        _backend->setSpoil(one.writeKey, Spoil::none);
        if (shown != WriteOutcomes::rereadText(WriteOutcomes::Reread::shown))
            QVERIFY(run(screen->write(true)).ok());
        QCOMPARE(server->applied, 1);
        screen.reset();
    }
};

QTEST_MAIN(TestWriteOutcome)
#include "tst_write_outcome.moc"
