/*
 * Builds canned replies for tests that talk to the fake back end. Cards are composed into columns
 * and columns into a board, all as loose object text with bare keys, single quotes and trailing
 * commas, which a strict JSON parser would reject. Such text travels as the Payload column of a
 * single row.
 */
#pragma once

#include "fake_backend.h"
#include "models/brevant_session.h"

#include <QString>
#include <QStringList>

// A small board served by the fake back end: three columns, "1" may move
// to "2" only, "2" to "1" and "3", "3" nowhere.
namespace KanbanFixture {

inline const BrevantSession session{QStringLiteral("0d3c2b1a-9f8e-4d7c-8b6a-5e4f3d2c1b0a"), QStringLiteral("1"),
                                    QStringLiteral("Loja Centro"), QStringLiteral("ana")};

// dragTo is inserted as is, so ids come already quoted: "'1', '3'" becomes ['1', '3'] and "" an
// empty list.
inline QString board(const QString &id, const QStringList &cards, const QString &dragTo)
{
    QStringList items;
    for (const QString &card : cards)
        items.append(card);
    return QStringLiteral("{id: '%1', title: 'Coluna %1', max: 9, dragTo: [%2], item: [%3],}")
        .arg(id, dragTo, items.join(u','));
}

inline QString card(const QString &id, const QString &label, const QString &extra = {})
{
    return QStringLiteral("{id: '%1', label: '%2', %3}").arg(id, label, extra);
}

// The cards differ in priority spelling, and "d" has neither priority nor progress.
inline QString standardBoard()
{
    return u'[' + board("1", {card("a", "Montra", "priority: 'High', progress: 20, title: 'vitrine'"),
                              card("b", "Caixa", "priority: 'low', progress: 80"),
                              card("c", "Armazém", "priority: 'Medium', progress: 50")},
                        "'2'")
        + u',' + board("2", {card("d", "Entrega")}, "'1', '3'") + u',' + board("3", {}, "") + u']';
}

inline FakeBackend::Reply payload(const QString &text, int delayMs = 0)
{
    FakeBackend::Reply reply = FakeBackend::ok(FakeBackend::rows({{{"Payload", text}}}));
    reply.delayMs = delayMs;
    return reply;
}

// A refusal is still a successful reply, carrying "0".
inline FakeBackend::Reply confirmed(bool yes = true)
{
    return FakeBackend::ok(FakeBackend::rows({{{"Confirmado", yes ? "1" : "0"}}}));
}

// Without the template only the two users are served.
inline void serveLookup(FakeBackend &backend, bool withTemplate = true)
{
    RowList rows{{{"Kind", "User"}, {"Code", "ana"}, {"Label", "Ana"}}, {{"Kind", "User"}, {"Code", "rui"}, {"Label", "Rui"}}};
    if (withTemplate)
        rows.append(Row{{"Kind", "Template"}, {"Code", "T1"}, {"Label", "Loja"}});
    backend.setReply("Kanban.Lookup", FakeBackend::ok(FakeBackend::rows(rows)));
}

} // namespace KanbanFixture
