/*
 * Turns a terminal kind into a widget. create() asks creator(), which looks in the table of
 * overrides before the built-in one, and an empty answer leads to the page for unavailable kinds.
 * The overrides are shared by the whole process and stay until they are removed.
 */
#include "screens/pos/host/pos_terminal_screens.h"

#include "screens/pos/host/classic_pos_host.h"
#include "screens/pos/stock/pos_stock_screen.h"
#include "screens/pos/vendedor/pos_vendedor_screen.h"
#include "widgets/unavailable_page.h"

#include <QHash>

namespace {

// The screens of the terminal kinds: the classic touch point of sale for
// the counter and restaurant kinds, the salesperson and stock terminals. Kinds not
// listed show the "not available yet" page.
QHash<PosTerminal, PosTerminalScreens::Creator> _builtIn()
{
    // One creator serves five kinds. It passes the whole context on, while the other two screens
    // get just the data and the way out.
    const PosTerminalScreens::Creator classic = [](const PosScreenContext &context) -> QWidget * {
        return new ClassicPosHost(context);
    };
    return {{PosTerminal::mesaZero, classic},
            {PosTerminal::restaurante, classic},
            {PosTerminal::restaurante2, classic},
            {PosTerminal::balcao, classic},
            {PosTerminal::varejo, classic},
            {PosTerminal::vendedor, [](const PosScreenContext &context) -> QWidget * {
                 return new PosVendedorScreen(context.data, context.exit);
             }},
            {PosTerminal::stock, [](const PosScreenContext &context) -> QWidget * {
                 return new PosStockScreen(context.data, context.exit);
             }}};
}

QHash<PosTerminal, PosTerminalScreens::Creator> &_overrides()
{
    // Made on first use, so it does not depend on the order in which static objects are
    // initialised.
    static QHash<PosTerminal, PosTerminalScreens::Creator> overrides;
    return overrides;
}

QString _title(PosTerminal terminal)
{
    // No default branch: a compiler that checks enum switches can then point out a kind added
    // later.
    switch (terminal) {
    case PosTerminal::stock:
        return QStringLiteral("Stock");
    case PosTerminal::vendedor:
        return QStringLiteral("Vendedor");
    case PosTerminal::mesaZero:
    case PosTerminal::restaurante:
    case PosTerminal::restaurante2:
    case PosTerminal::balcao:
    case PosTerminal::varejo:
        break;
    }
    return QStringLiteral("POS");
}

} // namespace

PosTerminalScreens::Creator PosTerminalScreens::creator(PosTerminal terminal)
{
    if (const auto found = _overrides().constFind(terminal); found != _overrides().constEnd())
        return *found;
    // A kind missing from the table yields an empty function, which create() tests before calling.
    return _builtIn().value(terminal);
}

QWidget *PosTerminalScreens::create(const PosScreenContext &context)
{
    if (const Creator make = creator(context.terminal))
        return make(context);
    auto *page = new UnavailablePage(_title(context.terminal));
    // The callback is copied because the context is only a reference and may be gone when the
    // button is pressed. An empty one is skipped, since calling it would throw.
    QObject::connect(page, &UnavailablePage::back, page, [exit = context.exit] {
        if (exit)
            exit();
    });
    return page;
}

void PosTerminalScreens::setCreatorForTesting(PosTerminal terminal, Creator creator)
{
    if (creator)
        _overrides().insert(terminal, std::move(creator));
    else
        _overrides().remove(terminal);
}
