#pragma once

// The document editor over a real client, as the workspace hands it its
// documents service, and stand-ins for the windows it asks through (reason,
// line dialog, product pick, print).
#include "fake_backend.h"

#include "screens/documents/document_editor_controller.h"
#include "task_runner.h"
#include "services/client/brevant_service.h"
#include "services/documents/document_service.h"

#include <QHash>
#include <QQueue>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace DocumentEditorFixture {

inline const BrevantSession session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                                    QStringLiteral("Loja"), QStringLiteral("ana")};

inline DocumentService documents(std::shared_ptr<BrevantService> service)
{
    return DocumentService(std::move(service), session);
}

// The command a test names by the action it sends.
inline DocumentAction command(const QString &action)
{
    static const QHash<QString, DocumentAction> commands{{"Document.Line.Copy", DocumentAction::copyLines},
                                                         {"Document.Discount.Save", DocumentAction::discount},
                                                         {"Document.Lines.Delete", DocumentAction::deleteLines},
                                                         {"Document.Move", DocumentAction::move},
                                                         {"Document.Copy", DocumentAction::copy},
                                                         {"Document.Duplicate", DocumentAction::duplicate}};
    return commands.value(action, DocumentAction::finalise);
}

// What the windows answer, and what they were shown.
struct Windows {
    QQueue<std::optional<QString>> reasons;
    // The reason each reason dialog opened with.
    QStringList reasonsOffered;
    QQueue<std::optional<Row>> lines;
    QQueue<std::optional<Row>> products;
    QList<DocumentLineSetup> lineSetups;
    QList<RowPickRequest> productRequests;
    RowList printed;
    // The listed documents the editor asked the workspace to open.
    RowList opened;
};

inline QCoro::Task<bool> _opened(std::shared_ptr<Windows> windows, Row row)
{
    windows->opened.append(row);
    co_return true;
}

inline QCoro::Task<std::optional<QString>> _reason(std::shared_ptr<Windows> windows, QString typed)
{
    windows->reasonsOffered.append(typed);
    co_return windows->reasons.isEmpty() ? std::nullopt : windows->reasons.dequeue();
}

inline QCoro::Task<std::optional<Row>> _line(std::shared_ptr<Windows> windows, DocumentLineSetup setup)
{
    windows->lineSetups.append(setup);
    co_return windows->lines.isEmpty() ? std::nullopt : windows->lines.dequeue();
}

inline QCoro::Task<std::optional<Row>> _product(std::shared_ptr<Windows> windows, RowPickRequest request)
{
    windows->productRequests.append(request);
    co_return windows->products.isEmpty() ? std::nullopt : windows->products.dequeue();
}

inline QCoro::Task<> _print(std::shared_ptr<Windows> windows, Row row)
{
    windows->printed.append(row);
    co_return;
}

inline DocumentEditorController::Presenters presenters(std::shared_ptr<Windows> windows)
{
    return {
        [windows](QString typed) { return _reason(windows, std::move(typed)); },
        [windows](DocumentLineSetup setup) { return _line(windows, std::move(setup)); },
        [windows](RowPickRequest request) { return _product(windows, std::move(request)); },
        [windows](Row row) { return _print(windows, std::move(row)); },
    };
}

inline FakeBackend::Reply rowsReply(const RowList &rows, int delayMs = 0)
{
    FakeBackend::Reply reply = FakeBackend::ok(FakeBackend::rows(rows));
    reply.delayMs = delayMs;
    return reply;
}

// The fields a request sent after its Action, Version, Query and Page.
inline Row sentFields(const FakeBackend::Request &request)
{
    Row fields = request.children(QStringLiteral("xml"));
    for (const char16_t *name : {u"Action", u"Version", u"Query", u"Page"})
        fields.remove(name);
    return fields;
}


// A listed document, its three lines as the line query gives them.
inline const Row header{{"Documento", "17"},          {"Nome", "Padaria Central"}, {"Entidade", "C1"},
                  {"Data_Documento", "2024-05-01"}, {"Data_Vencimento", "2024-05-31"}, {"Tipo_Documento", "FT"},
                  {"Serie", "A"},               {"Estado", "Aberto"},         {"Valor_Total", "1.234,50"}};

inline Row line(const QString &id, const QString &reference)
{
    return Row{{"Numero_Linha_Documento", id}, {"Linha", id},        {"Referencia", reference},
               {"Descricao", "Pão"},            {"Quantidade", "2"}, {"Preco", "1,50"}};
}

inline const RowList lines{line("1", "PAO"), line("2", "BOLO"), line("3", "LEITE")};

// A test class's base: init() calls setUp(), cleanup() tearDown(). The
// back end answers the document's re-read with `header` and `lines`.
class Fixture : public QObject {
protected:
    FakeBackend *_backend = nullptr;
    std::shared_ptr<BrevantService> _service;
    std::shared_ptr<Windows> _windows;

    // An editor on the listed row; waits for its first re-read unless asked
    // not to, and for its value lists when asked.
    std::unique_ptr<DocumentEditorController> _open(const Row &row = Row{{"Documento", "17"}, {"Entidade", "C1"}},
                                                    bool isNew = false, bool wait = true, bool waitForLists = false)
    {
        DocumentEditorController::Callbacks given;
        given.open = [windows = _windows](Row listed) { return _opened(windows, std::move(listed)); };
        auto editor = std::make_unique<DocumentEditorController>(row, isNew, "pt", documents(_service), std::move(given));
        editor->setPresenters(presenters(_windows));
        QSignalSpy reloaded(editor.get(), &DocumentEditorController::reloaded);
        QSignalSpy lists(editor.get(), &DocumentEditorController::lookupsLoaded);
        if (wait && !isNew && !reloaded.wait(TestSupport::waitLimitMs))
            qWarning("the document was not read again");
        if (waitForLists && lists.isEmpty() && !lists.wait(TestSupport::waitLimitMs))
            qWarning("the value lists did not load");
        return editor;
    }

    int _sent(const QString &action) const { return int(_backend->requestsFor(action).size()); }
    Row _last(const QString &action) const { return sentFields(_backend->requestsFor(action).last()); }

    void setUp()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setDefaultReply(rowsReply({}));
        _backend->setReply("Document.Read", rowsReply({header}));
        _backend->setReply("Document.Line.Query", rowsReply(lines));
        _service = BrevantService::create({.api = _backend->url().toString()});
        _windows = std::make_shared<Windows>();
    }

    void tearDown()
    {
        _service.reset();
        delete _backend;
    }
};

} // namespace DocumentEditorFixture
