// The write table's rows for the document editor, its commands and its deletion.
#include "write_table.h"

#include "../../screens/documents/document_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/documents/document_complement.h"
#include "screens/documents/document_delete_dialog.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "services/documents/document_delete.h"
#include "widgets/dialogs.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

using namespace WriteTable;

namespace {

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
        _editor.setField(QStringLiteral("LinhaDescricao"), QStringLiteral("Pão") + (carriable ? QString() : uncarriable));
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
    serveWriteAnswered(backend, "Document.Line.Create", server, [](Server &held, const FakeBackend::Request &request) {
        const QString id = QString::number(held.rows.size() + 1);
        Row line = request.children("xml");
        line.insert("Numero_Linha_Documento", id);
        held.rows.append(line);
        return FakeBackend::okRows({Row{{"Numero_Linha_Documento", id}}});
    });
    serveRead(backend, QStringLiteral("Document.Line.Query"), server);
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
                         QStringLiteral("T1") + (carriable ? QString() : uncarriable));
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
    serveWrite(
        backend, "Document.Payment.Save", server,
        [](Server &held, const FakeBackend::Request &) { held.rows.append(Row{{"Valor", "10.00"}}); },
        FakeBackend::okRows({Row{{"Gravado", "1"}, {"Documento", "17"}}}));
    serveRead(backend, QStringLiteral("Document.Payment.Query"), server);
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
        const QString bad = carriable ? QString() : uncarriable;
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
    serveWrite(
        backend, close ? "Document.Close" : "Document.Cancel", server,
        [flag](Server &held, const FakeBackend::Request &) { held.rows.first().insert(flag, "1"); },
        FakeBackend::okRows({Row{{flag, "1"}}}));
    serveRead(backend, QStringLiteral("Document.Read"), server);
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
                         QStringLiteral("Entregar de manhã") + (carriable ? QString() : uncarriable));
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
    serveWrite(backend, "Document.Update", server, [](Server &held, const FakeBackend::Request &request) {
        held.rows.first().insert("Observacoes", request.elementText("Observacoes"));
    });
    serveRead(backend, QStringLiteral("Document.Read"), server);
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
        _editor.setField(QStringLiteral("Lacre_Numero"), QStringLiteral("L-77") + (carriable ? QString() : uncarriable));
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
        _editor.setField(QStringLiteral("Observacoes"), QStringLiteral("Nota") + (carriable ? QString() : uncarriable));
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
    serveWrite(backend, action, server, [action](Server &held, const FakeBackend::Request &) {
        if (action == u"Document.Lines.Delete")
            held.rows.clear();
        else
            held.rows.append(DocumentEditorFixture::line(QString::number(held.rows.size() + 1), "BROA"));
    });
    serveRead(backend, QStringLiteral("Document.Line.Query"), server);
    return std::make_unique<DocumentCommandScreen>(std::move(service), action);
}

// A command that changes the header: the discount its totals, the move its
// entity.
std::unique_ptr<Screen> _documentHeaderCommand(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                               std::shared_ptr<Server> server, const QString &action)
{
    server->rows = {DocumentEditorFixture::header};
    serveWrite(backend, action, server, [action](Server &held, const FakeBackend::Request &request) {
        if (action == u"Document.Move")
            held.rows.first().insert("Entidade", request.elementText("ComandoEntidadeDestino"));
        else
            held.rows.first().insert("Valor_Total", "1.111,05");
    });
    serveRead(backend, QStringLiteral("Document.Read"), server);
    return std::make_unique<DocumentCommandScreen>(std::move(service), action);
}

// A command that makes another document, whose number the reply does not
// give: the server's rows are that other entity's documents, which this
// editor never reads.
std::unique_ptr<Screen> _documentElsewhere(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                           std::shared_ptr<Server> server, const QString &action)
{
    backend.setReply("Document.Read", DocumentEditorFixture::rowsReply({DocumentEditorFixture::header}));
    serveWrite(backend, action, server, [](Server &held, const FakeBackend::Request &) {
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
                   {"Data_Alteracao", QStringLiteral("2026-01-02 03:04:05") + (carriable ? QString() : uncarriable)}};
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
    serveWrite(
        backend, "Document.Delete", server, [](Server &held, const FakeBackend::Request &) { held.rows.clear(); },
        FakeBackend::okRows({Row{{"Documento", "17"}, {"Eliminado", "1"}}}));
    serveRead(backend, QStringLiteral("Document.Read"), server);
    return std::make_unique<DocumentDeleteScreen>(std::move(service));
}


} // namespace

const Cases &WriteTable::documentWrites()
{
    static const Cases cases{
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
              serveWrite(b, "Document.Seal.Save", server, [](Server &held, const FakeBackend::Request &request) {
                  held.rows.append(Row{{"Lacres", request.elementText("Lacres")}});
              });
              serveRead(b, "Document.Seal.Query", server);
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
        {"document Line.Create",
         {"Document.Line.Create", "Document.Line.Query",
          [](FakeBackend &b, auto service, auto server) { return _documentLine(b, service, server); }}},
    };
    return cases;
}
