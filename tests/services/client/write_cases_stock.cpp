// The write table's rows for the stock terminal.
#include "write_table.h"

using namespace WriteTable;

const Cases &WriteTable::stockWrites()
{
    static const Cases cases{};
    return cases;
}
