#pragma once

#include <QJsonObject>

class FakeBackend;

// The customer and supplier editor for running the client by hand: the
// value lists (states and municipalities by country and state, models by
// brand, values by variable), and each entity's sub-records kept in memory,
// so they can be created, changed and deleted while the program runs. Record
// saves are accepted.
void installDemoEntities(FakeBackend &backend, const QJsonObject &config);
