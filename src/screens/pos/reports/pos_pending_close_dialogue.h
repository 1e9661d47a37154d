#pragma once

#include "pos/models/global_data.h"
#include "pos/models/pos_invoice.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// How the review of closes left pending talks to the user; texts come
// translated.
struct PosPendingCloseAsks {
    std::function<QCoro::Task<>(QString title, QString text, QString closeLabel)> inform;
    std::function<QCoro::Task<bool>(QString title, QString text, QString confirmLabel, QString cancelLabel)> confirm;
    // The invoice of a confirmed document; completes when closed.
    std::function<QCoro::Task<>(PosInvoice, GlobalData)> preview;
};

// The review of the closes this device left pending (a partial close whose
// reply was lost): each is checked against the server's history and
// settled only on the user's word, twice asked; a confirmed document's
// invoice is offered from the server's data.
namespace PosPendingCloseDialogue {

// Walks every pending close; true when one was confirmed, discarded or settled.
// Stops when `owner` goes away, with OwnerGone when it went during a wait. A
// store that cannot be read gives false; PosSessionExpiredException passes on.
QCoro::Task<bool> reviewAll(GlobalData session, PosPendingCloseAsks asks, QPointer<QObject> owner);

} // namespace PosPendingCloseDialogue
