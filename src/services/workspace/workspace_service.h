#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/workspace/workspace_modules.h"

#include <QCoroTask>
#include <QString>
#include <memory>

class BrevantService;
struct BrevantExecuteOptions;

// The workspace's own reads: a module's list by its row in the module
// table and the record a read-only card shows. It is built over the client the workspace is handed, so
// the supplier-document copy's client names its actions as it does. A
// value: copies share the client.
class WorkspaceService {
public:
    WorkspaceService() = default;
    WorkspaceService(std::shared_ptr<BrevantService> client, BrevantSession session);

    const BrevantSession &session() const { return _session; }

    // One page of the module's list: its action sent with the panel's query
    // and fields (an execute module), or with `options.query` as the search
    // text (a query module). Throws BrevantException.
    QCoro::Task<RowList> list(WorkspaceModule module, BrevantExecuteOptions options) const;

    // What the read-only card shows of a list row: the row with the fields
    // of the first row its module's read action gives for the row's number
    // laid over it. The row itself when the module reads nothing again, the
    // row has no number or the read has no row. Throws what the read throws.
    QCoro::Task<Row> readRecord(WorkspaceModule module, Row row) const;

private:
    std::shared_ptr<BrevantService> _client;
    BrevantSession _session;
};
