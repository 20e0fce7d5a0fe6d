// The delegation sign-in link: the "del" value of a quenlonetwork://nodeapp/ii link, decoded by
// DelegationValidation::chainFromLink (URI decoding, JSON, possibly JSON inside a JSON text, then the
// chain); then what the sign-in does with a chain before it goes to the network: the delegation's
// signed bytes and the signature checks. Input: the "del" value as text.
#include "fuzz_support.h"

#include "feature/app/data/delegation_validation.h"
#include "integration/delegation_chain.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    std::optional<DelegationChain> chain;
    try {
        chain = DelegationValidation::chainFromLink(fuzz::text(data, size));
    } catch (const nlohmann::json::exception&) {
        // Not JSON, or a JSON text that does not hold JSON.
    } catch (const std::invalid_argument&) {
        // A malformed escape, or not a delegation chain (DelegationError).
    }
    if (!chain)
        return 0;
    for (const DelegationChain::Delegation& delegation : chain->delegations)
        FUZZ_CHECK(!DelegationChain::signedBytes(delegation).isEmpty());
    (void)chain->signaturesValid();
    // The chain written back reads as the same chain.
    const nlohmann::ordered_json written = chain->toJson();
    FUZZ_CHECK(DelegationChain::fromJson(written).toJson() == written);
    return 0;
}
