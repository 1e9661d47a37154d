// Entity search rows from any bytes: only XmlParseException may come out.
#include "pos/services/customers/entity_search_rows.h"
#include "support/xml_parse_exception.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)entitySearchRows(reply);
    } catch (const XmlParseException &) {
    }
    return 0;
}
