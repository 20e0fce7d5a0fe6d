// The Candid reply decoder: a canister reply that must hold exactly one principal (whoami's).
// Input: the reply bytes.
#include "fuzz_support.h"

#include "integration/candid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    try {
        const Principal principal = candid::decodePrincipalReply(fuzz::bytes(data, size));
        FUZZ_CHECK(principal.bytes().size() <= 29);
        // The canonical encoding of the principal decodes to it.
        FUZZ_CHECK(candid::decodePrincipalReply(candid::encodePrincipal(principal)) == principal);
    } catch (const CandidError&) {
    }
    return 0;
}
