// The EU VAT check's reply reader from any bytes: it never throws, and
// only a reply that echoes the number asked for counts as an answer.
#include "services/entities/entity_tax_id_service.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const EntityTaxIdResult result = EntityTaxIdService::_readReply(200, body, QStringLiteral("PT"),
                                                                    QStringLiteral("501964843"));
    if (result.status != EntityTaxIdStatus::checked && result.status != EntityTaxIdStatus::notRegistered
        && result.status != EntityTaxIdStatus::unavailable)
        std::abort();
    if (result.status != EntityTaxIdStatus::checked && (!result.name.isEmpty() || !result.address.isEmpty()))
        std::abort();
    return 0;
}
