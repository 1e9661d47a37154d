#pragma once

#include <QDate>

class FakeBackend;

// The agenda for running the client by hand: its lookups (states, positions,
// attendants) and a week of bookings around `today`, several at the same
// hours, kept in memory so that "Agenda.Create" and "Agenda.Update" change
// them (each confirmed).
void installDemoAgenda(FakeBackend &backend, QDate today = QDate::currentDate());
