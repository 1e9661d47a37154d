#pragma once

#include "services/soap_transport.h"

// What a write ended in, decided here for every screen so that none guesses
// on its own whether repeating is safe.
enum class WriteOutcome {
    notSent, // refused before the request left: repeating is safe
    refused, // a readable reply that says no: nothing was written
    confirmed,
    unknown, // sent, then no usable answer: it may have been written
};

namespace WriteOutcomes {

// The outcome of a post that brought no reply (none: an answer came, which
// the caller reads for refused or confirmed).
WriteOutcome ofNoReply(SoapTransport::NoReply why);

} // namespace WriteOutcomes
