#pragma once

#include "models/brevant_session.h"
#include "models/row.h"

#include <QCoroTask>
#include <QString>
#include <memory>

class BrevantService;

// The client and the session an area's service sends under. Each request
// copies both before it first waits, so the service holding them may go
// while its reply is on the way.
class SessionClient {
public:
    SessionClient() = default;
    SessionClient(std::shared_ptr<BrevantService> client, BrevantSession session)
        : _client(std::move(client)), _session(std::move(session))
    { }

    QCoro::Task<RowList> execute(QString action, Row fields = {}, QString query = {},
                                 bool includeEmptyFields = false) const;
    // An execute of an action that changes nothing (readOnly): it may go
    // once more when its connection closed before any answer.
    QCoro::Task<RowList> read(QString action, Row fields = {}, QString query = {}) const;
    QCoro::Task<RowList> query(QString action, QString search = {}) const;

    const std::shared_ptr<BrevantService> &client() const { return _client; }
    const BrevantSession &session() const { return _session; }
    bool isValid() const { return bool(_client); }

private:
    std::shared_ptr<BrevantService> _client;
    BrevantSession _session;
};
