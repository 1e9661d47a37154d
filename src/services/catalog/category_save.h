#pragma once

#include "models/row.h"

#include <QCoroTask>
#include <QString>
#include <functional>

// (action, values) → the reply's rows.
using CategoryExecute = std::function<QCoro::Task<RowList>(QString, Row)>;

// Writes one category with Category.Create or Category.Update and completes
// only when a reply row has Saved "1" and the category's own code; otherwise
// the BrevantException "Não foi possível confirmar a operação. Atualize a
// lista antes de repetir.". The execute function's failures pass unchanged.
QCoro::Task<> saveBvCategory(Row values, bool create, CategoryExecute execute);
