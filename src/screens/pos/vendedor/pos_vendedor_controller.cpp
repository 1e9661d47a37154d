/*
 * Builds the salesperson terminal's four parts on one session and state, and handles the moves
 * between its sections. Starting checks the user's access, then lets the form load its lists,
 * which in turn leads to states and cities. The section moves write the state first and emit
 * changed() after, so that a listener reads the new section.
 */
#include "screens/pos/vendedor/pos_vendedor_controller.h"

#include "pos/models/pos_access_policy.h"
#include "screens/pos/vendedor/pos_vendedor_form.h"
#include "screens/pos/vendedor/pos_vendedor_order.h"
#include "screens/pos/vendedor/pos_vendedor_search.h"
#include "screens/pos/vendedor/pos_vendedor_tax_id.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"

// The parts come after _session and _state in the class, so both exist when the form binds its
// references to them.
PosVendedorController::PosVendedorController(GlobalData session, QObject *parent, std::optional<QUrl> vatEndpoint)
    : QObject(parent),
      _session(std::move(session)),
      _taxId(std::make_unique<PosVendedorTaxId>(*this, std::move(vatEndpoint))),
      _form(std::make_unique<PosVendedorForm>(*this)),
      _search(std::make_unique<PosVendedorSearch>(*this)),
      _order(std::make_unique<PosVendedorOrder>(*this))
{
    const QString country = _session.pais().trimmed();
    // A blank session country leaves the state's default, "PT".
    if (!country.isEmpty())
        _state.country = country;
}

PosVendedorController::~PosVendedorController() = default;

void PosVendedorController::setClock(ManualClock *clock)
{
    _search->setClock(clock);
    _order->setClock(clock);
    _taxId->setClock(clock);
}

bool PosVendedorController::canUseVendedor(const GlobalData &session)
{
    return PosAccessPolicy::allows(PosTerminal::vendedor, session.nivel(), session.pos(), session.vendedor());
}

void PosVendedorController::start()
{
    if (canUse())
        TaskStarter::start(this, _form->loadLookups());
}

void PosVendedorController::showSection(Section section)
{
    _state.section = section;
    Q_EMIT changed();
}

void PosVendedorController::goBack()
{
    _state.section = _state.section == Section::encomenda ? Section::criarEntidade : Section::menu;
    _state.notice.clear();
    Q_EMIT changed();
}

void PosVendedorController::exit()
{
    Q_EMIT exitRequested();
}

// Fills p0 in the text with the value and emits nothing: the caller emits changed() once its other
// writes are done.
void PosVendedorController::_setNotice(const QString &portuguese, const QString &value)
{
    _state.notice = PosText::current().literal(portuguese, {{QStringLiteral("p0"), value}});
}
