/*
 * Decides whether a request may go to an address and supplies the Portuguese text that tells of a
 * refusal.
 */
#include "platform/https_only.h"

#include <QUrl>

namespace HttpsOnly {

bool allows(const QUrl &address)
{
    return address.isValid() && address.scheme().compare(u"https", Qt::CaseInsensitive) == 0
        && !address.host().isEmpty();
}

QString refusal()
{
    return QStringLiteral("A ligação ao servidor não é segura. Use um endereço https.");
}

} // namespace HttpsOnly
