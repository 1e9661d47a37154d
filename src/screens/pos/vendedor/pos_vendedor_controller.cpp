#include "screens/pos/vendedor/pos_vendedor_controller.h"

#include "pos/models/pos_access_policy.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"

PosVendedorController::PosVendedorController(GlobalData session, QObject *parent, std::optional<QUrl> vatEndpoint)
    : QObject(parent),
      _session(std::move(session)),
      _taxIdService(taxCheckTimeout, std::move(vatEndpoint)),
      _searchPause(new Pause(std::chrono::milliseconds(searchDelayMs), this)),
      _articlePause(new Pause(std::chrono::milliseconds(searchDelayMs), this)),
      _taxLookupPause(new Pause(std::chrono::milliseconds(taxLookupDelayMs), this))
{
    connect(_searchPause, &Pause::elapsed, this,
            [this] { TaskStarter::start(this, searchClients(_state.searchText)); });
    connect(_articlePause, &Pause::elapsed, this,
            [this] { TaskStarter::start(this, searchProducts(_state.articleSearch)); });
    connect(_taxLookupPause, &Pause::elapsed, this,
            [this] { TaskStarter::start(this, _lookupVatEntity(_state.field(Field::taxId).trimmed())); });
    const QString country = _session.pais().trimmed();
    if (!country.isEmpty())
        _state.country = country;
}

PosVendedorController::~PosVendedorController() = default;

void PosVendedorController::setClock(ManualClock *clock)
{
    for (Pause *pause : {_searchPause, _articlePause, _taxLookupPause})
        pause->setClock(clock);
}

bool PosVendedorController::canUseVendedor(const GlobalData &session)
{
    return PosAccessPolicy::allows(PosTerminal::vendedor, session.nivel(), session.pos(), session.vendedor());
}

void PosVendedorController::start()
{
    if (canUse())
        TaskStarter::start(this, loadLookups());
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

void PosVendedorController::_setNotice(const QString &portuguese, const QString &value)
{
    _state.notice = PosText::current().literal(portuguese, {{QStringLiteral("p0"), value}});
}
