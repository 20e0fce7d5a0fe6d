// Certificates of the Internet Computer, as HttpAgent reads a read_state answer's "certificate": the
// CBOR decoding (tree, signature, delegation with its nested certificate) and the lookups the agent
// and the verification make (request status, reply, reject code and message, time, the delegated
// subnet's key and canister ranges, the signed message). The BLS check itself is left out: random
// bytes never carry a valid signature. Input: the certificate's CBOR bytes.
#include "fuzz_support.h"

#include "integration/certificate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    std::optional<Certificate> certificate;
    try {
        certificate = Certificate::fromCbor(fuzz::bytes(data, size));
    } catch (const HashTreeError&) {
        return 0;
    }
    static const QByteArray kRequestId = QByteArray::fromHex("a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192");
    for (const char* leaf : {"status", "reply", "reject_code", "reject_message"}) {
        const HashTree::Lookup found = certificate->lookup({QByteArray("request_status"), kRequestId, QByteArray(leaf)});
        FUZZ_CHECK(found.status == HashTree::LookupStatus::found || found.value.isEmpty());
    }
    try {
        (void)certificate->time();
    } catch (const HashTreeError&) {
        // A time that is not a LEB128 number.
    }
    static const Principal kCanister = Principal::fromText(QStringLiteral("rrkah-fqaaa-aaaaa-aaaaq-cai"));
    (void)certificate->delegationCovers(kCanister);
    (void)certificate->delegatedSubnetKey();
    FUZZ_CHECK(certificate->signedMessage().size() == 14 + 32); // separator and SHA-256
    return 0;
}
