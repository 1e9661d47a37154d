/*
 * Scripts a fake back end's point-of-sale answers in its constructor and goes on answering from
 * its own state. Fixed replies cover the start-up and the empty ticket, while insertions and
 * searches run through responders that work on the shop's lists. A test builds the shop, opens a
 * session on it, may queue search replies before it searches, and reads the recorded insertions
 * afterwards.
 */
#pragma once

#include "fake_backend.h"
#include "pos_operation_test.h"

#include "pos/models/global_data.h"

#include <QStringList>
#include <QTest>

// A small shop on the fake back end for the article search and barcode
// tests: table 0 with an empty ticket, three articles with EAN-13 barcodes
// found by POS.ReadProduct (reference, barcode or description holding the
// query; searchReplies first), and every POS.Insert recorded as "Command:Reference:Quantity".
struct ArticleSearchShop {
    FakeBackend backend;
    QStringList inserted;
    QList<FakeBackend::Reply> searchReplies; // answer the next searches, in order

    static RowList catalogue()
    {
        // The query "CAF0" finds two articles and the shared start "5607731" finds all three, so a
        // single hit needs a longer code. "Café expresso" with a space finds nothing, as the first
        // description has an underscore there.
        return {{{"Referencia", "CAF01"},
                 {"Descricao", "Café_expresso"},
                 {"Preco_Venda", "0.80"},
                 {"EAN", "5607731000108"}},
                {{"Referencia", "CAF02"},
                 {"Descricao", "Café descafeinado"},
                 {"Preco_Venda", "0.85"},
                 {"EAN", "5607731000207"}},
                {{"Referencia", "PAS01"},
                 {"Descricao", "Pastel de nata"},
                 {"Preco_Venda", "1.15"},
                 {"EAN", "5607731001204"}}};
    }

    ArticleSearchShop()
    {
        QVERIFY(backend.listenTrusted());
        backend.setMobReply(QStringLiteral("POS.Config"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"Tipo_Documento", "FS"}, {"Mesas", "4"}}})));
        // The button layout holds CAF01 only, so the other two articles are reached by a search
        // and not by a button.
        backend.setMobReply(QStringLiteral("POS.XML"),
                            FakeBackend::ok(FakeBackend::mobResult(
                                QStringLiteral("<Familias><Codigo_Familia Codigo=\"1\" Descricao=\"Cafetaria\">"
                                               "<Produto Codigo_Produto=\"CAF01\" Descricao_Produto=\"Café\"/>"
                                               "</Codigo_Familia></Familias>"))));
        backend.setMobReply(QStringLiteral("POS.Catalog"), FakeBackend::ok(FakeBackend::mobRows({})));
        backend.setMobReply(QStringLiteral("POS.Get"), FakeBackend::ok(FakeBackend::mobRows({})));
        backend.setMobReply(QStringLiteral("POS.Lines"), FakeBackend::ok(FakeBackend::mobRows({})));
        backend.setMobResponder(QStringLiteral("POS.Insert"), [this](const FakeBackend::Request &request) {
            const auto text = [&](const char *name) { return request.elementText(QString::fromLatin1(name)); };
            // A missing element reads as empty text and the colons stay: without a quantity, an
            // entry ends in a colon.
            inserted.append(QStringList{text("Command"), text("Reference"), text("Quantity")}.join(u':'));
            return FakeBackend::ok(FakeBackend::mobRows({{{"Status", "OK"}}}));
        });
        backend.setMobResponder(QStringLiteral("POS.ReadProduct"), [this](const FakeBackend::Request &request) {
            // Each queued reply serves one search. When the list is used up, the catalogue answers
            // again.
            return searchReplies.isEmpty() ? answerSearch(request) : searchReplies.takeFirst();
        });
    }

    // The catalogue's answer to a search.
    static FakeBackend::Reply answerSearch(const FakeBackend::Request &request)
    {
        // An empty or missing query finds every article, because every text contains the empty
        // one.
        const QString query = request.elementText(QStringLiteral("Query"));
        RowList found;
        for (const Row &row : catalogue()) {
            if (row.value(u"Referencia").contains(query, Qt::CaseInsensitive) || row.value(u"EAN").contains(query)
                || row.value(u"Descricao").contains(query, Qt::CaseInsensitive))
                found.append(row);
        }
        return FakeBackend::ok(FakeBackend::mobRows(found));
    }

    GlobalData session() const { return PosOperationTest::session(backend); }
};
