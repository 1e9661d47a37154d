// The write table's rows for the document editor, its lines, its panels,
// its commands and the deletion of a document.
#include "write_table.h"

#include "../../screens/documents/document_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "screens/documents/document_complement.h"
#include "screens/documents/document_delete_dialog.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "services/documents/document_delete.h"
#include "services/documents/document_record.h"
#include "widgets/dialogs.h"

#include <QDate>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::run;

using namespace WriteTable;
using DocumentEditorFixture::sentFields;

namespace {

// The row an existing document is opened from, and the default for an EditorWrite. The number 17
// is repeated by hand in fixed replies, in the Lines.Delete handler and in the deletion dialog, so
// changing it here alone would leave those speaking of another document.
const Row _document{{"Documento", "17"}, {"Entidade", "C1"}};

// The document 17 open in an editor, with its panels and the windows it asks
// through.
struct EditorParts {
    // The members are built in the order they are declared: windows, then the editor, then the
    // complement, which keeps to the editor by pointer. They go away in the reverse order, so the
    // complement never outlives its editor.
    EditorParts(std::shared_ptr<BrevantService> service, const Row &opened, bool isNew)
        : windows(std::make_shared<DocumentEditorFixture::Windows>()),
          editor(opened, isNew, "pt", DocumentEditorFixture::documents(std::move(service)), {}), complement(&editor)
    {
        // The editor asks through the same windows object the writes hold, so an answer queued
        // there reaches the question, and what a dialog was given can be looked at afterwards.
        editor.setPresenters(DocumentEditorFixture::presenters(windows));
    }

    // Shared with the presenters. A write queues its answer here before it calls the editor, as
    // _lineUpdate does with lines and _cancel with reasons.
    std::shared_ptr<DocumentEditorFixture::Windows> windows;
    // Must stay declared above the complement, which is built from its address.
    DocumentEditorController editor;
    DocumentComplement complement;
};

// One write of the editor, as the user makes it.
struct EditorWrite {
    // Fills the inputs, `bad` where the request cannot carry it, and sends.
    std::function<QCoro::Task<>(EditorParts &, QString bad)> send;
    // The editor has read what the write needs.
    std::function<bool(const EditorParts &)> ready = [](const EditorParts &parts) { return parts.editor.loaded(); };
    // What the user typed is still there.
    std::function<bool(const EditorParts &)> keeps = {};
    // A copy, so a case may replace it without touching the others. _documentCreate puts in a row
    // with no Documento, since the new document has no number yet.
    Row opened = _document;
    bool isNew = false;
};

// Runs any EditorWrite against a real editor: the constructor opens the document and waits until
// the write's ready check holds, write() calls its send, and keepsTyped() asks its keeps. What
// differs between the cases sits in the EditorWrite, so a new case needs another set of functions
// and no new class.
class EditorScreen : public Screen {
public:
    EditorScreen(std::shared_ptr<BrevantService> service, EditorWrite write)
        : _service(std::move(service)), _write(std::move(write))
    {
        // This waits for replies, so the backend must already answer the reads the editor makes.
        // That is why the builders below set their replies first and call _editor last.
        _open();
    }
    // The suffix is empty for a request that can be sent and the uncarriable text otherwise. The
    // send functions append it to one input, so "Nota" goes out as it is or with the suffix behind
    // it.
    QCoro::Task<> write(bool carriable) override
    {
        // The task works on the parts by reference, so the screen has to live until the task is
        // done.
        return _write.send(*_parts, carriable ? QString() : uncarriable);
    }
    QString shown() const override { return _parts->editor.errorText().value_or(QString()); }
    // A write without a keeps check counts as keeping everything. Line.Delete relies on this, as
    // the user types nothing there.
    bool keepsTyped() const override { return !_write.keeps || _write.keeps(*_parts); }

private:
    void _open()
    {
        // Takes copies of the service pointer and the opened row, so _write stays whole for the
        // later calls of send and keeps.
        _parts = std::make_unique<EditorParts>(_service, _write.opened, _write.isNew);
        // Runs the event loop while it waits, which lets the replies arrive. If the limit passes
        // first the process is stopped, because a write on a half-read document would fail later
        // for a reason hard to trace.
        if (!QTest::qWaitFor([this] { return _write.ready(*_parts); }, TestSupport::waitLimitMs))
            qFatal("the document was not read");
    }

    std::shared_ptr<BrevantService> _service;
    EditorWrite _write;
    std::unique_ptr<EditorParts> _parts;
};

// The last step of the builders that use an EditorWrite: it blocks until the document is read, so
// any reply set after it would come too late for the opening.
std::unique_ptr<Screen> _editor(std::shared_ptr<BrevantService> service, EditorWrite write)
{
    return std::make_unique<EditorScreen>(std::move(service), std::move(write));
}

// --- the new document ----------------------------------------------------------

QCoro::Task<> _create(EditorParts &parts, QString bad)
{
    // The note is what sets the new document apart: document 17 on the server has the same
    // customer, type, series and date, with an empty note.
    parts.editor.setField(QStringLiteral("Observacoes"), QStringLiteral("Entregar de manhã") + bad);
    // The same call as in _update. The editor was opened as new here, and that makes it a
    // creation.
    co_await parts.editor.save();
}

// The server's documents whole: the customer's list gives a few fields of
// each, the header read the document as it was sent.
std::unique_ptr<Screen> _documentCreate(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                        std::shared_ptr<Server> server)
{
    // One document is there before the write, so finding a document of this customer and type in
    // the list proves nothing by itself.
    server->rows = {Row{{"Documento", "17"}, {"Entidade", "C1"}, {"Tipo", "FT"}, {"Tipo_Documento", "FT"},
                        {"Serie", "A"}, {"Data_Documento", "2025-03-12"}, {"Observacoes", ""}}};
    // The reply has to carry the number the server has just given, so it is made by the handler
    // along with the change and is not a fixed one.
    serveWriteAnswered(backend, "Document.Create", server, [](Server &held, const FakeBackend::Request &request) {
        Row made = sentFields(request);
        // Counted before the new row is added: with one document held the first creation gets 41
        // and a second one 42. No row is removed in this case, so the numbers stay distinct.
        const QString number = QString::number(40 + held.rows.size());
        made.insert("Documento", number);
        held.rows.append(made);
        return FakeBackend::okRows({Row{{"Documento", number}}});
    });
    // Lists the documents whose customer and type both match the request. The note is left out of
    // the listed fields, so telling the new document from 17 by its note takes a Document.Read of
    // it.
    backend.setResponder("Document.Query", [server](const FakeBackend::Request &request) {
        RowList listed;
        for (const Row &document : server->rows) {
            if (document.value(u"Entidade") == request.elementText("Entidade")
                && document.value(u"Tipo_Documento") == request.elementText("Tipo_Documento"))
                listed.append(Row{{"Documento", document.value(u"Documento")},
                                  {"Entidade", document.value(u"Entidade")},
                                  {"Tipo_Documento", document.value(u"Tipo_Documento")},
                                  {"Serie", document.value(u"Serie")},
                                  {"Data", document.value(u"Data_Documento") + " 00:00:00"}});
        }
        return FakeBackend::okRows(listed);
    });
    // The number asked for comes in the element named Query. A number the server does not hold
    // gets a reply without rows, not an error.
    backend.setResponder("Document.Read", [server](const FakeBackend::Request &request) {
        for (const Row &document : server->rows) {
            if (document.value(u"Documento") == request.elementText("Query"))
                return FakeBackend::okRows({document});
        }
        return FakeBackend::okRows({});
    });
    EditorWrite write{_create};
    // What the user starts a new document from. The customer, type, series and date match those of
    // document 17, which leaves the note to tell the two apart.
    write.opened = Row{{"Estado", "Novo"}, {"Entidade", "C1"}, {"Nome", "Padaria Central"},
                       {"Tipo", "FT"},     {"Serie", "A"},     {"Data", "2025-03-12"}};
    write.isNew = true;
    // Compares with the text without the suffix, so it speaks of the write whose request can be
    // carried.
    write.keeps = [](const EditorParts &parts) {
        return parts.editor.field("Observacoes") == u"Entregar de manhã";
    };
    return _editor(std::move(service), std::move(write));
}

// --- the document's lines ------------------------------------------------------

// A line as the line query gives it, with the request's values laid over
// it under the query's names.
Row _storedLine(const QString &id, const Row &sent = {})
{
    // The defaults agree with one another: 2 units at 1.50 make 3.00, and 23 percent VAT brings
    // the line to 3.69. The total is not worked out again when sent values are laid over, so it
    // stays 3.69 unless the request itself carries Total_Linha.
    Row line{{"Numero_Linha_Documento", id}, {"Linha", id},         {"Referencia", "PAO"},
             {"Descricao", "Pão"},           {"Quantidade", "2"},   {"Unidade", "UN"},
             {"Preco", "1.50"},              {"Desconto", "0"},     {"Codigo_Iva_Empresa", "NOR"},
             {"Taxa_IVA", "23"},             {"Armazem", "A1"},     {"Observacoes", ""},
             {"Total_Linha", "3.69"}};
    // A sent value replaces the default of the same name. Documento is passed over because the
    // line row has no such field, and IVA lands on Codigo_Iva_Empresa: IVA "RED" turns the default
    // "NOR" into "RED". Without that renaming the old code would still be read back.
    for (const auto &[name, value] : sent) {
        if (name != u"Documento")
            line.insert(name == u"IVA" ? QStringLiteral("Codigo_Iva_Empresa") : name, value);
    }
    return line;
}

// Fills the editor's own line inputs and creates the line from them. It needs no line read
// beforehand, so the default ready check is enough.
QCoro::Task<> _lineCreate(EditorParts &parts, QString bad)
{
    parts.editor.setField(QStringLiteral("LinhaProduto"), QStringLiteral("PAO"));
    parts.editor.setField(QStringLiteral("LinhaDescricao"), QStringLiteral("Pão") + bad);
    // Typed with a decimal comma, as the user writes it, while the stored lines give their price
    // with a point.
    parts.editor.setField(QStringLiteral("LinhaPreco"), QStringLiteral("1,5"));
    // The lines already held are the same product and description with the code NOR, so RED makes
    // the created line distinct from them.
    parts.editor.setField(QStringLiteral("LinhaIVA"), QStringLiteral("RED"));
    co_await parts.editor.lineEditor().createLine();
}

// The line dialog's edit of the first line: another VAT code and a note.
QCoro::Task<> _lineUpdate(EditorParts &parts, QString bad)
{
    // first() needs a line to be there, which the _linesRead check makes sure of before the write
    // starts.
    const Row line = parts.editor.lines().first();
    Row edited{{"Numero_Linha_Documento", line.value(u"Numero_Linha_Documento")}};
    // The edited row gets a value for each of the record's line keys, empty where the line has
    // none, so the dialog's answer is a complete line. The two changes come after this loop, which
    // would otherwise overwrite them with the values read.
    for (const QString &key : DocumentRecord::lineKeys())
        edited.insert(key, line.value(key, ""));
    edited.insert("IVA", "RED");
    edited.insert("Observacoes", "Sem glúten" + bad);
    // Queued before openLine, since the line dialog's answer is taken from here once the editor
    // asks.
    parts.windows->lines.enqueue(edited);
    co_await parts.editor.lineEditor().openLine(line);
}

// Deletes the first line read. The user types nothing for this, so the suffix travels in the note
// of a copy of the line. With an empty suffix the note is "", as the server holds it, and the line
// goes out as it was read.
QCoro::Task<> _lineDelete(EditorParts &parts, QString bad)
{
    Row line = parts.editor.lines().first();
    line.insert("Observacoes", bad);
    co_await parts.editor.lineEditor().deleteLine(line);
}

// The ready check of the line writes that start from lines().first(), which must not be called on
// an empty list. A loaded header alone does not promise that the lines are there.
bool _linesRead(const EditorParts &parts)
{
    return parts.editor.loaded() && !parts.editor.lines().isEmpty();
}

std::unique_ptr<Screen> _documentLines(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                       std::shared_ptr<Server> server, const QString &action)
{
    // A fixed header, because these writes change the lines and not the document's own row. The
    // lines come from the server's rows and so show what a write did.
    backend.setReply("Document.Read", DocumentEditorFixture::rowsReply({DocumentEditorFixture::header}));
    backend.setReply("Catalog.Read", DocumentEditorFixture::rowsReply({Row{{"Referencia", "PAO"}, {"Servico", "1"}}}));
    server->rows = {_storedLine("1"), _storedLine("2")};
    serveRead(backend, QStringLiteral("Document.Line.Query"), server);
    EditorWrite write;
    if (action == u"Document.Line.Create") {
        // The id the line gets is only known when the reply comes.
        serveWriteAnswered(backend, action, server, [](Server &held, const FakeBackend::Request &request) {
            // Taken before the line is added, so the first created line is number 3 after the two
            // held. This branch removes no line, so a number does not come up twice.
            const QString id = QString::number(held.rows.size() + 1);
            held.rows.append(_storedLine(id, sentFields(request)));
            return FakeBackend::okRows({Row{{"Numero_Linha_Documento", id}}});
        });
        write.send = _lineCreate;
        write.keeps = [](const EditorParts &parts) {
            return parts.editor.field("LinhaDescricao") == u"Pão" && parts.editor.field("LinhaIVA") == u"RED";
        };
    } else if (action == u"Document.Line.Update") {
        // The matching line is built again from the defaults of _storedLine with the sent values
        // on top, not merged with what was held. A field the request leaves out therefore goes
        // back to its default. A number that matches no line changes nothing.
        serveWrite(backend, action, server, [](Server &held, const FakeBackend::Request &request) {
            const Row sent = sentFields(request);
            for (Row &line : held.rows) {
                if (line.value(u"Numero_Linha_Documento") == sent.value(u"Numero_Linha_Documento"))
                    line = _storedLine(line.value(u"Numero_Linha_Documento"), sent);
            }
        });
        write.send = _lineUpdate;
        write.ready = _linesRead;
        // The dialog opened again with what was typed and what was found.
        write.keeps = [](const EditorParts &parts) {
            // The first setup is the dialog as the user opened it, so more than one means it was
            // opened again. The last must hold both changes and a message. One setup alone, even
            // with the right values, does not count.
            const QList<DocumentLineSetup> &shown = parts.windows->lineSetups;
            return shown.size() > 1 && shown.last().line.value(u"IVA") == u"RED"
                   && shown.last().line.value(u"Observacoes") == u"Sem glúten" && shown.last().message;
        };
    } else {
        // The branch for any action that is not the creation or the update, here Line.Delete. It
        // sets no keeps check, so keepsTyped() is true for it.
        serveWrite(backend, action, server, [](Server &held, const FakeBackend::Request &request) {
            const QString id = sentFields(request).value(u"Numero_Linha_Documento");
            // A number that no line has leaves the rows as they are, so deleting the same line
            // twice does no more than once.
            held.rows.removeIf([&id](const Row &line) { return line.value(u"Numero_Linha_Documento") == id; });
        });
        write.send = _lineDelete;
        write.ready = _linesRead;
    }
    return _editor(std::move(service), std::move(write));
}

// --- the document editor's payments -----------------------------------------

QCoro::Task<> _pay(EditorParts &parts, QString bad)
{
    // The payment inputs as the user fills them. The suffix goes on the deposit number, which the
    // keeps check does not look at: that one compares the amount and the account.
    parts.editor.setField(QStringLiteral("Pagamento_Valor"), QStringLiteral("10,00"));
    parts.editor.setField(QStringLiteral("Pagamento_Forma"), QStringLiteral("NU"));
    parts.editor.setField(QStringLiteral("Pagamento_Conta"), QStringLiteral("CX1"));
    parts.editor.setField(QStringLiteral("Pagamento_Numero_Deposito"), QStringLiteral("T1") + bad);
    co_await parts.editor.actions().savePayment();
}

std::unique_ptr<Screen> _documentPayment(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                         std::shared_ptr<Server> server)
{
    backend.setReply("Document.Read", DocumentEditorFixture::rowsReply({DocumentEditorFixture::header}));
    serveWrite(
        backend, "Document.Payment.Save", server,
        [](Server &held, const FakeBackend::Request &request) {
            const Row sent = sentFields(request);
            // The payment is stored under the names the payment query uses, not those sent:
            // Pagamento_Forma becomes Tipo_Pagamento and Pagamento_Valor becomes Valor. Stored
            // under the sent names, it would be read back without its values. The reply gives the
            // document and not the payment, so which payment was saved has to be seen in the list.
            held.rows.append(Row{{"Tipo_Pagamento", sent.value(u"Pagamento_Forma")},
                                 {"Valor", sent.value(u"Pagamento_Valor")},
                                 {"Banco", ""},
                                 {"Numero", ""},
                                 {"Numero_Deposito", sent.value(u"Pagamento_Numero_Deposito")},
                                 {"Conta", sent.value(u"Pagamento_Conta")},
                                 {"Data_Pagamento", sent.value(u"Pagamento_Data")}});
        },
        FakeBackend::okRows({Row{{"Gravado", "1"}, {"Documento", "17"}}}));
    serveRead(backend, QStringLiteral("Document.Payment.Query"), server);
    EditorWrite write{_pay};
    // Asks whether the payments have been read, not whether there are any. This builder puts none
    // on the server, and the editor must still become ready.
    write.ready = [](const EditorParts &parts) {
        return parts.editor.loaded() && parts.editor.sections().rows(DocumentSection::payments);
    };
    write.keeps = [](const EditorParts &parts) {
        return parts.editor.field("Pagamento_Valor") == u"10,00" && parts.editor.field("Pagamento_Conta") == u"CX1";
    };
    return _editor(std::move(service), std::move(write));
}

// --- the document editor's header, close and cancellation ---------------------

// A write that sends the header: the server keeps every field it carries.
void _keepFields(Server &held, const FakeBackend::Request &request)
{
    // Fields the request does not carry keep their value, and new names are added. It writes to
    // the first row, so the server must hold the header before a request comes.
    for (const auto &[name, value] : sentFields(request))
        held.rows.first().insert(name, value);
}

// The same input and call as _create, on a document that is already there, so the save goes out as
// an update.
QCoro::Task<> _update(EditorParts &parts, QString bad)
{
    parts.editor.setField(QStringLiteral("Observacoes"), QStringLiteral("Entregar de manhã") + bad);
    co_await parts.editor.save();
}

QCoro::Task<> _close(EditorParts &parts, QString bad)
{
    // The note is changed without being saved first, so the close itself has to carry it. The
    // colleague's close has another note, "Fim de mês", and that is what sets the two apart.
    parts.editor.setField(QStringLiteral("Observacoes"), QStringLiteral("Fim") + bad);
    co_await parts.editor.actions().finalise();
}

QCoro::Task<> _cancel(EditorParts &parts, QString bad)
{
    // Queued before cancel(), which asks for the reason through the windows. The suffix is on the
    // reason because it is the one thing the user types here.
    parts.windows->reasons.enqueue(QStringLiteral("Erro de preço") + bad);
    co_await parts.editor.actions().cancel();
}

std::unique_ptr<Screen> _documentHeader(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                        std::shared_ptr<Server> server, const QString &action)
{
    // The handlers below write to this row through first(), so it has to be set before any request
    // is served.
    server->rows = {DocumentEditorFixture::header};
    EditorWrite write;
    if (action == u"Document.Update") {
        serveWrite(backend, action, server, _keepFields);
        write.send = _update;
        write.keeps = [](const EditorParts &parts) {
            return parts.editor.field("Observacoes") == u"Entregar de manhã";
        };
    } else if (action == u"Document.Close") {
        // Any close marks the document as closed, whoever sent it, so Fechado alone does not say
        // whose it was. The fields kept from the request do.
        serveWrite(
            backend, action, server,
            [](Server &held, const FakeBackend::Request &request) {
                _keepFields(held, request);
                held.rows.first().insert("Fechado", "1");
            },
            FakeBackend::okRows({Row{{"Fechado", "1"}}}));
        backend.setReply("Document.Print.Query", FakeBackend::okRows({Row{{"Documento", "17"}, {"Relatorio", "FT"}}}));
        write.send = _close;
        write.keeps = [](const EditorParts &parts) { return parts.editor.field("Observacoes") == u"Fim"; };
    } else {
        // As with the close, Anulado is set for any cancellation, and the reason kept with the
        // request's fields is what tells one from another.
        serveWrite(backend, action, server, [](Server &held, const FakeBackend::Request &request) {
            _keepFields(held, request);
            held.rows.first().insert("Anulado", "1");
        });
        write.send = _cancel;
        // The reason dialog opens with it again.
        write.keeps = [](const EditorParts &parts) { return parts.editor.actions().typedReason() == u"Erro de preço"; };
    }
    // Served from the server's rows and not from a fixed reply, so the editor's next read shows
    // the changed header. It must be set before _editor, which reads the document.
    serveRead(backend, QStringLiteral("Document.Read"), server);
    return _editor(std::move(service), std::move(write));
}

// --- the document's seals, files and bills -------------------------------------

QCoro::Task<> _seal(EditorParts &parts, QString bad)
{
    // The seal's number is an input of the editor, but the saving belongs to the complement, which
    // reads the input from there.
    parts.editor.setField(QStringLiteral("Lacre_Numero"), QStringLiteral("L-77") + bad);
    co_await parts.complement.saveSeal();
}

// Types the number of bills and leaves their value, start and spacing as the editor has them. The
// suffix goes on the document's note, so the quantity remains a plain number.
QCoro::Task<> _bills(EditorParts &parts, QString bad)
{
    parts.editor.setField(QStringLiteral("Duplicata_Quantidade"), QStringLiteral("2"));
    parts.editor.setField(QStringLiteral("Observacoes"), QStringLiteral("Nota") + bad);
    co_await parts.complement.createDuplicates();
}

// The section a panel's write adds to.
std::unique_ptr<Screen> _documentSection(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                         std::shared_ptr<Server> server, const QString &action)
{
    backend.setReply("Document.Read", DocumentEditorFixture::rowsReply({DocumentEditorFixture::header}));
    EditorWrite write;
    // Starts as the seals and is changed in the other branch. The ready check further down copies
    // it, so it has to be settled before that lambda is made.
    DocumentSection section = DocumentSection::seals;
    if (action == u"Document.Seal.Save") {
        serveWrite(backend, action, server, [](Server &held, const FakeBackend::Request &request) {
            // The date and user are fixed values, so the seal's number is the one field that
            // follows the request.
            held.rows.append(Row{{"Lacres", sentFields(request).value(u"Lacres")}, {"Data", "2026-01-02"}, {"UserID", "ana"}});
        });
        serveRead(backend, QStringLiteral("Document.Seal.Query"), server);
        write.send = _seal;
        write.keeps = [](const EditorParts &parts) { return parts.editor.field("Lacre_Numero") == u"L-77"; };
    } else {
        section = DocumentSection::duplicates;
        // One bill is there before the write, so the section is not empty and the new bills have
        // something to replace.
        server->rows = {Row{{"Sequencia", "1"}, {"Valor", "1234.50"}, {"Data_Vencimento", "2024-05-31"}}};
        // The bills made again as a whole from what the request asks.
        serveWriteAnswered(backend, action, server, [](Server &held, const FakeBackend::Request &request) {
            const Row sent = sentFields(request);
            const int quantity = sent.value(u"Duplicata_Quantidade").toInt();
            const double each = sent.value(u"Duplicata_Valor").replace(u',', u'.').toDouble() / quantity;
            const QDate start = QDate::fromString(sent.value(u"Duplicata_Inicio"), Qt::ISODate);
            const int spacing = sent.value(u"Duplicata_Espacamento").toInt();
            // The old bills go before the new ones are made, so the same request sent twice leaves
            // the same bills and not twice as many.
            held.rows.clear();
            for (int n = 1; n <= quantity; ++n) {
                // Counted from 1, so the first bill falls due one spacing after the start and not
                // on it. A start of 2024-05-01 with 30 days between gives 2024-05-31 and
                // 2024-06-30. The protest date is counted from each bill's own due date.
                const QDate due = start.addDays(qint64(n) * spacing);
                held.rows.append(Row{{"Sequencia", QString::number(n)},
                                     {"Valor", QString::number(each, 'f', 2)},
                                     {"Data_Vencimento", due.toString(Qt::ISODate)},
                                     {"Data_Protesto", due.addDays(sent.value(u"Duplicata_Protesto").toInt()).toString(Qt::ISODate)}});
            }
            return FakeBackend::okRows({Row{{"Documento", "17"}, {"Quantidade_Criada", QString::number(quantity)}}});
        });
        serveRead(backend, QStringLiteral("Document.Duplicate.Query"), server);
        write.send = _bills;
        write.keeps = [](const EditorParts &parts) { return parts.editor.field("Duplicata_Quantidade") == u"2"; };
    }
    // Holds the section by value, since the local variable is gone by the time the screen asks.
    write.ready = [section](const EditorParts &parts) {
        return parts.editor.loaded() && parts.editor.sections().rows(section);
    };
    return _editor(std::move(service), std::move(write));
}

// "ADICIONAR" of a file chosen from disk.
class DocumentFileScreen : public Screen {
public:
    // The chooser and the editor's parts are made first; the body then puts the chooser in place,
    // writes the file and waits for the files section. The chooser is not asked before write(), so
    // setting it after the editor is made is early enough.
    DocumentFileScreen(std::shared_ptr<BrevantService> service)
        : _chooser(std::make_shared<MemoryFileChooser>()), _parts(std::move(service), _document, false)
    {
        FileChooser::setInstance(_chooser);
        QFile file(_folder.filePath(QStringLiteral("Fatura.pdf")));
        // A short write counts as a failure too: the content has 6 bytes, and write() gives the
        // number taken.
        if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1") != 6)
            qFatal("the file was not written");
        // The path outlives the QFile object, which is closed at the end of the constructor. The
        // content is therefore on disk before write() lets the editor read it.
        _path = file.fileName();
        if (!QTest::qWaitFor([this] { return _parts.editor.loaded() && _parts.editor.sections().rows(DocumentSection::files); },
                             TestSupport::waitLimitMs))
            qFatal("the document was not read");
    }
    // The order is the user's: the path is queued for the chooser, the choice is awaited, then the
    // description is typed and the file saved. Queued later, the path would not be there when
    // chooseFile asks for it.
    QCoro::Task<> write(bool carriable) override
    {
        _chooser->enqueue(_path);
        co_await _parts.complement.chooseFile();
        _parts.editor.setField(QStringLiteral("Ficheiro_Descricao"),
                               QStringLiteral("Fatura") + (carriable ? QString() : uncarriable));
        co_await _parts.complement.saveFile();
    }
    QString shown() const override { return _parts.editor.errorText().value_or(QString()); }
    // Overridden because a refused file is shown with words of its own in front of the server's
    // reason.
    QString refusedWords() const override { return QStringLiteral("Erro ao anexar ficheiro: A referência não existe."); }
    // Both parts of the input must remain, the chosen file and its description, so that the user
    // could send again without choosing anew.
    bool keepsTyped() const override
    {
        return _parts.complement.hasChosenFile() && _parts.editor.field("Ficheiro_Descricao") == u"Fatura";
    }

private:
    // Removes the file together with the folder when it is destroyed. It is declared first and so
    // goes last, after the editor that may have read from it.
    QTemporaryDir _folder;
    QString _path;
    std::shared_ptr<MemoryFileChooser> _chooser;
    EditorParts _parts;
};

std::unique_ptr<Screen> _documentFile(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server)
{
    backend.setReply("Document.Read", DocumentEditorFixture::rowsReply({DocumentEditorFixture::header}));
    serveWrite(
        backend, "Document.File.Save", server,
        [](Server &held, const FakeBackend::Request &request) {
            const Row sent = sentFields(request);
            // The content is decoded to count its bytes: the list gives a size and not the
            // content. This write's file has 6 bytes and the colleague's "%PDF-1.7 outro" has 14,
            // so the size tells them apart even with the same name and description.
            const QByteArray content = QByteArray::fromBase64(sent.value(u"Ficheiro_Conteudo").toLatin1());
            held.rows.append(Row{{"Nome_Ficheiro", sent.value(u"Ficheiro_Nome")},
                                 {"Descricao", sent.value(u"Ficheiro_Descricao")},
                                 {"Tipo_Ficheiro", sent.value(u"Ficheiro_Tipo")},
                                 {"Tamanho_Ficheiro", QString::number(content.size())},
                                 {"Data", "2026-01-02"},
                                 {"UserID", "ana"}});
        },
        FakeBackend::okRows({Row{{"Ficheiro", "55"}}}));
    serveRead(backend, QStringLiteral("Document.File.Query"), server);
    return std::make_unique<DocumentFileScreen>(std::move(service));
}

// --- the document editor's commands ------------------------------------------

QCoro::Task<> _command(EditorParts &parts, QString bad, QString action)
{
    parts.editor.setField(QStringLiteral("Observacoes"), QStringLiteral("Nota") + bad);
    // The inputs of the different commands are filled together, whichever one is run, and the
    // server's handlers read the one they need: 5 for Line.Copy, 10 for the discount, C2 for the
    // move and the copy.
    parts.editor.setField(QStringLiteral("ComandoNumeroCopiar"), QStringLiteral("5"));
    parts.editor.setField(QStringLiteral("ComandoDesconto"), QStringLiteral("10"));
    parts.editor.setField(QStringLiteral("ComandoEntidadeDestino"), QStringLiteral("C2"));
    // Set before the command, which asks for confirmation first. The cast is not checked, so the
    // dialogs in place must be the ScriptedDialogs.
    std::static_pointer_cast<ScriptedDialogs>(Dialogs::instance())->setNextAnswer(true);
    co_await parts.complement.confirmCommand(DocumentEditorFixture::command(action), QStringLiteral("Confirmar comando"),
                                             nullptr);
}

EditorWrite _commandWrite(const QString &action)
{
    EditorWrite write;
    // The lambda keeps its own copy of the action and hands another to the coroutine, so nothing
    // refers to the builder's parameter after it returns.
    write.send = [action](EditorParts &parts, QString bad) { return _command(parts, std::move(bad), action); };
    // The destination is typed for every command built here, so this one check serves them all,
    // also those that do not use it.
    write.keeps = [](const EditorParts &parts) { return parts.editor.field("ComandoEntidadeDestino") == u"C2"; };
    return write;
}

// A command that changes the document's lines: Line.Copy adds those of the
// document asked for, Lines.Delete takes all of the document asked for.
std::unique_ptr<Screen> _documentLinesCommand(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                              std::shared_ptr<Server> server, const QString &action)
{
    backend.setReply("Document.Read", DocumentEditorFixture::rowsReply({DocumentEditorFixture::header}));
    server->rows = {DocumentEditorFixture::line("1", "PAO"), DocumentEditorFixture::line("2", "BOLO")};
    serveWrite(backend, action, server, [action](Server &held, const FakeBackend::Request &request) {
        const Row sent = sentFields(request);
        // The lines go only when the request names document 17. The colleague's names 18, and then
        // the lines stay, which shows that this write was not done.
        if (action == u"Document.Lines.Delete") {
            if (sent.value(u"Documento") == u"17")
                held.rows.clear();
            return;
        }
        // The new line takes the next number, 3 after the two held, and its description names the
        // source: "Da fatura 5" for this write and "Da fatura 6" for the colleague's. Each further
        // copy adds one more line.
        Row copied = DocumentEditorFixture::line(QString::number(held.rows.size() + 1), "BROA");
        copied.insert("Descricao", "Da fatura " + sent.value(u"ComandoNumeroCopiar"));
        held.rows.append(copied);
    });
    serveRead(backend, QStringLiteral("Document.Line.Query"), server);
    return _editor(std::move(service), _commandWrite(action));
}

// A command that changes the header: the discount its total, the move its
// entity.
std::unique_ptr<Screen> _documentHeaderCommand(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                               std::shared_ptr<Server> server, const QString &action)
{
    server->rows = {DocumentEditorFixture::header};
    serveWrite(backend, action, server, [action](Server &held, const FakeBackend::Request &request) {
        const Row sent = sentFields(request);
        // The move replaces the entity and leaves the total alone, so C2 or C3 in the header tells
        // which move was done.
        if (action == u"Document.Move") {
            held.rows.first().insert("Entidade", sent.value(u"ComandoEntidadeDestino"));
            return;
        }
        // Counted from the fixed 1234.5 and not from the total held: 10 percent gives 1111.05 and
        // the colleague's 20 percent gives 987.60. A value that is not a number counts as 0 and
        // leaves the full total.
        const double discount = sent.value(u"ComandoDesconto").toDouble();
        held.rows.first().insert("Valor_Total", QString::number(1234.5 * (1 - discount / 100), 'f', 2));
    });
    serveRead(backend, QStringLiteral("Document.Read"), server);
    return _editor(std::move(service), _commandWrite(action));
}

// A command that makes another document, whose number the reply does not
// give: the server's rows are the documents made, which this editor never
// reads.
std::unique_ptr<Screen> _documentElsewhere(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                           std::shared_ptr<Server> server, const QString &action)
{
    // The header is fixed and the server's rows are not served to any read, so what this editor
    // reads is the same whether or not the document was made.
    backend.setReply("Document.Read", DocumentEditorFixture::rowsReply({DocumentEditorFixture::header}));
    serveWrite(backend, action, server, [action](Server &held, const FakeBackend::Request &request) {
        const Row sent = sentFields(request);
        // A copy goes to the destination typed, and a duplicate stays with the customer C1
        // although the destination input is filled then too.
        const QString entity = action == u"Document.Copy" ? sent.value(u"ComandoEntidadeDestino") : QStringLiteral("C1");
        // Numbered from 30 on, counted before the row is added, and so apart from document 17.
        // Origem keeps the source, which separates a duplicate of 17 from the colleague's of 18.
        held.rows.append(Row{{"Documento", QString::number(30 + held.rows.size())},
                             {"Origem", sent.value(u"Documento")},
                             {"Entidade", entity}});
    });
    return _editor(std::move(service), _commandWrite(action));
}

// --- the document deletion dialog ---------------------------------------------

class DocumentDeleteScreen : public Screen {
public:
    // The two callbacks read _row when they are run, not when the dialog is made. write() must
    // therefore fill it before runDelete, and it has to outlive the dialog, which its place above
    // _dialog ensures.
    explicit DocumentDeleteScreen(std::shared_ptr<BrevantService> service)
        : _dialog(
              QStringLiteral("17"), QStringLiteral("pt"),
              [this, service] { return DocumentEditorFixture::documents(service).remove(_row); },
              [this, service] { return DocumentEditorFixture::documents(service).rereadRemoved(_row); })
    {
        // Shown at once, since keepsTyped() goes by whether the dialog is visible and would be
        // false for one never opened.
        _dialog.show();
    }
    QCoro::Task<> write(bool carriable) override
    {
        // The deletion has no input of its own, so the suffix is put on the change date that
        // travels with the document's row.
        _row = Row{{"Documento", "17"},
                   {"Data_Alteracao", QStringLiteral("2026-01-02 03:04:05") + (carriable ? QString() : uncarriable)}};
        return _dialog.runDelete();
    }
    QString shown() const override { return _dialog.errorText().value_or(QString()); }
    // The dialog stays open on anything but a deletion done.
    bool keepsTyped() const override { return _dialog.isVisible(); }

private:
    Row _row;
    DocumentDeleteDialog _dialog;
};

std::unique_ptr<Screen> _documentDelete(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                        std::shared_ptr<Server> server)
{
    server->rows = {DocumentEditorFixture::header};
    serveWrite(
        backend, "Document.Delete", server,
        [](Server &held, const FakeBackend::Request &request) {
            const QString id = sentFields(request).value(u"Documento");
            // Removes the document the request names. After the deletion of 17 the read finds no
            // row, while the colleague's deletion of 18 leaves 17 in place.
            held.rows.removeIf([&id](const Row &document) { return document.value(u"Documento") == id; });
        },
        FakeBackend::okRows({Row{{"Documento", "17"}, {"Eliminado", "1"}}}));
    serveRead(backend, QStringLiteral("Document.Read"), server);
    return std::make_unique<DocumentDeleteScreen>(std::move(service));
}

// `readsFirst`: the screen reads the data as the write goes out; `barred`:
// after an outcome it cannot tell, the editor sends it no more.
template<typename Open>
Case _row(const char *write, const char *read, Open open, Colleague colleague, bool readsFirst = false,
          QString unfound = {}, bool barred = false)
{
    // These four are given by position and so depend on the order of Case's members; the rest are
    // set by name. Open is a template parameter so that a plain builder and a lambda can both be
    // passed.
    Case one{QString::fromLatin1(write), QString::fromLatin1(read), std::move(open), std::move(unfound)};
    one.colleague = std::move(colleague);
    one.readsFirst = readsFirst;
    one.barredWhenUnclear = barred;
    return one;
}

} // namespace

// Each row joins a write, the read that shows its result, the function that sets up the backend
// and opens the screen, and the change a colleague might make meanwhile. The builders are stored
// here and not run, so making the table opens no editor. The table is made on the first call and
// the same one is returned from then on.
const Cases &WriteTable::documentWrites()
{
    using Service = std::shared_ptr<BrevantService>;
    using Held = std::shared_ptr<Server>;
    // Taken from the service's own texts, so the expected words follow them if they change.
    const QString unclear = WriteOutcomes::rereadText(WriteOutcomes::Reread::unclear);
    // Each colleague's value is one the data must tell apart from this
    // write's: another customer's note, account, reason, description, VAT
    // code, file, spacing of the bills; another document or line; another
    // source, discount or destination.
    static const Cases cases{
        // "CRIAR DOCUMENTO" and "Gravar" stay held in the editor while the
        // data cannot tell: the user checks the list or the payments first.
        {"document Create",
         _row("Document.Create", "Document.Query", _documentCreate, {"Observacoes", "Entregar à tarde"}, true, {},
              true)},
        {"document Payment.Save",
         _row("Document.Payment.Save", "Document.Payment.Query", _documentPayment, {"Pagamento_Conta", "CX2"}, true,
              {}, true)},
        {"document Close",
         _row("Document.Close", "Document.Read",
              [](FakeBackend &b, Service service, Held server) {
                  // Several writes share a builder, and the lambda gives it the action. This must
                  // be the same name as the row's write: the builders treat any name they do not
                  // test for as their last branch, so a misspelt one would set up another write.
                  return _documentHeader(b, service, server, "Document.Close");
              },
              {"Observacoes", "Fim de mês"})},
        {"document Cancel",
         _row("Document.Cancel", "Document.Read",
              [](FakeBackend &b, Service service, Held server) {
                  return _documentHeader(b, service, server, "Document.Cancel");
              },
              {"Motivo", "Engano no cliente"})},
        {"document Update",
         _row("Document.Update", "Document.Read",
              [](FakeBackend &b, Service service, Held server) {
                  return _documentHeader(b, service, server, "Document.Update");
              },
              {"Observacoes", "Entregar à tarde"})},
        {"document Seal.Save",
         _row("Document.Seal.Save", "Document.Seal.Query",
              [](FakeBackend &b, Service service, Held server) {
                  return _documentSection(b, service, server, "Document.Seal.Save");
              },
              {"Lacres", "L-78"}, true)},
        {"document File.Save",
         _row("Document.File.Save", "Document.File.Query", _documentFile,
              {"Ficheiro_Conteudo", QString::fromLatin1(QByteArray("%PDF-1.7 outro").toBase64())}, true)},
        {"document Duplicate.Create",
         _row("Document.Duplicate.Create", "Document.Duplicate.Query",
              [](FakeBackend &b, Service service, Held server) {
                  // The spacing changes the due dates and not the number or value of the bills, so
                  // a check by count or total could not tell the two writes apart.
                  return _documentSection(b, service, server, "Document.Duplicate.Create");
              },
              {"Duplicata_Espacamento", "30"}, true)},
        // Lines copied and a discount cannot be told from a colleague's
        // change: held, since a second one would double them.
        {"document Line.Copy",
         _row("Document.Line.Copy", "Document.Line.Query",
              [](FakeBackend &b, Service service, Held server) {
                  return _documentLinesCommand(b, service, server, "Document.Line.Copy");
              },
              {"ComandoNumeroCopiar", "6"}, true, unclear)},
        {"document Lines.Delete",
         _row("Document.Lines.Delete", "Document.Line.Query",
              [](FakeBackend &b, Service service, Held server) {
                  return _documentLinesCommand(b, service, server, "Document.Lines.Delete");
              },
              {"Documento", "18"}, true)},
        {"document Discount.Save",
         _row("Document.Discount.Save", "Document.Read",
              [](FakeBackend &b, Service service, Held server) {
                  return _documentHeaderCommand(b, service, server, "Document.Discount.Save");
              },
              {"ComandoDesconto", "20"}, true, unclear)},
        {"document Move",
         _row("Document.Move", "Document.Read",
              [](FakeBackend &b, Service service, Held server) {
                  return _documentHeaderCommand(b, service, server, "Document.Move");
              },
              {"ComandoEntidadeDestino", "C3"}, true)},
        {"document Copy",
         _row("Document.Copy", "Document.Read",
              [](FakeBackend &b, Service service, Held server) {
                  // The read named here gives this document's header, which a copy does not
                  // change. The message therefore sends the user to the destination's documents
                  // instead of saying whether the copy was made.
                  return _documentElsewhere(b, service, server, "Document.Copy");
              },
              {"ComandoEntidadeDestino", "C3"}, false,
              QStringLiteral("O servidor não deu uma resposta clara: o documento pode ter sido copiado. Veja os "
                             "documentos da entidade de destino antes de repetir."))},
        {"document Duplicate",
         _row("Document.Duplicate", "Document.Read",
              [](FakeBackend &b, Service service, Held server) {
                  return _documentElsewhere(b, service, server, "Document.Duplicate");
              },
              {"Documento", "18"}, false,
              QStringLiteral("O servidor não deu uma resposta clara: o documento pode ter sido duplicado. Veja a "
                             "lista de documentos antes de repetir."))},
        {"document Delete", _row("Document.Delete", "Document.Read", _documentDelete, {"Documento", "18"})},
        {"document Line.Create",
         _row("Document.Line.Create", "Document.Line.Query",
              [](FakeBackend &b, Service service, Held server) {
                  return _documentLines(b, service, server, "Document.Line.Create");
              },
              {"Descricao", "Pão de forma"}, true)},
        {"document Line.Update",
         _row("Document.Line.Update", "Document.Line.Query",
              [](FakeBackend &b, Service service, Held server) {
                  // Three VAT codes are in play: NOR as stored, RED from this write and ISE from
                  // the colleague's. Finding that the line has changed is thus not enough; it must
                  // hold RED.
                  return _documentLines(b, service, server, "Document.Line.Update");
              },
              {"IVA", "ISE"})},
        {"document Line.Delete",
         _row("Document.Line.Delete", "Document.Line.Query",
              [](FakeBackend &b, Service service, Held server) {
                  return _documentLines(b, service, server, "Document.Line.Delete");
              },
              {"Numero_Linha_Documento", "2"})},
    };
    return cases;
}
