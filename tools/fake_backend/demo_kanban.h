#pragma once

#include <QDate>

class FakeBackend;

// The kanban boards of the demo shop, kept in memory while the back end
// runs: two templates, five columns with their move rules, forty cards with
// fields of every kind, users, notes, files, history, an address and links
// per card, and per-user permissions with two named states. Every write is
// confirmed; a move outside the column's rules is not.
void installDemoKanban(FakeBackend &backend);

// The board's cards as they stand, and those created in the month of
// `today` (the repair dashboard's kanban tasks); none when the back end
// has no board.
struct DemoKanbanTasks {
    int cards = 0;
    int thisMonth = 0;
};
DemoKanbanTasks demoKanbanTasks(const FakeBackend &backend, const QDate &today);
