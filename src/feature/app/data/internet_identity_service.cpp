#include "feature/app/data/internet_identity_service.h"

#include "core/async/spawn.h"
#include "core/stack_trace.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"
#include "integration/ed25519_key_identity.h"

namespace qn {

InternetIdentityService::InternetIdentityService(AuthLocalDataSource& local, DelegationValidation validation)
    : m_local(local)
    , m_validation(std::move(validation))
{
}

QCoro::Task<std::optional<InternetIdentityEntity>> InternetIdentityService::loginDummyUser()
{
    const std::optional<QString> publicKey = co_await m_local.readSecureData(StorageKeys::pubKey);
    const std::optional<QString> secretKey = co_await m_local.readSecureData(StorageKeys::privKey);
    if (!publicKey || !secretKey)
        co_return std::nullopt;
    const Ed25519KeyIdentity key = Ed25519KeyIdentity::fromKeyPairHex(*publicKey, *secretKey);
    InternetIdentityEntity entity = DelegationValidation::entityFor(settings(), key);
    // The write is spawned, not awaited, so the caller gets the identity without waiting for the
    // store.
    spawn(m_local.writeValue(StorageKeys::principalId, entity.principal));
    co_return entity;
}

QCoro::Task<std::optional<InternetIdentityEntity>> InternetIdentityService::fetchAgent(Ed25519KeyIdentity identity, QUrlQuery parameters)
{
    std::optional<CaughtError> caught;
    try {
        const QString delegation = parameters.hasQueryItem(QStringLiteral("del"))
                                       ? parameters.queryItemValue(QStringLiteral("del"), QUrl::FullyDecoded)
                                       : QStringLiteral("null");
        const QString publicText = identity.derPublicKeyHex();
        const QString secretText = identity.secretKeyHex();
        spawn(m_local.writeValue(StorageKeys::pubKey, publicText));
        spawn(m_local.writeValue(StorageKeys::privKey, secretText));
        spawn(m_local.writeValue(StorageKeys::delegation, delegation));
        std::optional<InternetIdentityEntity> entity = co_await m_validation.validateDelegation(publicText, secretText, delegation);
        if (entity)
            spawn(m_local.writeValue(StorageKeys::principalId, entity->principal));
        co_return entity;
    } catch (const std::exception& e) {
        caught = CaughtError::of(e);
    }
    logFetchAgentError(caught->text, caught->trace);
    co_return std::nullopt;
}

} // namespace qn
