#pragma once

#include "models/row.h"

#include <QCoroTask>
#include <exception>

// A read's rows or its failure, so that reads started together can all be
// awaited before any failure is looked at.
struct CapturedRows {
    RowList rows;
    std::exception_ptr error;
};

QCoro::Task<CapturedRows> captureRows(QCoro::Task<RowList> task);
