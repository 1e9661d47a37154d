#include "screens/pos/vendedor/pos_vendedor_controller.h"

#include "pos/models/pos_access_policy.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"

#include <QTimer>

namespace {

QTimer *_timer(QObject *owner, int ms)
{
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    return timer;
}

} // namespace

PosVendedorController::PosVendedorController(GlobalData session, QObject *parent, std::optional<QUrl> vatEndpoint)
    : QObject(parent),
      _session(std::move(session)),
      _taxIdService(taxCheckTimeout, std::move(vatEndpoint)),
      _searchTimer(_timer(this, searchDelayMs)),
      _articleTimer(_timer(this, searchDelayMs)),
      _taxLookupTimer(_timer(this, taxLookupDelayMs))
{
    connect(_searchTimer, &QTimer::timeout, this,
            [this] { TaskStarter::start(this, searchClients(_state.searchText)); });
    connect(_articleTimer, &QTimer::timeout, this,
            [this] { TaskStarter::start(this, searchProducts(_state.articleSearch)); });
    connect(_taxLookupTimer, &QTimer::timeout, this,
            [this] { TaskStarter::start(this, _lookupVatEntity(_state.field(Field::taxId).trimmed())); });
    const QString country = _session.pais().trimmed();
    if (!country.isEmpty())
        _state.country = country;
}

PosVendedorController::~PosVendedorController() = default;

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
