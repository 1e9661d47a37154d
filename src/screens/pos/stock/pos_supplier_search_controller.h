#pragma once

#include "pos/models/global_data.h"
#include "pos/models/pos_entity_search_result.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

// The supplier search without its page: one search at a time, its results
// and whether it failed.
class PosSupplierSearchController : public QObject {
    Q_OBJECT
public:
    struct State {
        QList<PosEntitySearchResult> results;
        bool busy = false;
        bool failed = false;
        bool searched = false; // a search has ended
    };

    explicit PosSupplierSearchController(GlobalData session, QObject *parent = nullptr);

    const State &state() const { return _state; }
    // Nothing while busy or for a blank text.
    QCoro::Task<> search(QString text);

Q_SIGNALS:
    void changed();

private:
    GlobalData _session;
    State _state;
};
