#include "feature/app/data/delegation_validation.h"

#include "core/env/app_env.h"
#include "core/log/log.h"
#include "core/stack_trace.h"
#include "integration/canister_actor.h"
#include "integration/ed25519_key_identity.h"
#include "integration/http_agent.h"

#include <QStringDecoder>

#include <nlohmann/json.hpp>

namespace qn {

IcSettings IcSettings::fromEnv()
{
    const AppEnv& env = appEnv();
    // The root key is hexadecimal text in the settings and raw bytes from here on.
    return {QUrl(env.icGatewayHost()), QByteArray::fromHex(env.icRootKey().toLatin1()), Principal::fromText(env.canisterId())};
}

QString decodeUriComponent(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const QByteArray utf8 = text.toUtf8();
    // Works on bytes, not characters, because one character may span several escapes: "%C3%A9"
    // gives two bytes that only together decode to "é".
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        const auto hexValue = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        // Both digits must lie inside the text. For "%41" at i = 0, 2 < 3 holds and 4 * 16 + 1 =
        // 65 is "A"; "%4" has size 2 and throws.
        if (i + 2 >= utf8.size())
            throw std::invalid_argument("URI malformed: an escape is cut short");
        const int high = hexValue(utf8[i + 1]);
        const int low = hexValue(utf8[i + 2]);
        if (high < 0 || low < 0)
            throw std::invalid_argument("URI malformed: not a percent escape");
        bytes.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on the conversion to QString, so hasError means something only after this
    // line. Stateless makes a sequence cut off at the end an error too.
    QString out = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::invalid_argument("URI malformed: the escapes are not UTF-8");
    return out;
}

void logFetchAgentError(const QString& error, const QString& trace) { Log::error(QStringLiteral("Fetch Agent Error: ") + error, trace); }

DelegationValidation::DelegationValidation(IcSettings settings)
    : m_settings(std::move(settings))
{
}

InternetIdentityEntity DelegationValidation::entityFor(const IcSettings& settings, const Ed25519KeyIdentity& key,
                                                       std::shared_ptr<DelegationIdentity> delegation)
{
    // A delegation brings its own signer; otherwise the key signs for itself.
    const Signer signer = delegation ? delegation->signer() : Signer{key, std::nullopt};
    auto agent = std::make_shared<HttpAgent>(settings.gateway, signer, settings.rootKey);
    auto actor = std::make_shared<CanisterActor>(agent, settings.canister, CanisterInterface::fieldsMethod());
    return {signer.sender().toText(), std::move(actor), std::move(agent), std::move(delegation)};
}

DelegationChain DelegationValidation::chainFromLink(const QString& delegation)
{
    const QByteArray decoded = decodeUriComponent(delegation).toUtf8();
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(decoded.constBegin(), decoded.constEnd());
    // A link may carry the chain as JSON text inside a JSON string; one such layer is removed.
    if (json.is_string()) {
        const std::string inner = json.get<std::string>();
        json = nlohmann::ordered_json::parse(inner);
    }
    return DelegationChain::fromJson(json);
}

QCoro::Task<std::optional<InternetIdentityEntity>> DelegationValidation::validateDelegation(QString publicKeyHex, QString secretKeyHex,
                                                                                           QString delegation)
{
    std::optional<CaughtError> caught;
    try {
        const Ed25519KeyIdentity key = Ed25519KeyIdentity::fromKeyPairHex(publicKeyHex, secretKeyHex);

        auto identity = std::make_shared<DelegationIdentity>(key, chainFromLink(delegation));
        InternetIdentityEntity entity = entityFor(m_settings, key, identity);
        const Principal principal = co_await entity.actor->whoami();
        entity.principal = principal.toText();
        co_return entity;
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    logFetchAgentError(caught->text, caught->trace);
    co_return std::nullopt;
}

} // namespace qn
