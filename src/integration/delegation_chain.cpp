/*
 * Builds, reads, writes and checks chains of signed key delegations. create, signaturesValid and
 * the signing format all meet in content(): the same fields that are hashed for a signature are
 * hashed again to check it, so a change there invalidates existing signatures. fromJson checks the
 * shape of its input and not the signatures; signaturesValid is a separate step for the caller.
 */
#include "integration/delegation_chain.h"

#include "integration/request_id.h"

#include <cctype>
#include <memory>

namespace qn {

namespace {

using Json = nlohmann::ordered_json;

// Accepts both JSON spellings of bytes: "0aff" and [10, 255] give the same two bytes. `what` names
// the field in the error text.
QByteArray bytesFrom(const Json& value, const char* what)
{
    if (value.is_string()) {
        const QByteArray hex = QByteArray::fromStdString(value.get<std::string>());
        // QByteArray::fromHex skips characters that are not hex digits, so without this check a
        // typing error would silently give different bytes. The cast is needed because isxdigit is
        // undefined for negative char values.
        for (const char c : hex)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                throw DelegationError(std::string(what) + " is not hexadecimal");
        return QByteArray::fromHex(hex);
    }
    if (value.is_array()) {
        QByteArray out;
        for (const auto& b : value) {
            // Negative numbers and fractions fail the unsigned test before get() converts them.
            if (!b.is_number_unsigned() || b.get<unsigned>() > 255)
                throw DelegationError(std::string(what) + " holds a value that is not a byte");
            out.append(static_cast<char>(b.get<unsigned>()));
        }
        return out;
    }
    throw DelegationError(std::string(what) + " is neither hex text nor a byte array");
}

} // namespace

// The signature is left out, since it is computed over this value. An empty target list still adds
// a "targets" entry while an absent one adds none, so the two give different request values.
IcValue DelegationChain::content(const Delegation& d)
{
    IcValue::Map map{{QStringLiteral("pubkey"), IcValue::blob(d.pubkey)}, {QStringLiteral("expiration"), IcValue::nat(d.expiration)}};
    if (d.targets) {
        IcValue::Array targets;
        for (const QByteArray& t : *d.targets)
            targets.push_back(IcValue::blob(t));
        map.emplace_back(QStringLiteral("targets"), IcValue::array(targets));
    }
    return IcValue::map(map);
}

QByteArray DelegationChain::signedBytes(const Delegation& d) { return delegationSignedBytes(content(d)); }

// `previous` is copied and keeps its own publicKey; the public key of `from` is used only to start
// a new chain. With a previous chain, `from` must be the key its last delegation was given to, or
// signaturesValid() returns false. Delegating A to B and then B to C gives publicKey A with the
// delegations B, C.
DelegationChain DelegationChain::create(const Ed25519KeyIdentity& from, const QByteArray& to, quint64 expirationNs,
                                        const std::optional<DelegationChain>& previous, std::optional<QList<QByteArray>> targets)
{
    DelegationChain chain = previous.value_or(DelegationChain{from.derPublicKey(), {}});
    // The signature starts empty and is filled in next, which works because signedBytes does not
    // read it.
    Delegation d{to, expirationNs, std::move(targets), {}};
    d.signature = from.sign(signedBytes(d));
    chain.delegations.append(d);
    return chain;
}

// Both top-level fields must be present, but an empty "delegations" array is accepted and gives a
// chain with no links.
DelegationChain DelegationChain::fromJson(const Json& json)
{
    if (!json.is_object())
        throw DelegationError("a delegation chain is a JSON object");
    const auto delegations = json.find("delegations");
    if (delegations == json.end() || !delegations->is_array())
        throw DelegationError("Invalid delegations type.");
    const auto publicKey = json.find("publicKey");
    if (publicKey == json.end())
        throw DelegationError("the delegation chain has no publicKey");
    DelegationChain chain;
    chain.publicKey = bytesFrom(*publicKey, "publicKey");
    for (const auto& signedDelegation : *delegations) {
        if (!signedDelegation.is_object() || !signedDelegation.contains("delegation") || !signedDelegation.contains("signature"))
            throw DelegationError("a signed delegation has \"delegation\" and \"signature\"");
        const Json& d = signedDelegation["delegation"];
        if (!d.is_object() || !d.contains("pubkey") || !d.contains("expiration") || !d["expiration"].is_string())
            throw DelegationError("a delegation has \"pubkey\" and a hex \"expiration\"");
        bool ok = false;
        // The text is read as base 16, so "ff" is 255 nanoseconds. Empty text, or a value too
        // large for 64 bits, clears `ok`.
        const quint64 expiration = QString::fromStdString(d["expiration"].get<std::string>()).toULongLong(&ok, 16);
        if (!ok)
            throw DelegationError("the expiration is not hexadecimal");
        Delegation out{bytesFrom(d["pubkey"], "pubkey"), expiration, std::nullopt, bytesFrom(signedDelegation["signature"], "signature")};
        // An absent "targets" must stay nullopt and not become an empty list, because the
        // difference is part of what was signed.
        if (d.contains("targets")) {
            if (!d["targets"].is_array())
                throw DelegationError("targets is not an array");
            QList<QByteArray> targets;
            for (const auto& t : d["targets"])
                targets.append(bytesFrom(t, "target"));
            out.targets = targets;
        }
        chain.delegations.append(out);
    }
    return chain;
}

Json DelegationChain::toJson() const
{
    Json list = Json::array();
    for (const Delegation& d : delegations) {
        Json inner = Json::object();
        // Written without padding, so 255 becomes "ff", which fromJson reads back as the same
        // number.
        inner["expiration"] = QString::number(d.expiration, 16).toStdString();
        inner["pubkey"] = d.pubkey.toHex().toStdString();
        if (d.targets) {
            Json targets = Json::array();
            for (const QByteArray& t : *d.targets)
                targets.push_back(t.toHex().toStdString());
            inner["targets"] = targets;
        }
        // nlohmann turns a braced list of pairs that each begin with a string into an object, so
        // this appends one object with two keys.
        list.push_back({{"delegation", inner}, {"signature", d.signature.toHex().toStdString()}});
    }
    return {{"delegations", list}, {"publicKey", publicKey.toHex().toStdString()}};
}

// Walks from publicKey downwards: for publicKey A with delegations B, C, A must have signed B's
// link and B must have signed C's. A chain without links is valid. Expirations and targets are
// covered by the signatures, but their values are not judged here.
bool DelegationChain::signaturesValid() const
{
    QByteArray signer = publicKey;
    for (const Delegation& d : delegations) {
        if (!Ed25519KeyIdentity::verify(signer, signedBytes(d), d.signature))
            return false;
        // Moves on only after this link has verified, so a key is used as signer only once the key
        // above it has vouched for it.
        signer = d.pubkey;
    }
    return true;
}

} // namespace qn
