// The fiscal data and VAT summary readers from any bytes: only
// FormatException (its XmlParseException among them) may come out.
#include "pos/services/tickets/pos_fiscal_parser.h"
#include "pos/services/tickets/pos_iva_parser.h"
#include "support/format_exception.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const PosFiscalData fiscal = PosFiscalParser::parse(reply);
        (void)fiscal.hasFiscalIdentity();
    } catch (const FormatException &) {
    }
    try {
        (void)PosIvaParser::parse(reply);
    } catch (const FormatException &) {
    }
    return 0;
}
