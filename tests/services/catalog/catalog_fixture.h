#pragma once

// The catalogue's services over a real client against the fake back end,
// and the replies and records the catalogue's tests share.
#include "fake_backend.h"

#include "services/catalog/catalog_service.h"
#include "services/catalog/category_service.h"
#include "services/client/brevant_service.h"

#include <QTest>
#include <memory>

namespace CatalogFixture {

inline const BrevantSession session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                                    QStringLiteral("Loja"), QStringLiteral("ana")};

inline FakeBackend::Reply rowsReply(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// The fields a request carried after Action, Version, Query and Page.
inline Row sentFields(const FakeBackend::Request &request)
{
    Row fields = request.children(QStringLiteral("xml"));
    for (const char16_t *name : {u"Action", u"Version", u"Query", u"Page"})
        fields.remove(name);
    return fields;
}

// A task's end, its value dropped.
template<typename T> QCoro::Task<> discard(QCoro::Task<T> task)
{
    co_await task;
}

// The backend got one request, of `action`, with this Query and exactly
// these fields in this order.
inline void compareOnlyRequest(const FakeBackend &backend, const QString &action, const QString &query,
                               const Row &fields)
{
    QCOMPARE(backend.requests().size(), 1);
    const auto sent = backend.requestsFor(action);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().elementText("Query"), query);
    const Row carried = sentFields(sent.first());
    QCOMPARE(carried.keys(), fields.keys());
    for (const QString &key : fields.keys())
        QCOMPARE(carried.value(key), fields.value(key));
}

inline CatalogService articles(std::shared_ptr<BrevantService> client)
{
    return CatalogService(std::move(client), session);
}

inline CategoryService categories(std::shared_ptr<BrevantService> client)
{
    return CategoryService(std::move(client), session);
}

// Answers Catalog.Save as the back end does: the reference and section
// echoed, with new stamps.
inline FakeBackend::Reply confirmSave(const FakeBackend::Request &request, const QString &baseStamp = "B-2",
                                      const QString &extendedStamp = "X-2")
{
    return rowsReply({Row{{"Saved", "1"},
                          {"Referencia", request.elementText("Referencia")},
                          {"Section", request.elementText("Section")},
                          {"Data", baseStamp},
                          {"Data_Extenso", extendedStamp}}});
}

// An existing article with both sections, as the list opens it.
inline Row existingArticle()
{
    return Row{{"Referencia", "CAF001"},   {"Descricao", "Café expresso"}, {"Categoria", "BEB"},
               {"Preco_Venda", "0,80"},    {"Activo", "1"},                {"Servico", "0"},
               {"Stock_Minimo", "0"},      {"Ponto_Encomenda", "0"},       {"Stock_Maximo", "0"},
               {"Pais_Fabricacao", "PT"},  {"Data", "B-1"},                {"Data_Extenso", "X-1"},
               {"Extenso_Codigo", "E1"},   {"Activo_Extenso", "1"}};
}

} // namespace CatalogFixture
