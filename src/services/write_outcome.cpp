/*
 * Sorts the ways a post can end without a reply by whether the request may already have reached
 * the server.
 */
#include "services/write_outcome.h"

namespace WriteOutcomes {

WriteOutcome ofNoReply(SoapTransport::NoReply why)
{
    using NoReply = SoapTransport::NoReply;
    switch (why) {
    case NoReply::noAddress:
    case NoReply::notHttps:
    case NoReply::untrustedCertificate: // refused in the handshake, before the request went
        return WriteOutcome::notSent;
    case NoReply::none:
        return WriteOutcome::confirmed;
    case NoReply::timeout:
    case NoReply::connection:
    case NoReply::tooLarge:
    case NoReply::unreadable:
    case NoReply::redirected:
        // The server may have written before the reply was lost, so repeating could write twice.
        break;
    }
    return WriteOutcome::unknown;
}

} // namespace WriteOutcomes
