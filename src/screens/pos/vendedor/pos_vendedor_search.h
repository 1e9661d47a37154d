#pragma once

#include "screens/pos/vendedor/pos_vendedor_controller.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QString>

class ManualClock;
class Pause;

// The salesperson terminal's customer search, with its pause after a
// keystroke, and the choice of a customer, which fills the form. A part of
// its controller, on the controller's state.
class PosVendedorSearch {
public:
    explicit PosVendedorSearch(PosVendedorController &owner);
    ~PosVendedorSearch();

    void setClock(ManualClock *clock);

    void setSearchText(const QString &text);
    void submitSearch(const QString &text);
    // True when its outcome was applied (not dropped, not failed).
    QCoro::Task<bool> searchClients(QString text);
    QCoro::Task<> selectClient(VendedorEntity tapped);
    // A choice still loading must not fill the form any more.
    void dropChoice() { _choices.invalidate(); }

private:
    PosVendedorController &_owner;
    PosVendedorController::State &_state; // the owner's
    const GlobalData &_session;
    Pause *_searchPause;
    LatestRequest _searches;
    LatestRequest _choices;
};
