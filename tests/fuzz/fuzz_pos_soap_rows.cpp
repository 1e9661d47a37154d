// Point-of-sale reply rows from any bytes: only FormatException (its
// XmlParseException among them) may come out.
#include "pos/services/transport/pos_soap_rows.h"
#include "support/format_exception.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const RowList rows = readPosSoapRows(reply);
        for (const Row &row : rows)
            (void)row.value(u"Referencia");
    } catch (const FormatException &) {
    }
    return 0;
}
