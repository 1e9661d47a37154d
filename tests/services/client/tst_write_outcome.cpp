// One rule for every back-office write: what a failed write means (not sent,
// refused, unknown) as the real client reports it, and every screen's write
// through its controller in four modes against a back end that keeps what
// it was sent: not sent, refused, applied then no reply, applied then an
// HTML page. An unknown outcome reads the data again before the user can
// repeat, says what it found, and a repeat then offered never doubles the
// write.
#include "../catalog/catalog_fixture.h"
#include "../../screens/documents/document_editor_fixture.h"
#include "../../screens/entities/entity_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "platform/file_chooser.h"
#include "screens/agenda/agenda_controller.h"
#include "screens/agenda/agenda_editor_controller.h"
#include "screens/catalog/catalog_form_controller.h"
#include "screens/catalog/catalog_prices_controller.h"
#include "screens/catalog/category_form_controller.h"
#include "screens/documents/document_complement.h"
#include "screens/documents/document_delete_dialog.h"
#include "screens/entities/entity_sub_records.h"
#include "platform/https_only.h"
#include "screens/finance/current_account_cancel_controller.h"
#include "screens/finance/debt_receipt_controller.h"
#include "screens/finance/fiscal_view_controller.h"
#include "screens/finance/receipt_controller.h"
#include "screens/kanban/kanban_card_dialog_controller.h"
#include "screens/kanban/kanban_permissions_controller.h"
#include "screens/repairs/ferv_repair_controller.h"
#include "screens/workspace/tablet_admin_controller.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/documents/document_delete.h"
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
Q_DECLARE_METATYPE(RowList)
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

namespace {

const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b"), QStringLiteral("1"), QStringLiteral("Loja"),
                              QStringLiteral("ana"), QStringLiteral("PT")};

// A character no request can carry: the client refuses the write before
// anything leaves.
const QString _uncarriable = QStringLiteral("\x01");

const FakeBackend::Reply _confirmed = FakeBackend::okRows({Row{{"Confirmado", "1"}}});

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
            std::function<void(Server &, const FakeBackend::Request &)> apply, FakeBackend::Reply answer = FakeBackend::okRows({}))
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
    backend.setResponder(key, [server](const FakeBackend::Request &) { return FakeBackend::okRows(server->rows); });
}

// One screen's write, as a user makes it: fill the inputs (with a character
// the request cannot carry, unless `carriable`), then send.
class Screen {
public:
    virtual ~Screen() = default;
    virtual QCoro::Task<> write(bool carriable) = 0;
    // What the screen says after the write.
    virtual QString shown() const = 0;
    // What it says when the write could not be sent.
    virtual QString notSentWords() const { return QStringLiteral("não podem ser enviados"); }
    // Whether an unknown outcome reads the data again, and what it then says.
    virtual bool rereads() const { return true; }
    virtual QString unknownWords() const { return WriteOutcomes::rereadText(WriteOutcomes::Reread::shown); }
    // What the server holds of the write; 1 once written, whatever was repeated.
    virtual int held(const Server &server) const { return server.applied; }
};

struct Case {
    QString writeKey;
    QString readKey; // the read that shows the write
    std::function<std::unique_ptr<Screen>(FakeBackend &, std::shared_ptr<BrevantService>, std::shared_ptr<Server>)>
        open;
    // A write no read can find (a document made elsewhere): what the screen
    // says when its outcome is unknown, in place of the re-read's words.
    QString unfound = {};
    // The screen reads again after any failed write, refused or not sent
    // (the receipt's payments).
    bool readsAfterEveryFailure = false;
};

// --- the repair editor ---------------------------------------------------

class RepairScreen : public Screen {
public:
    RepairScreen(std::shared_ptr<BrevantService> service, int tab, std::function<QCoro::Task<>(FervRepairController &, QString)> send)
        : _controller(RepairEditorService{std::move(service), _session, QStringLiteral("R1")},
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
    repair.setValue(QStringLiteral("EntidadeDestino"), QStringLiteral("C2") + bad);
    co_await repair.moveToCustomer();
}

QCoro::Task<> _repairTransfer(FervRepairController &repair, QString bad)
{
    repair.setValue(QStringLiteral("EmpresaDestino"), QStringLiteral("2") + bad);
    co_await repair.transferToCompany();
}

// A repair tab's list that a write adds to; the other reads answer empty.
std::unique_ptr<Screen> _repairList(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                    std::shared_ptr<Server> server, const QString &operation, const QString &query,
                                    int tab, std::function<QCoro::Task<>(FervRepairController &, QString)> send)
{
    _write(backend, "FERV/" + operation, server, [operation](Server &held, const FakeBackend::Request &request) {
        Row row = request.children(QStringLiteral("xml"));
        row.insert(QStringLiteral("Linha"), QString::number(held.rows.size() + 1));
        // A message sent leaves a line in the history naming its address.
        if (operation == u"Email.Send")
            row = Row{{"Data", QString::number(held.rows.size() + 1)},
                      {"Estado", "1"},
                      {"Evento", "Mensagem enviada para " + row.value(u"Endereco")}};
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
    // Each list names its rows as the server does: a key of its own, a
    // file's description as its name.
    _write(
        backend, "Kanban." + operation, server,
        [operation](Server &held, const FakeBackend::Request &request) {
            Row row = request.children("xml");
            const QString id = QString::number(held.rows.size() + 1);
            if (operation == u"Note.Add")
                row.insert("IDMessage", id);
            else if (operation == u"Link.Add")
                row.insert("Link", id);
            else if (operation == u"File.Add")
                row = Row{{"Ficheiro", id}, {"Nome_Ficheiro", row.value(u"Nome_Ficheiro")}, {"Nome", row.value(u"Descricao")}};
            held.rows.append(row);
        },
        _confirmed);
    _read(backend, "Kanban." + query, server);
    return std::make_unique<KanbanScreen>(std::move(service), tab, std::move(send));
}

// --- the document editor's lines -------------------------------------------

class DocumentScreen : public Screen {
public:
    explicit DocumentScreen(std::shared_ptr<BrevantService> service)
        : _editor(Row{{"Documento", "17"}, {"Entidade", "C1"}}, false, "pt",
                  DocumentEditorFixture::documents(std::move(service)), {})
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
        return _editor.lineEditor().createLine();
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
    backend.setResponder("Document.Line.Create", [server](const FakeBackend::Request &request) {
        if (server->refuse)
            return FakeBackend::status(500, FakeBackend::fault("SqlException: A referência não existe."));
        ++server->applied;
        const QString id = QString::number(server->rows.size() + 1);
        Row line = request.children("xml");
        line.insert("Numero_Linha_Documento", id);
        server->rows.append(line);
        return FakeBackend::okRows({Row{{"Numero_Linha_Documento", id}}});
    });
    _read(backend, QStringLiteral("Document.Line.Query"), server);
    return std::make_unique<DocumentScreen>(std::move(service));
}

// --- the document editor's payments -----------------------------------------

class DocumentPaymentScreen : public Screen {
public:
    explicit DocumentPaymentScreen(std::shared_ptr<BrevantService> service)
        : _editor(Row{{"Documento", "17"}, {"Entidade", "C1"}}, false, "pt",
                  DocumentEditorFixture::documents(std::move(service)), {})
    {
        if (!QTest::qWaitFor([this] { return _editor.loaded() && _editor.sections().rows(DocumentSection::payments); },
                             TestSupport::waitLimitMs))
            qFatal("the document was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        _editor.setField(QStringLiteral("Pagamento_Valor"), QStringLiteral("10,00"));
        _editor.setField(QStringLiteral("Pagamento_Forma"), QStringLiteral("NU"));
        _editor.setField(QStringLiteral("Pagamento_Numero_Deposito"),
                         QStringLiteral("T1") + (carriable ? QString() : _uncarriable));
        return _editor.actions().savePayment();
    }
    QString shown() const override { return _editor.errorText().value_or(QString()); }

private:
    DocumentEditorController _editor;
};

std::unique_ptr<Screen> _documentPayment(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                         std::shared_ptr<Server> server)
{
    backend.setReply("Document.Read", DocumentEditorFixture::rowsReply({DocumentEditorFixture::header}));
    _write(
        backend, "Document.Payment.Save", server,
        [](Server &held, const FakeBackend::Request &) { held.rows.append(Row{{"Valor", "10.00"}}); },
        FakeBackend::okRows({Row{{"Gravado", "1"}, {"Documento", "17"}}}));
    _read(backend, QStringLiteral("Document.Payment.Query"), server);
    return std::make_unique<DocumentPaymentScreen>(std::move(service));
}

// --- the document editor's close and cancellation ------------------------------

class DocumentStateScreen : public Screen {
public:
    DocumentStateScreen(std::shared_ptr<BrevantService> service, bool close)
        : _windows(std::make_shared<DocumentEditorFixture::Windows>()),
          _editor(Row{{"Documento", "17"}, {"Entidade", "C1"}}, false, "pt",
                  DocumentEditorFixture::documents(std::move(service)), {}),
          _close(close)
    {
        _editor.setPresenters(DocumentEditorFixture::presenters(_windows));
        if (!QTest::qWaitFor([this] { return _editor.loaded(); }, TestSupport::waitLimitMs))
            qFatal("the document was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        const QString bad = carriable ? QString() : _uncarriable;
        if (_close) {
            _editor.setField(QStringLiteral("Observacoes"), QStringLiteral("Fim") + bad);
            return _editor.actions().finalise();
        }
        _windows->reasons.enqueue(QStringLiteral("Erro de preço") + bad);
        return _editor.actions().cancel();
    }
    QString shown() const override { return _editor.errorText().value_or(QString()); }

private:
    std::shared_ptr<DocumentEditorFixture::Windows> _windows;
    DocumentEditorController _editor;
    bool _close;
};

std::unique_ptr<Screen> _documentState(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                       std::shared_ptr<Server> server, bool close)
{
    const QString flag = close ? QStringLiteral("Fechado") : QStringLiteral("Anulado");
    server->rows = {DocumentEditorFixture::header};
    _write(
        backend, close ? "Document.Close" : "Document.Cancel", server,
        [flag](Server &held, const FakeBackend::Request &) { held.rows.first().insert(flag, "1"); },
        FakeBackend::okRows({Row{{flag, "1"}}}));
    _read(backend, QStringLiteral("Document.Read"), server);
    backend.setReply("Document.Print.Query", FakeBackend::okRows({Row{{"Documento", "17"}, {"Relatorio", "FT"}}}));
    return std::make_unique<DocumentStateScreen>(std::move(service), close);
}

// --- the document editor's header ---------------------------------------------

class DocumentHeaderScreen : public Screen {
public:
    explicit DocumentHeaderScreen(std::shared_ptr<BrevantService> service)
        : _editor(Row{{"Documento", "17"}, {"Entidade", "C1"}}, false, "pt",
                  DocumentEditorFixture::documents(std::move(service)), {})
    {
        if (!QTest::qWaitFor([this] { return _editor.loaded(); }, TestSupport::waitLimitMs))
            qFatal("the document was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        _editor.setField(QStringLiteral("Observacoes"),
                         QStringLiteral("Entregar de manhã") + (carriable ? QString() : _uncarriable));
        return _editor.save();
    }
    QString shown() const override { return _editor.errorText().value_or(QString()); }

private:
    DocumentEditorController _editor;
};

std::unique_ptr<Screen> _documentUpdate(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                        std::shared_ptr<Server> server)
{
    server->rows = {DocumentEditorFixture::header};
    _write(backend, "Document.Update", server, [](Server &held, const FakeBackend::Request &request) {
        held.rows.first().insert("Observacoes", request.elementText("Observacoes"));
    });
    _read(backend, QStringLiteral("Document.Read"), server);
    return std::make_unique<DocumentHeaderScreen>(std::move(service));
}

// --- the document's seals ------------------------------------------------------

class DocumentSealScreen : public Screen {
public:
    explicit DocumentSealScreen(std::shared_ptr<BrevantService> service)
        : _editor(Row{{"Documento", "17"}, {"Entidade", "C1"}}, false, "pt",
                  DocumentEditorFixture::documents(std::move(service)), {}),
          _complement(&_editor)
    {
        if (!QTest::qWaitFor([this] { return _editor.loaded() && _editor.sections().rows(DocumentSection::seals); },
                             TestSupport::waitLimitMs))
            qFatal("the document was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        _editor.setField(QStringLiteral("Lacre_Numero"), QStringLiteral("L-77") + (carriable ? QString() : _uncarriable));
        return _complement.saveSeal();
    }
    QString shown() const override { return _editor.errorText().value_or(QString()); }

private:
    DocumentEditorController _editor;
    DocumentComplement _complement;
};

// --- the document editor's commands ------------------------------------------

class DocumentCommandScreen : public Screen {
public:
    DocumentCommandScreen(std::shared_ptr<BrevantService> service, QString action)
        : _editor(Row{{"Documento", "17"}, {"Entidade", "C1"}}, false, "pt",
                  DocumentEditorFixture::documents(std::move(service)), {}),
          _complement(&_editor), _action(std::move(action))
    {
        if (!QTest::qWaitFor([this] { return _editor.loaded(); }, TestSupport::waitLimitMs))
            qFatal("the document was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        _editor.setField(QStringLiteral("Observacoes"), QStringLiteral("Nota") + (carriable ? QString() : _uncarriable));
        _editor.setField(QStringLiteral("ComandoNumeroCopiar"), QStringLiteral("5"));
        _editor.setField(QStringLiteral("ComandoDesconto"), QStringLiteral("10"));
        _editor.setField(QStringLiteral("ComandoEntidadeDestino"), QStringLiteral("C2"));
        std::static_pointer_cast<ScriptedDialogs>(Dialogs::instance())->setNextAnswer(true);
        return _complement.confirmCommand(DocumentEditorFixture::command(_action), QStringLiteral("Confirmar comando"),
                                          nullptr);
    }
    QString shown() const override { return _editor.errorText().value_or(QString()); }

private:
    DocumentEditorController _editor;
    DocumentComplement _complement;
    QString _action;
};

// A command that changes the document's lines: Line.Copy adds one, Lines.Delete
// takes them all.
std::unique_ptr<Screen> _documentLinesCommand(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                              std::shared_ptr<Server> server, const QString &action)
{
    backend.setReply("Document.Read", DocumentEditorFixture::rowsReply({DocumentEditorFixture::header}));
    server->rows = {DocumentEditorFixture::line("1", "PAO"), DocumentEditorFixture::line("2", "BOLO")};
    _write(backend, action, server, [action](Server &held, const FakeBackend::Request &) {
        if (action == u"Document.Lines.Delete")
            held.rows.clear();
        else
            held.rows.append(DocumentEditorFixture::line(QString::number(held.rows.size() + 1), "BROA"));
    });
    _read(backend, QStringLiteral("Document.Line.Query"), server);
    return std::make_unique<DocumentCommandScreen>(std::move(service), action);
}

// A command that changes the header: the discount its totals, the move its
// entity.
std::unique_ptr<Screen> _documentHeaderCommand(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                               std::shared_ptr<Server> server, const QString &action)
{
    server->rows = {DocumentEditorFixture::header};
    _write(backend, action, server, [action](Server &held, const FakeBackend::Request &request) {
        if (action == u"Document.Move")
            held.rows.first().insert("Entidade", request.elementText("ComandoEntidadeDestino"));
        else
            held.rows.first().insert("Valor_Total", "1.111,05");
    });
    _read(backend, QStringLiteral("Document.Read"), server);
    return std::make_unique<DocumentCommandScreen>(std::move(service), action);
}

// A command that makes another document, whose number the reply does not
// give: the server's rows are that other entity's documents, which this
// editor never reads.
std::unique_ptr<Screen> _documentElsewhere(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                           std::shared_ptr<Server> server, const QString &action)
{
    backend.setReply("Document.Read", DocumentEditorFixture::rowsReply({DocumentEditorFixture::header}));
    _write(backend, action, server, [](Server &held, const FakeBackend::Request &) {
        held.rows.append(Row{{"Documento", QString::number(30 + held.rows.size())}});
    });
    return std::make_unique<DocumentCommandScreen>(std::move(service), action);
}

// --- the document deletion dialog ---------------------------------------------

class DocumentDeleteScreen : public Screen {
public:
    explicit DocumentDeleteScreen(std::shared_ptr<BrevantService> service)
        : _dialog(
              QStringLiteral("17"), QStringLiteral("pt"),
              [this, service] { return DocumentEditorFixture::documents(service).remove(_row); },
              [this, service] { return DocumentEditorFixture::documents(service).rereadRemoved(_row); })
    {
        _dialog.show();
    }
    QCoro::Task<> write(bool carriable) override
    {
        _row = Row{{"Documento", "17"},
                   {"Data_Alteracao", QStringLiteral("2026-01-02 03:04:05") + (carriable ? QString() : _uncarriable)}};
        return _dialog.runDelete();
    }
    QString shown() const override { return _dialog.errorText().value_or(QString()); }

private:
    Row _row;
    DocumentDeleteDialog _dialog;
};

std::unique_ptr<Screen> _documentDelete(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                        std::shared_ptr<Server> server)
{
    server->rows = {DocumentEditorFixture::header};
    _write(
        backend, "Document.Delete", server, [](Server &held, const FakeBackend::Request &) { held.rows.clear(); },
        FakeBackend::okRows({Row{{"Documento", "17"}, {"Eliminado", "1"}}}));
    _read(backend, QStringLiteral("Document.Read"), server);
    return std::make_unique<DocumentDeleteScreen>(std::move(service));
}

// --- the entity editor's sub-records ---------------------------------------

class EntityScreen : public Screen {
public:
    EntityScreen(std::shared_ptr<BrevantService> service, int tab)
        : _editor(Row{{"Entidade", "C1"}, {"Nome", "Padaria Central"}}, false,
                  EntityEditorFixture::entities(std::move(service))),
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
    // A contact gets its code from the server.
    _write(
        backend, "Entity." + kind + ".Create", server,
        [kind](Server &held, const FakeBackend::Request &request) {
            Row row = request.children("xml");
            if (kind == u"Contact")
                row.insert("Contacto", QString::number(held.rows.size() + 1));
            held.rows.append(row);
        },
        _confirmed);
    _read(backend, "Entity." + kind + ".Query", server);
    return std::make_unique<EntityScreen>(std::move(service), tab);
}

// --- the article's prices -------------------------------------------------

class PricesScreen : public Screen {
public:
    explicit PricesScreen(std::shared_ptr<BrevantService> service)
        : _panel(CatalogFixture::articles(service), [this](std::optional<Row>, RowList) { return _edited(); })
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

// --- the agenda's booking editor ---------------------------------------------

const QDate _agendaDay(2025, 3, 12);

class BookingScreen : public Screen {
public:
    BookingScreen(std::shared_ptr<BrevantService> service, std::optional<Row> booking)
        : _agenda(service, _session, _agendaDay),
          _editor(_agenda.agenda(), {}, std::move(booking), QDateTime(_agendaDay, QTime(10, 0)))
    {
        run(_agenda.prepare());
        if (_agenda.loading() || _agenda.error())
            qFatal("the agenda was not read");
        _editor.setBookingsReread(
            [this](WriteOutcomes::Sent sent, QDate day) { return _agenda.reread(std::move(sent), day); });
    }
    QCoro::Task<> write(bool carriable) override
    {
        _editor.setValue(QStringLiteral("name"), QStringLiteral("Maria") + (carriable ? QString() : _uncarriable));
        co_await _editor.save();
    }
    QString shown() const override { return _editor.error().value_or(QString()); }

private:
    AgendaController _agenda;
    AgendaEditorController _editor;
};

std::unique_ptr<Screen> _agendaCreate(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server)
{
    server->rows = {Row{{"Agenda", "1"}, {"Nome", "Rui"}, {"Inicio", "2025-03-12 09:00:00"}}};
    _write(
        backend, "Agenda.Create", server,
        [](Server &held, const FakeBackend::Request &request) {
            const Row sent = request.children("xml");
            held.rows.append(Row{{"Agenda", QString::number(held.rows.size() + 1)},
                                 {"Nome", sent.value(u"Nome")},
                                 {"Inicio", sent.value(u"Data_Agenda") + u' ' + sent.value(u"Hora_Agenda") + ":00"}});
        },
        _confirmed);
    _read(backend, QStringLiteral("Agenda.Query"), server);
    return std::make_unique<BookingScreen>(std::move(service), std::nullopt);
}

std::unique_ptr<Screen> _agendaUpdate(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server)
{
    const Row stored{{"Agenda", "41"}, {"Data_Agenda", "2025-03-12"}, {"Hora_Agenda", "09:00"}, {"Nome", "Marta"}};
    server->rows = {stored};
    _write(
        backend, "Agenda.Update", server,
        [](Server &held, const FakeBackend::Request &request) {
            held.rows.first().insert("Nome", request.children("xml").value(u"Nome"));
        },
        _confirmed);
    _read(backend, QStringLiteral("Agenda.Read"), server);
    return std::make_unique<BookingScreen>(std::move(service), stored);
}

// --- the receipt's payments ---------------------------------------------------

class ReceiptScreen : public Screen {
public:
    explicit ReceiptScreen(std::shared_ptr<BrevantService> service)
        : _receipt(DebtReceiptService(std::move(service), _session), QStringLiteral("C1"), QStringLiteral("EUR"),
                   QStringLiteral("documentos"), 10000, [](Row) -> QCoro::Task<> { co_return; })
    {
        if (!QTest::qWaitFor([this] { return !_receipt.busy(); }, TestSupport::waitLimitMs) || !_receipt.loaded())
            qFatal("the receipt did not open");
    }
    QCoro::Task<> write(bool carriable) override
    {
        _receipt.setPaymentType(QStringLiteral("NU"));
        _receipt.setInput(QStringLiteral("Valor"), QStringLiteral("30"));
        _receipt.setInput(QStringLiteral("Banco"), QStringLiteral("BCP") + (carriable ? QString() : _uncarriable));
        co_await _receipt.addPayment();
    }
    QString shown() const override { return _receipt.error().value_or(QString()); }

private:
    ReceiptController _receipt;
};

std::unique_ptr<Screen> _receiptPayment(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                        std::shared_ptr<Server> server)
{
    _write(
        backend, "DebtReceipt.Payment.Add", server,
        [](Server &held, const FakeBackend::Request &request) {
            held.rows.append(Row{{"Valor", request.elementText("Valor")}});
        },
        FakeBackend::okRows({Row{{"Success", "1"}}}));
    _read(backend, QStringLiteral("DebtReceipt.Payment.Query"), server);
    return std::make_unique<ReceiptScreen>(std::move(service));
}

// --- the finance screens that prepare, mark, classify and cancel -------------

// A write whose data comes from the server and the user's ticks carries
// nothing the client refuses: it is not sent when the address is no https.
class UnsentByAddress {
protected:
    explicit UnsentByAddress(std::shared_ptr<BrevantService> service)
        : _service(std::move(service)), _api(_service->api())
    {
    }
    void sendable(bool carriable)
    {
        QUrl url(_api);
        if (!carriable)
            url.setScheme(QStringLiteral("http"));
        _service->setApi(url.toString());
    }

private:
    std::shared_ptr<BrevantService> _service;
    QString _api;
};

// The e-invoice view's "Imprimir" and "Email" on the ticked submissions.
class FiscalScreen : public Screen, UnsentByAddress {
public:
    FiscalScreen(std::shared_ptr<BrevantService> service, bool print)
        : UnsentByAddress(service),
          _fiscal(FiscalService(std::move(service), _session),
                  [this](Row) -> QCoro::Task<> {
                      ++_prints;
                      co_return;
                  }),
          _print(print)
    {
        if (!QTest::qWaitFor([this] { return !_fiscal.busy(); }, TestSupport::waitLimitMs)
            || !run(_fiscal.search()).ok() || _fiscal.rows().isEmpty())
            qFatal("the submissions were not read");
        _fiscal.setTicked(_fiscal.rows().first(), true);
    }
    QCoro::Task<> write(bool carriable) override
    {
        sendable(carriable);
        // A repeat after the re-read ticks again what it shows.
        if (_fiscal.selection().isEmpty() && !_fiscal.rows().isEmpty())
            _fiscal.setTicked(_fiscal.rows().first(), true);
        return _print ? _fiscal.printSelection() : _fiscal.emailSelection();
    }
    QString shown() const override { return _fiscal.error().value_or(QString()); }
    QString notSentWords() const override { return HttpsOnly::refusal(); }
    bool rereads() const override { return !_print; }
    QString unknownWords() const override
    {
        return _print ? QStringLiteral("O servidor não deu uma resposta clara e a impressão não abriu: pode ter sido "
                                       "preparada. Confirme os documentos escolhidos antes de repetir.")
                      : Screen::unknownWords();
    }
    // A print prepared again replaces the last: what counts is one print opened.
    int held(const Server &server) const override { return _print ? _prints : server.applied; }

private:
    FiscalViewController _fiscal;
    bool _print;
    int _prints = 0;
};

std::unique_ptr<Screen> _fiscal(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                std::shared_ptr<Server> server, bool print)
{
    server->rows = {Row{{"Documento", "12"}, {"Numero_Documento", "FT A/12"}, {"Email", "0"}},
                    Row{{"Documento", "13"}, {"Numero_Documento", "FT A/13"}, {"Email", "0"}}};
    _write(
        backend, print ? "Fiscal.Print.Prepare" : "Fiscal.Email.Select", server,
        [print](Server &held, const FakeBackend::Request &request) {
            if (print)
                return;
            for (Row &row : held.rows) {
                if (request.elementText("Documentos").split(u',').contains(row.value(u"Documento")))
                    row.insert(QStringLiteral("Email"), QStringLiteral("1"));
            }
        },
        FakeBackend::okRows({Row{{"Servidor", "relatorios.loja.pt"}, {"Relatorio", "EF"}}}));
    _read(backend, QStringLiteral("Fiscal.Query"), server);
    return std::make_unique<FiscalScreen>(std::move(service), print);
}

// The debt module with customer C1 and its open items read.
class DebtScreen : public Screen, UnsentByAddress {
public:
    explicit DebtScreen(std::shared_ptr<BrevantService> service, bool prepare)
        : UnsentByAddress(service),
          _debts(DebtReceiptService(std::move(service), _session), [](Row) -> QCoro::Task<> { co_return; }),
          _prepare(prepare)
    {
        _debts.setReceiptOpener([this](DebtReceiptController::ReceiptRequest) -> QCoro::Task<bool> {
            ++_receipts;
            co_return false;
        });
        if (!QTest::qWaitFor([this] { return !_debts.loading(); }, TestSupport::waitLimitMs)
            || !run(_debts.chooseEntity(QStringLiteral("C1"))).ok() || !run(_debts.search()).ok()
            || _debts.selection().size() != 1)
            qFatal("the open items were not read");
        if (_prepare)
            run(_debts.selectRow(0, true));
    }
    QCoro::Task<> write(bool carriable) override
    {
        if (_prepare) {
            sendable(carriable);
            co_await _debts.process();
            _shown = _debts.message().value_or(QString());
            co_return;
        }
        const std::optional<QString> notSaved
            = co_await _debts.saveClass(0, QStringLiteral("C") + (carriable ? QString() : _uncarriable));
        if (!notSaved)
            co_await _debts.afterClassChange();
        _shown = notSaved ? *notSaved : _debts.message().value_or(QString());
    }
    QString shown() const override { return _shown; }
    QString notSentWords() const override { return _prepare ? HttpsOnly::refusal() : Screen::notSentWords(); }
    bool rereads() const override { return !_prepare; }
    QString unknownWords() const override
    {
        return _prepare ? QStringLiteral("O servidor não deu uma resposta clara: a preparação dos documentos pode "
                                         "ter sido feita. Nenhum recibo foi criado; confirme a seleção antes de "
                                         "processar de novo.")
                        : Screen::unknownWords();
    }
    // A preparation names the documents the receipt settles: a second
    // replaces the first.
    int held(const Server &server) const override { return _prepare ? int(server.rows.size()) : server.applied; }

private:
    DebtReceiptController _debts;
    bool _prepare;
    int _receipts = 0;
    QString _shown;
};

std::unique_ptr<Screen> _debt(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                              std::shared_ptr<Server> server, bool prepare)
{
    const Row item{{"Documento", "12"}, {"Sequencia", "1"}, {"Data", "2026-02-01"}, {"Sistema", "0"},
                   {"Valor_Divida", "100,00"}, {"Classe", "A"}};
    if (prepare) {
        backend.setReply("DebtReceipt.Query", FakeBackend::okRows({item}));
        _write(
            backend, "DebtReceipt.Prepare", server,
            [](Server &held, const FakeBackend::Request &request) {
                held.rows = {Row{{"Selections", request.elementText("Selections")}}};
            },
            FakeBackend::okRows({Row{{"Success", "1"}}}));
        return std::make_unique<DebtScreen>(std::move(service), true);
    }
    server->rows = {item};
    // The reply carries the class the request chose.
    backend.setResponder("DebtReceipt.Class.Save", [server](const FakeBackend::Request &request) {
        if (server->refuse)
            return FakeBackend::status(500, FakeBackend::fault("SqlException: A referência não existe."));
        ++server->applied;
        server->rows.first().insert(QStringLiteral("Classe"), request.elementText("Classe"));
        return FakeBackend::okRows({Row{{"Classe", request.elementText("Classe")}}});
    });
    _read(backend, QStringLiteral("DebtReceipt.Query"), server);
    return std::make_unique<DebtScreen>(std::move(service), false);
}

// The current account's "Anular documento".
class AccountCancelScreen : public Screen {
public:
    explicit AccountCancelScreen(std::shared_ptr<BrevantService> service)
        : _cancel(CurrentAccountService(std::move(service), _session), Row{{"Documento", "42"}, {"Descricao", "FT A/42"}})
    {
    }
    QCoro::Task<> write(bool carriable) override
    {
        _cancel.setSituation(QStringLiteral("1"));
        _cancel.setReason(QStringLiteral("Cliente desistiu") + (carriable ? QString() : _uncarriable));
        return _cancel.cancelDocument();
    }
    QString shown() const override { return _cancel.error().value_or(QString()); }

private:
    CurrentAccountCancelController _cancel;
};

std::unique_ptr<Screen> _accountCancel(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                       std::shared_ptr<Server> server)
{
    server->rows = {Row{{"Documento", "42"}, {"Anulado", "0"}}};
    _write(
        backend, "Document.Cancel", server,
        [](Server &held, const FakeBackend::Request &) { held.rows.first().insert(QStringLiteral("Anulado"), "1"); },
        FakeBackend::okRows({Row{{"Documento", "42"}, {"Anulado", "1"}}}));
    _read(backend, QStringLiteral("Document.Read"), server);
    return std::make_unique<AccountCancelScreen>(std::move(service));
}

// What a screen adds to the server's reason for a refusal.
QString _refusalAdvice(const QString &write)
{
    return write.startsWith(u"agenda") ? QStringLiteral(" Consulte a Agenda antes de repetir a gravação.") : QString();
}

const QHash<QString, Case> &_cases()
{
    using Repair = FervRepairController;
    using Card = KanbanCardDialogController;
    static const QHash<QString, Case> cases{
        {"agenda Create", {"Agenda.Create", "Agenda.Query", _agendaCreate}},
        {"agenda Update", {"Agenda.Update", "Agenda.Read", _agendaUpdate}},
        {"document Payment.Save",
         {"Document.Payment.Save", "Document.Payment.Query",
          [](FakeBackend &b, auto service, auto server) { return _documentPayment(b, service, server); }}},
        {"document Close",
         {"Document.Close", "Document.Read",
          [](FakeBackend &b, auto service, auto server) { return _documentState(b, service, server, true); }}},
        {"document Cancel",
         {"Document.Cancel", "Document.Read",
          [](FakeBackend &b, auto service, auto server) { return _documentState(b, service, server, false); }}},
        {"document Update",
         {"Document.Update", "Document.Read",
          [](FakeBackend &b, auto service, auto server) { return _documentUpdate(b, service, server); }}},
        {"document Seal.Save",
         {"Document.Seal.Save", "Document.Seal.Query",
          [](FakeBackend &b, auto service, auto server) {
              b.setReply("Document.Read", DocumentEditorFixture::rowsReply({DocumentEditorFixture::header}));
              _write(b, "Document.Seal.Save", server, [](Server &held, const FakeBackend::Request &request) {
                  held.rows.append(Row{{"Lacres", request.elementText("Lacres")}});
              });
              _read(b, "Document.Seal.Query", server);
              return std::make_unique<DocumentSealScreen>(service);
          }}},
        // Lines copied and a discount cannot be told from a colleague's
        // change: held, since a second one would double them.
        {"document Line.Copy",
         {"Document.Line.Copy", "Document.Line.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _documentLinesCommand(b, service, server, "Document.Line.Copy");
          },
          WriteOutcomes::rereadText(WriteOutcomes::Reread::unclear)}},
        {"document Lines.Delete",
         {"Document.Lines.Delete", "Document.Line.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _documentLinesCommand(b, service, server, "Document.Lines.Delete");
          }}},
        {"document Discount.Save",
         {"Document.Discount.Save", "Document.Read",
          [](FakeBackend &b, auto service, auto server) {
              return _documentHeaderCommand(b, service, server, "Document.Discount.Save");
          },
          WriteOutcomes::rereadText(WriteOutcomes::Reread::unclear)}},
        {"document Move",
         {"Document.Move", "Document.Read",
          [](FakeBackend &b, auto service, auto server) {
              return _documentHeaderCommand(b, service, server, "Document.Move");
          }}},
        {"document Copy",
         {"Document.Copy", "Document.Read",
          [](FakeBackend &b, auto service, auto server) { return _documentElsewhere(b, service, server, "Document.Copy"); },
          QStringLiteral("O servidor não deu uma resposta clara: o documento pode ter sido copiado. Veja os documentos "
                         "da entidade de destino antes de repetir.")}},
        {"document Duplicate",
         {"Document.Duplicate", "Document.Read",
          [](FakeBackend &b, auto service, auto server) {
              return _documentElsewhere(b, service, server, "Document.Duplicate");
          },
          QStringLiteral("O servidor não deu uma resposta clara: o documento pode ter sido duplicado. Veja a lista de "
                         "documentos antes de repetir.")}},
        {"document Delete", {"Document.Delete", "Document.Read", _documentDelete}},
        {"receipt Payment.Add", {"DebtReceipt.Payment.Add", "DebtReceipt.Payment.Query", _receiptPayment, {}, true}},
        {"fiscal Print.Prepare",
         {"Fiscal.Print.Prepare", "Fiscal.Query",
          [](FakeBackend &b, auto service, auto server) { return _fiscal(b, service, server, true); }}},
        {"fiscal Email.Select",
         {"Fiscal.Email.Select", "Fiscal.Query",
          [](FakeBackend &b, auto service, auto server) { return _fiscal(b, service, server, false); }}},
        {"debt Prepare",
         {"DebtReceipt.Prepare", "DebtReceipt.Query",
          [](FakeBackend &b, auto service, auto server) { return _debt(b, service, server, true); }}},
        {"debt Class.Save",
         {"DebtReceipt.Class.Save", "DebtReceipt.Query",
          [](FakeBackend &b, auto service, auto server) { return _debt(b, service, server, false); }}},
        {"current account Document.Cancel", {"Document.Cancel", "Document.Read", _accountCancel}},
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

// --- record editors, settings and assistant ----------------------------------

// The entity editor's Ficha: a new entity, or the one read for editing.
class EntityFichaScreen : public Screen {
public:
    EntityFichaScreen(std::shared_ptr<BrevantService> service, bool isNew)
        : _editor(isNew ? Row() : Row{{"Entidade", "C1"}, {"Nome", "Padaria Central"}}, isNew,
                  EntityEditorFixture::entities(std::move(service)))
    {
        QSignalSpy loaded(&_editor, &EntityEditorController::lookupsLoaded);
        if (!loaded.wait(TestSupport::waitLimitMs))
            qFatal("the value lists did not load");
    }
    QCoro::Task<> write(bool carriable) override
    {
        const QList<std::pair<const char *, const char *>> required{{"Morada1", "Rua Direita 1"},
                                                                    {"Localidade", "Braga"},
                                                                    {"Codigo_Postal", "4700-001"},
                                                                    {"Descricao_Postal", "Braga"},
                                                                    {"Contribuinte", "501234567"}};
        for (const auto &[key, value] : required)
            _editor.setField(QString::fromLatin1(key), QString::fromUtf8(value));
        _editor.setField(QStringLiteral("Nome"),
                         QStringLiteral("Padaria Nova") + (carriable ? QString() : _uncarriable));
        co_await _editor.save();
    }
    QString shown() const override { return _editor.saveError().value_or(QString()); }

private:
    EntityEditorController _editor;
};

// The server's entities: a create adds one with a new code, an update
// writes the Ficha's fields into the record.
std::unique_ptr<Screen> _entityFicha(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                     std::shared_ptr<Server> server, bool isNew)
{
    if (!isNew)
        server->rows = {Row{{"Codigo", "C1"}, {"Nome", "Padaria Central"}, {"Contribuinte", "501234567"}}};
    _write(backend, isNew ? "Entity.Create" : "Entity.Update", server,
           [isNew](Server &held, const FakeBackend::Request &request) {
               const Row sent = request.children(QStringLiteral("EntidadeFicha"));
               if (!isNew) {
                   for (const auto &[key, value] : sent)
                       held.rows.first().insert(key, value);
                   return;
               }
               Row created = sent;
               created.insert(QStringLiteral("Codigo"), QStringLiteral("C%1").arg(held.rows.size() + 1));
               held.rows.append(created);
           });
    _read(backend, isNew ? "Entity.Query" : "Entity.Read", server);
    return std::make_unique<EntityFichaScreen>(std::move(service), isNew);
}

// Installs a write whose answer is made from the request it applied.
void _writeAnswered(FakeBackend &backend, const QString &key, std::shared_ptr<Server> server,
                    std::function<FakeBackend::Reply(Server &, const FakeBackend::Request &)> apply)
{
    backend.setResponder(key, [server, apply](const FakeBackend::Request &request) {
        if (server->refuse)
            return FakeBackend::status(500, FakeBackend::fault("SqlException: A referência não existe."));
        ++server->applied;
        return apply(*server, request);
    });
}

// The article editor: a new article, or the existing one's Ficha.
class ArticleScreen : public Screen {
public:
    ArticleScreen(std::shared_ptr<BrevantService> service, bool isNew)
        : _form(isNew ? Row{{"Activo", "1"}} : CatalogFixture::existingArticle(), isNew, QString(),
                CatalogFixture::articles(service), {}),
          _isNew(isNew)
    {
        if (!QTest::qWaitFor([this] { return _form.lookupsLoaded(); }, TestSupport::waitLimitMs))
            qFatal("the lookups did not load");
    }
    QCoro::Task<> write(bool carriable) override
    {
        const QString bad = carriable ? QString() : _uncarriable;
        if (_isNew)
            _form.setText(QStringLiteral("Referencia"), QStringLiteral("PAO01"));
        _form.setText(QStringLiteral("Descricao"), QStringLiteral("Pão de forma") + bad);
        co_await _form.save();
    }
    QString shown() const override { return _form.error().value_or(QString()); }

private:
    CatalogFormController _form;
    bool _isNew;
};

// The server's articles: a save writes the section's fields with a new stamp.
std::unique_ptr<Screen> _article(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                 std::shared_ptr<Server> server, bool isNew)
{
    if (!isNew)
        server->rows = {CatalogFixture::existingArticle()};
    _writeAnswered(backend, "Catalog.Save", server, [](Server &held, const FakeBackend::Request &request) {
        const Row sent = EntityEditorFixture::sentFields(request);
        if (held.rows.isEmpty())
            held.rows.append(Row{{"Referencia", sent.value(u"Referencia")}, {"Data_Extenso", "X-1"}});
        const QString stamp = QStringLiteral("B-%1").arg(held.applied + 1);
        for (const auto &[key, value] : sent) {
            if (key != u"Section" && key != u"Create" && key != u"Data_Extenso")
                held.rows.first().insert(key, value);
        }
        held.rows.first().insert(QStringLiteral("Data"), stamp);
        return CatalogFixture::confirmSave(request, stamp, QStringLiteral("X-1"));
    });
    _read(backend, QStringLiteral("Catalog.Read"), server);
    return std::make_unique<ArticleScreen>(std::move(service), isNew);
}

// The category editor: a new category, or an existing one.
class CategoryScreen : public Screen {
public:
    CategoryScreen(std::shared_ptr<BrevantService> service, bool isNew)
        : _form(isNew ? Row{{"Activo", "1"}} : Row{{"Categoria", "BEB"}, {"Descricao", "Bebidas"}}, isNew,
                CatalogFixture::categories(service), {}),
          _isNew(isNew)
    {
        if (!QTest::qWaitFor([this] { return !_form.loading(); }, TestSupport::waitLimitMs))
            qFatal("the option lists did not load");
    }
    QCoro::Task<> write(bool carriable) override
    {
        // After a failed save the editor asks for its lists again first.
        if (_form.error())
            co_await _form.load();
        if (_isNew)
            _form.setText(QStringLiteral("Categoria"), QStringLiteral("SOB"));
        _form.setText(QStringLiteral("Descricao"),
                      QStringLiteral("Sobremesas") + (carriable ? QString() : _uncarriable));
        co_await _form.save();
    }
    QString shown() const override { return _form.error().value_or(QString()); }

private:
    CategoryFormController _form;
    bool _isNew;
};

std::unique_ptr<Screen> _category(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                  std::shared_ptr<Server> server, bool isNew)
{
    if (!isNew)
        server->rows = {Row{{"Categoria", "BEB"}, {"Descricao", "Bebidas"}}};
    _writeAnswered(backend, isNew ? "Category.Create" : "Category.Update", server,
                   [isNew](Server &held, const FakeBackend::Request &request) {
                       const Row sent = EntityEditorFixture::sentFields(request);
                       if (isNew)
                           held.rows.append(sent);
                       else
                           held.rows.first().insert(QStringLiteral("Descricao"), sent.value(u"Descricao"));
                       return FakeBackend::okRows({Row{{"Categoria", sent.value(u"Categoria")}, {"Saved", "1"}}});
                   });
    _read(backend, QStringLiteral("Category.Query"), server);
    return std::make_unique<CategoryScreen>(std::move(service), isNew);
}

// A user's permissions on a kanban card: one switch turned on.
class PermissionsScreen : public Screen {
public:
    explicit PermissionsScreen(std::shared_ptr<BrevantService> service)
        : _permissions(KanbanService(std::move(service), _session), QStringLiteral("c-7"), QStringLiteral("rui"))
    {
        if (!run(_permissions.load()).ok() || !_permissions.row())
            qFatal("the permissions were not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        const QString id = KanbanPermission::all().first().id;
        co_await _permissions.setPermission(carriable ? id : id + _uncarriable, true);
    }
    QString shown() const override { return _permissions.errorText().value_or(QString()); }

private:
    KanbanPermissionsController _permissions;
};

std::unique_ptr<Screen> _kanbanPermissions(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                           std::shared_ptr<Server> server)
{
    Row all;
    for (const KanbanPermission &permission : KanbanPermission::all())
        all.insert(permission.column, QStringLiteral("0"));
    server->rows = {all};
    _writeAnswered(backend, "Kanban.Permissions.Update", server, [](Server &held, const FakeBackend::Request &request) {
        const Row sent = request.children(QStringLiteral("xml"));
        for (const KanbanPermission &permission : KanbanPermission::all()) {
            if (permission.id == sent.value(u"Permission"))
                held.rows.first().insert(permission.column, sent.value(u"Value"));
        }
        Row echo = held.rows.first();
        for (const char *key : {"Permission", "Value", "User"})
            echo.insert(QString::fromLatin1(key), sent.value(QString::fromLatin1(key)));
        echo.insert(QStringLiteral("Confirmado"), QStringLiteral("1"));
        echo.insert(QStringLiteral("IDRequest"), QStringLiteral("c-7"));
        return FakeBackend::okRows({echo});
    });
    _read(backend, QStringLiteral("Kanban.Permissions"), server);
    return std::make_unique<PermissionsScreen>(std::move(service));
}

// The administration pages: document types with their series, and the
// user's settings.
class AdminScreen : public Screen {
public:
    AdminScreen(std::shared_ptr<BrevantService> service, bool documents,
                std::function<QCoro::Task<bool>(TabletAdminController &, QString)> send)
        : _admin(std::move(service), _session, documents), _send(std::move(send))
    {
        if (!run(documents ? _admin.selectType(QStringLiteral("FT")) : _admin.load()).ok() || _admin.error())
            qFatal("the page was not read");
    }
    QCoro::Task<> write(bool carriable) override { co_await _send(_admin, carriable ? QString() : _uncarriable); }
    QString shown() const override { return _admin.error().value_or(QString()); }

private:
    TabletAdminController _admin;
    std::function<QCoro::Task<bool>(TabletAdminController &, QString)> _send;
};

// An Admin operation that writes the sent fields into the row holding `key`
// (a new row when none does), with a new stamp.
std::unique_ptr<Screen> _adminPage(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                   std::shared_ptr<Server> server, const QString &operation, const QString &query,
                                   const QString &key,
                                   std::function<QCoro::Task<bool>(TabletAdminController &, QString)> send)
{
    _write(
        backend, "Admin/" + operation, server,
        [key](Server &held, const FakeBackend::Request &request) {
            Row sent = request.children(QStringLiteral("xml"));
            sent.insert(QStringLiteral("Stamp"), QString::number(held.applied));
            for (Row &row : held.rows) {
                if (key.isEmpty() || row.value(key) == sent.value(key)) {
                    for (const auto &[field, value] : sent) {
                        if (field != u"Action" && field != u"Operation")
                            row.insert(field, value);
                    }
                    return;
                }
            }
            held.rows.append(sent);
        },
        _confirmed);
    backend.setReply("Admin/Types.Query", FakeBackend::okRows({Row{{"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}}}));
    _read(backend, "Admin/" + query, server);
    return std::make_unique<AdminScreen>(std::move(service), operation != u"Config.Update", std::move(send));
}

QCoro::Task<bool> _adminSeriesCreate(TabletAdminController &admin, QString bad)
{
    return admin.saveEdit(
        {}, true, true,
        Row{{"Serie", "B" + bad}, {"Inicio_Serie", "1"}, {"Fim_Serie", "999999"}, {"Proximo_Numero", "1"}});
}

QCoro::Task<bool> _adminSeriesUpdate(TabletAdminController &admin, QString bad)
{
    const Row series{{"Serie", "A"}, {"Activo", "1"}, {"Data", "2026-01-01"}};
    return admin.saveEdit(series, false, true, Row{{"Serie", "A"}, {"Activo", "0" + bad}});
}

QCoro::Task<bool> _adminType(TabletAdminController &admin, QString bad)
{
    return admin.saveEdit(Row{{"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}}, false, false,
                          Row{{"Ordem", "2"}, {"Observacoes", "Pagamento a 30 dias" + bad}, {"Texto_E_Mail", ""}});
}

QCoro::Task<bool> _adminSettings(TabletAdminController &admin, QString bad)
{
    return admin.saveUserSettings(Row{{"Lingua", "PT" + bad}});
}

const QHash<QString, Case> &_recordCases()
{
    static const QHash<QString, Case> cases{
        {"entity Entity.Create",
         {"Entity.Create", "Entity.Query",
          [](FakeBackend &b, auto service, auto server) { return _entityFicha(b, service, server, true); }}},
        {"entity Entity.Update",
         {"Entity.Update", "Entity.Read",
          [](FakeBackend &b, auto service, auto server) { return _entityFicha(b, service, server, false); }}},
        {"catalog Catalog.Save, new",
         {"Catalog.Save", "Catalog.Read",
          [](FakeBackend &b, auto service, auto server) { return _article(b, service, server, true); }}},
        {"catalog Catalog.Save",
         {"Catalog.Save", "Catalog.Read",
          [](FakeBackend &b, auto service, auto server) { return _article(b, service, server, false); }}},
        {"catalog Category.Create",
         {"Category.Create", "Category.Query",
          [](FakeBackend &b, auto service, auto server) { return _category(b, service, server, true); }}},
        {"catalog Category.Update",
         {"Category.Update", "Category.Query",
          [](FakeBackend &b, auto service, auto server) { return _category(b, service, server, false); }}},
        {"kanban Permissions.Update",
         {"Kanban.Permissions.Update", "Kanban.Permissions",
          [](FakeBackend &b, auto service, auto server) { return _kanbanPermissions(b, service, server); }}},
        {"admin Series.Create",
         {"Admin/Series.Create", "Admin/Series.Query",
          [](FakeBackend &b, auto service, auto server) {
              server->rows = {Row{{"Serie", "A"}, {"Activo", "1"}}};
              return _adminPage(b, service, server, "Series.Create", "Series.Query", "Serie", _adminSeriesCreate);
          }}},
        {"admin Series.Update",
         {"Admin/Series.Update", "Admin/Series.Query",
          [](FakeBackend &b, auto service, auto server) {
              server->rows = {Row{{"Serie", "A"}, {"Activo", "1"}, {"Data", "2026-01-01"}}};
              return _adminPage(b, service, server, "Series.Update", "Series.Query", "Serie", _adminSeriesUpdate);
          }}},
        {"admin Type.Update",
         {"Admin/Type.Update", "Admin/Types.Query",
          [](FakeBackend &b, auto service, auto server) {
              server->rows = {Row{{"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}}};
              auto screen = _adminPage(b, service, server, "Type.Update", "Types.Query", "Tipo_Documento", _adminType);
              return screen;
          }}},
        {"admin Config.Update",
         {"Admin/Config.Update", "Admin/Config.Query",
          [](FakeBackend &b, auto service, auto server) {
              server->rows = {Row{{"Lingua", "EN"}, {"Stamp", "s0"}}};
              return _adminPage(b, service, server, "Config.Update", "Config.Query", QString(), _adminSettings);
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
    // The back office's standard limit unless given: a limit is the fault
    // only where a test says so.
    std::exception_ptr _failureOf(const QString &api, std::optional<std::chrono::milliseconds> limit = {})
    {
        auto service = BrevantService::create({.api = api});
        if (limit)
            service->setTimeLimits({.standard = *limit});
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
        _backend->setDefaultReply(FakeBackend::okRows({}));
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
        QTest::newRow("error row") << FakeBackend::okRows({Row{{"Erro", "1"}, {"Erro_Texto", "Cartão fechado."}}})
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
        // Each case is the fault it names; only the held one meets a limit,
        // short so that the test does not wait long. On a busy machine that
        // limit may pass before the request is even written: the client
        // cannot tell the two apart, so the outcome is unknown either way,
        // and the request never goes twice.
        const bool held = reply.mode == FakeBackend::Reply::Mode::Never;
        const std::exception_ptr failure = held ? _failureOf(_backend->url().toString(), std::chrono::milliseconds(600))
                                                : _failureOf(_backend->url().toString());
        QCOMPARE(WriteOutcomes::ofFailure(failure), outcome);
        if (held)
            QVERIFY(_backend->requestsFor("Kanban.Note.Add").size() <= 1);
        else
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

    // The read-back recognises the write by what it sent: another user's
    // row or field never passes for it, and a value the server rewrote
    // cannot tell.
    void rereadRecognisesTheWrite_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<QString>("write");
        QTest::addColumn<RowList>("after");
        QTest::addColumn<Reread>("found");
        const Row a{{"Linha", "1"}, {"Nome", "Rui"}, {"Valor", "5.00"}, {"Nota", ""}};
        const Row b{{"Linha", "2"}, {"Nome", "Ana"}, {"Valor", "7.50"}, {"Nota", ""}};
        // Added: {Nome Eva, Valor 3,20}; changed: row 1 to Valor 9,90;
        // removed: row 2.
        const Row added{{"Linha", "3"}, {"Nome", "Eva"}, {"Valor", "3.2"}, {"Nota", ""}};
        const Row another{{"Linha", "3"}, {"Nome", "Joana"}, {"Valor", "1.00"}, {"Nota", ""}};
        Row addedRewritten = added;
        addedRewritten.insert("Nome", "EVA");
        Row aChanged = a, aNoted = a, aChangedNoted = a, aRewritten = a;
        aChanged.insert("Valor", "9.9");
        aNoted.insert("Nota", "ligar antes");
        aChangedNoted.insert("Valor", "9.90");
        aChangedNoted.insert("Nota", "ligar antes");
        aRewritten.insert("Valor", "10.00");
        Row bNoted = b;
        bNoted.insert("Nota", "ligar antes");
        QTest::newRow("added, present") << "added" << RowList{a, b, added} << Reread::shown;
        QTest::newRow("added, absent while another row was added") << "added" << RowList{a, b, another} << Reread::unclear;
        QTest::newRow("added, absent while another field changed") << "added" << RowList{aNoted, b} << Reread::notShown;
        QTest::newRow("added, present with a value rewritten") << "added" << RowList{a, b, addedRewritten} << Reread::unclear;
        QTest::newRow("changed, present") << "changed" << RowList{aChanged, b} << Reread::shown;
        QTest::newRow("changed, absent while another row was added") << "changed" << RowList{a, b, another} << Reread::notShown;
        QTest::newRow("changed, absent while another field changed") << "changed" << RowList{aNoted, b} << Reread::notShown;
        QTest::newRow("changed, present beside another field changed") << "changed" << RowList{aChangedNoted, b} << Reread::shown;
        QTest::newRow("changed, present with a value rewritten") << "changed" << RowList{aRewritten, b} << Reread::unclear;
        QTest::newRow("changed, the row gone") << "changed" << RowList{b} << Reread::unclear;
        QTest::newRow("removed, present") << "removed" << RowList{a} << Reread::shown;
        QTest::newRow("removed, absent while another row was added") << "removed" << RowList{a, b, another} << Reread::notShown;
        QTest::newRow("removed, absent while another field changed") << "removed" << RowList{a, bNoted} << Reread::notShown;
        QTest::newRow("removed, present while another row went") << "removed" << RowList{} << Reread::shown;
    }

    void rereadRecognisesTheWrite()
    {
        QFETCH(QString, write);
        QFETCH(RowList, after);
        QFETCH(WriteOutcomes::Reread, found);
        using WriteOutcomes::Expected;
        using WriteOutcomes::Sent;
        const RowList before{Row{{"Linha", "1"}, {"Nome", "Rui"}, {"Valor", "5.00"}, {"Nota", ""}},
                             Row{{"Linha", "2"}, {"Nome", "Ana"}, {"Valor", "7.50"}, {"Nota", ""}}};
        const auto line = [](const Row &row) { return row.value(u"Linha"); };
        const Expected expected =
            write == u"added"     ? Expected::added(line, Sent().add("Nome", "Eva").add("Valor", "3,20"))
            : write == u"changed" ? Expected::changed(line, "1", Sent().add("Nome", "Rui").add("Valor", "9,90"))
                                  : Expected::removed(line, "2");
        QCOMPARE(expected.in(before, after), found);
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
        QStringList writes = _cases().keys() + _recordCases().keys();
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
        const Case &one = _cases().contains(write) ? _cases()[write] : _recordCases()[write];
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
            QVERIFY2(shown.contains(screen->notSentWords()), qPrintable(shown));
            QCOMPARE(reads, one.readsAfterEveryFailure ? 1 : 0);
            break;
        case WriteOutcome::refused:
            QCOMPARE(_backend->requestsFor(one.writeKey).size(), 1);
            QCOMPARE(shown, QStringLiteral("A referência não existe.") + _refusalAdvice(write));
            QCOMPARE(reads, one.readsAfterEveryFailure ? 1 : 0);
            break;
        default:
            // Applied, then the answer lost: read again, and found done, or
            // where no read can find it, the user told to check first.
            QCOMPARE(_backend->requestsFor(one.writeKey).size(), 1);
            QCOMPARE(server->applied, 1);
            // Nothing reads some writes back: none is read then.
            if (screen->rereads())
                QVERIFY2(reads >= 1, "the data was not read again");
            else
                QCOMPARE(reads, 0);
            QCOMPARE(shown, one.unfound.isEmpty() ? screen->unknownWords() : one.unfound);
            QVERIFY(!shown.contains(QStringLiteral("ente novamente")));
            break;
        }

        // The user repeats only what the screen did not count as done.
        server->refuse = false;
        _backend->setSpoil(one.writeKey, Spoil::none);
        if (shown != WriteOutcomes::rereadText(WriteOutcomes::Reread::shown))
            QVERIFY(run(screen->write(true)).ok());
        QCOMPARE(screen->held(*server), 1);
        // A write nothing can find stays barred, and says why again.
        if (outcome == WriteOutcome::unknown && !one.unfound.isEmpty())
            QCOMPARE(screen->shown(), one.unfound);
        screen.reset();
    }
};

QTEST_MAIN(TestWriteOutcome)
#include "tst_write_outcome.moc"
