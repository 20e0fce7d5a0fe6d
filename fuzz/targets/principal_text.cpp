// Principal text parsing (Principal::fromText), and the text form of any principal's bytes.
// Input: the text; its first 29 bytes also serve as a principal's bytes.
#include "fuzz_support.h"

#include "integration/principal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    const QString text = fuzz::text(data, size);
    try {
        const Principal principal = Principal::fromText(text);
        // Only the canonical text is accepted.
        FUZZ_CHECK_MSG(principal.toText() == text, text);
    } catch (const PrincipalError&) {
    }
    try {
        const Principal fromBytes(fuzz::bytes(data, std::min<size_t>(size, 29)));
        FUZZ_CHECK(Principal::fromText(fromBytes.toText()) == fromBytes);
    } catch (const PrincipalError&) {
        FUZZ_CHECK(false); // up to 29 bytes are always a principal
    }
    return 0;
}
