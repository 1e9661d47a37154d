#pragma once

// The workspace's document callbacks over a real client, as the document
// editor's tests hand them to it, and stand-ins for the windows it asks
// through (reason, line dialog, product pick, print).
#include "fake_backend.h"

#include "screens/documents/document_editor_controller.h"
#include "services/brevant_service.h"

#include <QQueue>
#include <memory>

namespace DocumentEditorFixture {

inline const BrevantSession session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                                    QStringLiteral("Loja"), QStringLiteral("ana")};

inline QCoro::Task<RowList> query(std::shared_ptr<BrevantService> service, QString action, QString key)
{
    const RowList rows = co_await service->query(session, action, 0, key);
    co_return rows;
}

inline QCoro::Task<RowList> execute(std::shared_ptr<BrevantService> service, QString action, QString key, Row fields)
{
    BrevantExecuteOptions options;
    options.fields = std::move(fields);
    options.query = std::move(key);
    options.includeEmptyFields = action == u"Document.Close" || action == u"Document.Update";
    const RowList rows = co_await service->execute(session, action, options);
    co_return rows;
}

// Answers the first reply row, else the fields, as the workspace does.
inline QCoro::Task<std::optional<Row>> save(std::shared_ptr<BrevantService> service, bool isNew, Row fields)
{
    BrevantExecuteOptions options;
    options.query = fields.value(u"Documento", "");
    options.fields = fields;
    options.includeEmptyFields = !isNew;
    const RowList rows =
        co_await service->execute(session, isNew ? QStringLiteral("Document.Create") : QStringLiteral("Document.Update"),
                                  options);
    co_return rows.isEmpty() ? fields : rows.first();
}

inline DocumentEditorController::Callbacks callbacks(std::shared_ptr<BrevantService> service, bool isNew)
{
    return {
        [service](QString action, QString key) { return query(service, std::move(action), std::move(key)); },
        [service](QString action, QString key, Row fields) {
            return execute(service, std::move(action), std::move(key), std::move(fields));
        },
        [service, isNew](Row fields) { return save(service, isNew, std::move(fields)); },
        {},
        {},
    };
}

// What the windows answer, and what they were shown.
struct Windows {
    QQueue<std::optional<QString>> reasons;
    QQueue<std::optional<Row>> lines;
    QQueue<std::optional<Row>> products;
    QList<DocumentLineSetup> lineSetups;
    QList<RowPickRequest> productRequests;
    RowList printed;
};

inline QCoro::Task<std::optional<QString>> _reason(std::shared_ptr<Windows> windows)
{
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
        [windows] { return _reason(windows); },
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

} // namespace DocumentEditorFixture
