/*
 * Awaits a read and hands back its rows or its exception as data.
 */
#include "services/client/captured_rows.h"

QCoro::Task<CapturedRows> captureRows(QCoro::Task<RowList> task)
{
    CapturedRows read;
    try {
        read.rows = co_await task;
    } catch (...) {
        read.error = std::current_exception();
    }
    co_return read;
}
