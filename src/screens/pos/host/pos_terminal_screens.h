#pragma once

#include "models/app_config.h"
#include "pos/models/global_data.h"

#include <QCoroTask>
#include <functional>

class QWidget;

// What the point-of-sale host hands the screen of a terminal kind.
struct PosScreenContext {
    GlobalData data;
    PosTerminal terminal;
    // Closes the host without a result (the point of sale's own way out).
    std::function<void()> exit;
    // Opens the device settings above the host and completes when they have
    // closed; the host then reads the settings again, and a changed kind
    // gets a fresh screen.
    std::function<QCoro::Task<>()> configure;
};

// The one place where the screen of each kind of terminal is made. A kind
// without a creator shows the "not available yet" page, whose back button
// leaves the point of sale.
namespace PosTerminalScreens {

using Creator = std::function<QWidget *(const PosScreenContext &)>;

// The kind's creator; empty while that kind's screen does not exist yet.
Creator creator(PosTerminal terminal);
// The kind's screen, or the "not available yet" page.
QWidget *create(const PosScreenContext &context);

// Tests put a creator of their own; an empty one restores the built-in.
void setCreatorForTesting(PosTerminal terminal, Creator creator);

} // namespace PosTerminalScreens
