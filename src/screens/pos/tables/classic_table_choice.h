#pragma once

#include "models/app_config.h"
#include "pos/models/global_data.h"

#include <QString>

// What the table selector is opened with.
struct ClassicTableChoice {
    GlobalData session;
    PosTerminal terminal = PosTerminal::restaurante;
    QString position; // the current table
    QString documentType; // the company's point-of-sale document type
    int tableCount = 10; // tables to offer when the server lists none
};
