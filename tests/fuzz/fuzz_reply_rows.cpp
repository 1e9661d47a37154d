// Back-office reply rows from any bytes: the reply document either does
// not parse or gives rows; nothing throws.
#include "services/client/brevant_service.h"
#include "services/client/reply_document.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<ReplyDocument> document = ReplyDocument::parse(body);
    if (!document)
        return 0;
    (void)document->hasFault();
    (void)BrevantService::rows(*document, u"Empresa");
    for (const QString &name : document->resultSetNames())
        (void)BrevantService::rows(*document, name);
    (void)document->rows(u"Table");
    return 0;
}
