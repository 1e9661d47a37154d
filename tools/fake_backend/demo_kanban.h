#pragma once

class FakeBackend;

// The kanban boards of the demo shop, kept in memory while the back end
// runs: two templates, five columns with their move rules, forty cards with
// fields of every kind, users, notes, files, history, an address and links
// per card, and per-user permissions with two named states. Every write is
// confirmed; a move outside the column's rules is not.
void installDemoKanban(FakeBackend &backend);
