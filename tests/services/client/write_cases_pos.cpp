// The write table's rows for the point of sale's writes.
#include "write_table.h"

using namespace WriteTable;

const Cases &WriteTable::posWrites()
{
    static const Cases cases{};
    return cases;
}
