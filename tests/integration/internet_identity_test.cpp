// The agent layer and the Internet Identity sign-in against localnet's Internet Computer stand-in,
// which checks every signature and delegation and signs its certificates with its own BLS key.
#include "app_fixture.h"
#include "await.h"
#include "await_advancing.h"
#include "localnet_process.h"
#include "test_http_server.h"
#include "raw_http.h"

#include "core/env/app_env.h"
#include "core/diagnostics/file_logger.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/app/data/internet_identity_service.h"
#include "integration/bls.h"
#include "integration/candid.h"
#include "integration/canister_actor.h"
#include "integration/http_agent.h"

#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QUrlQuery>

namespace qn {
namespace {

using test::await;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

using test::RawReply;

RawReply rawRequest(const QByteArray& method, const QUrl& url, const QByteArray& body = {})
{
    return test::rawHttp(method, url, {.body = body, .contentType = "application/cbor"});
}

// Fixture that wires storage, key data source and sign-in service to a localnet process. The
// members are declared in dependency order: C++ destroys them in reverse, so the service goes
// before the data source, that before the storage, and the localnet process last. Keep that order
// when adding a member.
class InternetIdentityTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the clock and the store used below are
        // inherited from it.
        AppFixture::SetUp();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs against a localnet that did not start.
        ASSERT_TRUE(localnet.isRunning());
        // The stand-in's clock follows the test's virtual one, so expiries and freshness agree.
        localnet.control("POST", QStringLiteral("/_control/ic/time"), {{"ms", clock->now().toMSecsSinceEpoch()}});
        // The gateway address comes from the running process, while root key and canister come
        // from the app's environment. The key is hex there and is decoded here, so
        // settings.rootKey holds raw bytes.
        settings = IcSettings{QUrl(localnet.icOrigin()), QByteArray::fromHex(appEnv().icRootKey().toLatin1()),
                              Principal::fromText(appEnv().canisterId())};
        storage = std::make_unique<SecureStorage>(store);
        local = std::make_unique<AuthLocalDataSource>(*storage);
        service = std::make_unique<InternetIdentityService>(*local, DelegationValidation(settings));
    }

    // For tasks that wait on the virtual clock, such as the agent's polling delays: the clock is
    // handed over so it can be advanced while the task is pending. Plain await is used here for
    // storage, log and restore tasks.
    template <typename T>
    T run(QCoro::Task<T> task)
    {
        return test::awaitAdvancing(*clock, std::move(task));
    }

    // A delegation from the identity page for `key`, with extra query items.
    Json issue(const Ed25519KeyIdentity& key, const QString& extra = {})
    {
        // The extra items are appended as they stand, so they must begin with "&", as in
        // "&expires_in=-60". The public key is hex and needs no escaping.
        const QUrl url(localnet.icOrigin() + QStringLiteral("/authorize.json?pubkey=") + key.derPublicKeyHex() + extra);
        const RawReply reply = rawRequest("GET", url);
        // EXPECT rather than ASSERT, since an ASSERT macro cannot be used in a function that
        // returns a value. A reply that is not JSON then makes the parse throw, which also fails
        // the test.
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return Json::parse(reply.body.toStdString());
    }

    static QUrlQuery queryOf(const QString& link) { return QUrlQuery(QUrl(link)); }

    // An empty optional means there is no value under the key, which the comparisons below tell
    // apart from a stored text.
    [[nodiscard]] std::optional<QString> stored(const QString& key) { return await(local->readSecureData(key)); }

    // Counts over the whole log, not since the last call, so a test that expects new entries must
    // take a count beforehand and compare. An entry counts once however often the text occurs in
    // it.
    [[nodiscard]] size_t fetchAgentErrors()
    {
        // Pending events run first, so that work still queued gets its turn before the logs are
        // read.
        processEvents();
        size_t count = 0;
        for (const auto& entry : await(FileLogger::readLogs()))
            if (entry.dump().find("Fetch Agent Error: ") != std::string::npos)
                ++count;
        return count;
    }

    test::LocalnetProcess localnet;
    IcSettings settings;
    std::unique_ptr<SecureStorage> storage;
    std::unique_ptr<AuthLocalDataSource> local;
    std::unique_ptr<InternetIdentityService> service;
};

TEST_F(InternetIdentityTest, TheLocalProfileTrustsLocalnetsRootKey)
{
    const Json answer = localnet.control("GET", QStringLiteral("/_control/ic/root_key"));
    // A missing field falls back to an empty text, so it shows up as a failed comparison instead
    // of an exception.
    EXPECT_EQ(QString::fromStdString(answer.value("rootKey", "")), appEnv().icRootKey());

    const RawReply status = rawRequest("GET", QUrl(localnet.icOrigin() + QStringLiteral("/api/v2/status")));
    ASSERT_EQ(status.status, 200);
    const QCborValue decoded = QCborValue::fromCbor(status.body);
    ASSERT_TRUE(decoded.isTag()) << "self-described CBOR";
    // The status reply carries the key as raw bytes, unlike the hex of the control endpoint, so it
    // is compared with the decoded settings.rootKey.
    EXPECT_EQ(decoded.taggedValue().toMap().value(QStringLiteral("root_key")).toByteArray(), settings.rootKey);
}

TEST_F(InternetIdentityTest, AgentCallsWhoamiAndPollsUntilTheReplyIsCertified)
{
    const Ed25519KeyIdentity key = Ed25519KeyIdentity::generate();
    // Without a delegation chain the entity acts as the key itself, so both the entity's principal
    // and the caller reported by whoami must be the key's own.
    const InternetIdentityEntity entity = DelegationValidation::entityFor(settings, key);
    EXPECT_EQ(entity.principal, key.principal().toText());
    EXPECT_EQ(run(entity.actor->whoami()), key.principal());

    // Three status reads answered "processing" first: the agent keeps polling on the clock.
    localnet.control("POST", QStringLiteral("/_control/ic/pending"), {{"polls", 3}});
    // Read after the first whoami, so that only the time spent in the second call is measured.
    const QDateTime before = clock->now();
    EXPECT_EQ(run(entity.actor->whoami()), key.principal());
    // Each delay is one and a half times the one before: 250 ms, then 375, then 562.5 cut to 562,
    // together 1187 ms. It is a lower bound because the clock may move further while the call
    // completes.
    EXPECT_GE(before.msecsTo(clock->now()), 250 + 375 + 562) << "waited with a growing back-off between polls";
}

TEST_F(InternetIdentityTest, AgentRefusesCertificatesAndRejectionsItCannotTrust)
{
    const Ed25519KeyIdentity key = Ed25519KeyIdentity::generate();
    const InternetIdentityEntity entity = DelegationValidation::entityFor(settings, key);

    // A method the interface declares but the canister does not implement: a certified rejection.
    try {
        // The reject code must appear in the error text, which shows that the canister's answer
        // was read and passed on. A different exception type is not caught here and would fail the
        // test.
        run(entity.actor->call(QStringLiteral("getFileContent"), QByteArray::fromHex("4449444c00017d01")));
        ADD_FAILURE() << "a rejected call must throw";
    } catch (const AgentError& e) {
        EXPECT_NE(std::string(e.what()).find("reject code 3"), std::string::npos) << e.what();
    }

    // The switch stays on until it is turned off again below. If it were left on, the root key
    // check further down would fail the call for the wrong reason.
    localnet.control("POST", QStringLiteral("/_control/ic/tamper"), {{"on", true}});
    try {
        run(entity.actor->whoami());
        ADD_FAILURE() << "a certificate with a spoiled signature must be refused";
    } catch (const AgentError& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid certificate"), std::string::npos) << e.what();
    }
    localnet.control("POST", QStringLiteral("/_control/ic/tamper"), {{"on", false}});

    // The same certificates under another root key do not hold either.
    IcSettings other = settings;
    // A well-formed key made from fixed material, so the refusal comes from the signature not
    // matching it and not from a malformed key. Gateway and canister stay the same.
    other.rootKey = bls::derPrefix() + bls::publicKeyOf(bls::secretKeyFromMaterial(QByteArray(32, 'x')));
    const InternetIdentityEntity mistrusting = DelegationValidation::entityFor(other, key);
    EXPECT_THROW(run(mistrusting.actor->whoami()), AgentError);

    // A method outside the interface never reaches the network.
    EXPECT_THROW(run(entity.actor->call(QStringLiteral("deleteEverything"), candid::emptyArgs())), InterfaceError);
}

TEST_F(InternetIdentityTest, AnUnreachableOrSilentGatewayEndsTheCallWithAnError)
{
    const Ed25519KeyIdentity key = Ed25519KeyIdentity::generate();
    IcSettings closed = settings;
    // Only the gateway changes; the error text tells this case from the silent gateway below,
    // where a connection is possible but no reply comes.
    closed.gateway = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::closedPort()));
    try {
        run(DelegationValidation::entityFor(closed, key).actor->whoami());
        ADD_FAILURE() << "a closed port must fail the call";
    } catch (const AgentError& e) {
        EXPECT_NE(std::string(e.what()).find("could not be reached"), std::string::npos) << e.what();
    }

    // Declared before the entity and alive until the end of the test, so the exchange stays
    // unanswered while the agent is destroyed.
    test::UnansweredPort silent;
    IcSettings stalled = settings;
    stalled.gateway = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.port()));
    // Held by pointer so that the test can destroy the agent at a chosen moment, before the clock
    // moves on.
    auto entity = std::make_unique<InternetIdentityEntity>(DelegationValidation::entityFor(stalled, key));
    try {
        run(entity->actor->whoami());
        ADD_FAILURE() << "a gateway that never answers must fail the call";
    } catch (const AgentError& e) {
        EXPECT_NE(std::string(e.what()).find("did not answer"), std::string::npos) << e.what();
    }
    // The abandoned exchange outlives its agent without harm.
    entity.reset();
    // Moving the virtual clock on by a minute lets leftover timers come due, and processing events
    // delivers them with the agent already gone.
    clock->advance(std::chrono::minutes(1));
    processEvents();
}

// The stand-in checks what a real gateway checks; each spoiled envelope is refused.
TEST_F(InternetIdentityTest, GatewayRefusesEnvelopesThatDoNotAuthenticate)
{
    const Ed25519KeyIdentity session = Ed25519KeyIdentity::generate();
    const Ed25519KeyIdentity identity = Ed25519KeyIdentity::generate();
    const Ed25519KeyIdentity stranger = Ed25519KeyIdentity::generate();
    // Milliseconds times 1,000,000 gives the nanoseconds that envelopes and delegations use. The
    // cast comes first so that the multiplication is unsigned 64-bit.
    const quint64 nowNs = static_cast<quint64>(clock->now().toMSecsSinceEpoch()) * 1'000'000ULL;
    const quint64 expiry = nowNs + 120'000'000'000ULL;
    const Principal canister = settings.canister;
    const Principal otherCanister = Principal::fromText(QStringLiteral("ryjl3-tyaaa-aaaaa-aaaba-cai"));
    // Builds a chain signed by the given key in favour of the session key. Without targets it is
    // not bound to a canister; with targets it holds for the listed ones.
    const auto chainTo = [&](const Ed25519KeyIdentity& from, quint64 until, std::optional<QList<QByteArray>> targets = std::nullopt) {
        return DelegationChain::create(from, session.derPublicKey(), until, std::nullopt, std::move(targets));
    };

    // One envelope and the answer expected for it: 202 when accepted, 400 when the ingress expiry
    // is out of range, 403 when a signature or delegation does not hold.
    struct Case {
        const char* name;
        Signer signer;
        quint64 ingressExpiry;
        bool spoilSignature;
        int status;
    };
    // The chain is created validly first and its head key swapped afterwards, so the delegation's
    // signature stays intact but no longer belongs to the claimed key.
    DelegationChain forged = chainTo(identity, expiry);
    forged.publicKey = stranger.derPublicKey(); // claims another head key than the one that signed
    // The first three cases are accepted and act as controls: each refused case departs from one
    // of them in a single respect. In the last, the stranger signs with a chain that names the
    // session key.
    const std::vector<Case> cases{
        {"plain key", Signer{session, std::nullopt}, expiry, false, 202},
        {"delegated", Signer{session, chainTo(identity, expiry)}, expiry, false, 202},
        {"delegated to this canister", Signer{session, chainTo(identity, expiry, QList<QByteArray>{canister.bytes()})}, expiry, false, 202},
        {"spoiled signature", Signer{session, std::nullopt}, expiry, true, 403},
        {"ingress expiry passed", Signer{session, std::nullopt}, nowNs - 120'000'000'000ULL, false, 400},
        {"ingress expiry too far ahead", Signer{session, std::nullopt}, nowNs + 3600'000'000'000ULL, false, 400},
        {"expired delegation", Signer{session, chainTo(identity, nowNs - 1'000'000'000ULL)}, expiry, false, 403},
        {"delegation to another canister", Signer{session, chainTo(identity, expiry, QList<QByteArray>{otherCanister.bytes()})}, expiry, false, 403},
        {"delegation signed by another key", Signer{session, forged}, expiry, false, 403},
        {"delegation to another session key", Signer{stranger, chainTo(identity, expiry)}, expiry, false, 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew in each round, so spoiling one envelope cannot affect the next. The canister
        // matches the one in the URL, leaving the delegation's targets as the only mismatch in the
        // other-canister case.
        CallEnvelope envelope = makeCallEnvelope(c.signer, canister, QStringLiteral("whoami"), candid::emptyArgs(), c.ingressExpiry, "n");
        if (c.spoilSignature) {
            // Flipping one bit changes no length, so the CBOR still decodes and the refusal is a
            // 403 for the signature rather than an error about the format.
            const qsizetype at = envelope.cbor.size() - 5; // inside the trailing sender_sig
            envelope.cbor[at] = static_cast<char>(envelope.cbor[at] ^ 0x40);
        }
        const RawReply reply =
            rawRequest("POST", QUrl(localnet.icOrigin() + QStringLiteral("/api/v2/canister/%1/call").arg(canister.toText())), envelope.cbor);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
    }
}

TEST_F(InternetIdentityTest, RestoreRebuildsTheStoredKeyPair)
{
    EXPECT_FALSE(await(service->loginDummyUser()).has_value()) << "nothing stored: not signed in";

    const Ed25519KeyIdentity key = Ed25519KeyIdentity::generate();
    await(local->writeValue(StorageKeys::pubKey, key.derPublicKeyHex()));
    // Only the public key is stored at this point. An incomplete pair counts as not signed in,
    // while a complete but unusable pair throws, as checked at the end.
    EXPECT_FALSE(await(service->loginDummyUser()).has_value()) << "half a pair";

    await(local->writeValue(StorageKeys::privKey, key.secretKeyHex()));
    // This text is not a delegation chain; restoring must succeed regardless, under the key's own
    // principal.
    await(local->writeValue(StorageKeys::delegation, QStringLiteral("{\"ignored\":true}")));
    const std::optional<InternetIdentityEntity> restored = await(service->loginDummyUser());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->principal, key.principal().toText());
    EXPECT_EQ(restored->delegationIdentity, nullptr) << "a stored delegation is not restored";
    // Gives queued work a chance to finish before storage is read for the principal.
    processEvents();
    EXPECT_EQ(stored(StorageKeys::principalId), key.principal().toText());
    EXPECT_EQ(run(restored->actor->whoami()), key.principal());

    // The public key from above stays in storage, so these two writes test a secret half that
    // cannot be decoded and then one that is valid but belongs to another pair.
    await(local->writeValue(StorageKeys::privKey, QStringLiteral("not hex")));
    EXPECT_THROW(await(service->loginDummyUser()), KeyError);
    await(local->writeValue(StorageKeys::privKey, Ed25519KeyIdentity::generate().secretKeyHex()));
    EXPECT_THROW(await(service->loginDummyUser()), KeyError) << "public and secret halves of different pairs";
}

TEST_F(InternetIdentityTest, DelegationLinkSignsInUnderTheDelegatedPrincipal)
{
    const Ed25519KeyIdentity key = Ed25519KeyIdentity::generate();
    const Json issued = issue(key);
    const QString link = QString::fromStdString(issued["link"].get<std::string>());
    EXPECT_TRUE(link.startsWith(appEnv().deepLinkScheme() + QStringLiteral("://"))) << link.toStdString();

    const std::optional<InternetIdentityEntity> entity = run(service->fetchAgent(key, queryOf(link)));
    ASSERT_TRUE(entity.has_value());
    const QString delegated = QString::fromStdString(issued["principal"].get<std::string>());
    EXPECT_EQ(entity->principal, delegated);
    // The principal follows the key at the head of the chain, not the device key that signs the
    // requests.
    EXPECT_NE(entity->principal, key.principal().toText());
    ASSERT_NE(entity->delegationIdentity, nullptr);
    EXPECT_EQ(entity->delegationIdentity->principal().toText(), delegated);
    processEvents();
    EXPECT_EQ(stored(StorageKeys::principalId), delegated);
    // What is stored is the device's own key pair, even though the stored principal is the
    // delegated one.
    EXPECT_EQ(stored(StorageKeys::pubKey), key.derPublicKeyHex());
    EXPECT_EQ(stored(StorageKeys::privKey), key.secretKeyHex());
    // Kept as it arrived in the link's query: still percent-encoded once.
    const QString storedDelegation = stored(StorageKeys::delegation).value_or(QString());
    // The link carries the JSON encoded twice, and reading the query removes one layer: "{"
    // travels as "%257B" and is stored as "%7B".
    EXPECT_TRUE(storedDelegation.startsWith(QStringLiteral("%7B"))) << storedDelegation.toStdString();
    EXPECT_EQ(fetchAgentErrors(), 0u);

    // The same identity anchor gives the same principal to another device key.
    const Ed25519KeyIdentity otherDevice = Ed25519KeyIdentity::generate();
    // A new link is needed here, because a chain names the device key it was issued to and is
    // refused for another one.
    const std::optional<InternetIdentityEntity> again = run(service->fetchAgent(otherDevice, queryOf(QString::fromStdString(issue(otherDevice)["link"]))));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->principal, delegated);
}

TEST_F(InternetIdentityTest, BadDelegationLinksFailWithFetchAgentError)
{
    const Ed25519KeyIdentity key = Ed25519KeyIdentity::generate();
    // Mimics the sign-in link: "{" becomes "%7B" in the first pass and "%257B" in the second.
    // Scheme and host are placeholders, as only the query is passed on.
    const auto encodeTwice = [](const std::string& json) -> QString {
        const QByteArray once = QUrl::toPercentEncoding(QString::fromStdString(json));
        return QStringLiteral("x://y/ii?del=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(once)));
    };
    Json tampered = issue(key)["delegation"];
    std::string signature = tampered["delegations"][0]["signature"].get<std::string>();
    // Replaces the first hex digit with a different one, "a" with "b" and others with "a". The
    // text stays valid hex of the same length, so the chain parses and fails on verification.
    signature[0] = signature[0] == 'a' ? 'b' : 'a';
    tampered["delegations"][0]["signature"] = signature;
    Json notArray = issue(key)["delegation"];
    // Puts the single delegation object where the list belongs, leaving its content valid.
    notArray["delegations"] = notArray["delegations"][0];
    Json asText = issue(key)["delegation"]; // the chain's JSON as a JSON text value is accepted
    const Json byteArrays = [&] {
        Json chain = issue(key)["delegation"];
        Json bytes = Json::array();
        // Turns the hex signature into a list of numbers from 0 to 255. The cast to an unsigned
        // byte matters because a plain char may be signed, and 0xF0 would then be written as -16.
        for (const char c : QByteArray::fromHex(QByteArray::fromStdString(chain["delegations"][0]["signature"].get<std::string>())))
            bytes.push_back(static_cast<quint8>(c));
        chain["delegations"][0]["signature"] = bytes;
        return chain;
    }();

    struct Case {
        const char* name;
        QString link;
        bool succeeds;
    };
    // Dumping twice wraps the chain in a JSON text with escaped quotes. In the bad-encoding case
    // one decoding leaves "%E0%A4%A", whose last escape lacks a digit. The chain for another
    // device key is properly issued but does not name the key used in the loop.
    const std::vector<Case> cases{
        {"chain as a JSON text", encodeTwice(Json(asText.dump()).dump()), true},
        {"signature as a byte array", encodeTwice(byteArrays.dump()), true},
        {"tampered signature", encodeTwice(tampered.dump()), false},
        {"expired delegation", QString::fromStdString(issue(key, QStringLiteral("&expires_in=-60"))["link"]), false},
        {"delegations not an array", encodeTwice(notArray.dump()), false},
        {"no del parameter", QStringLiteral("x://y/ii?other=1"), false},
        {"bad percent-encoding", QStringLiteral("x://y/ii?del=%25E0%25A4%25A"), false},
        {"not JSON", encodeTwice("{\"delegations\":"), false},
        {"chain for another device key", QString::fromStdString(issue(Ed25519KeyIdentity::generate())["link"]), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so a principal stored by an earlier success cannot be
        // mistaken for one stored by this case.
        await(local->writeValue(StorageKeys::principalId, QStringLiteral("unchanged")));
        const size_t errorsBefore = fetchAgentErrors();
        const std::optional<InternetIdentityEntity> entity = run(service->fetchAgent(key, queryOf(c.link)));
        processEvents();
        EXPECT_EQ(entity.has_value(), c.succeeds);
        // A failure gives an empty result and exactly one new log entry, not an exception; a
        // success adds none. The log grows from case to case, hence the count taken before the
        // call.
        EXPECT_EQ(fetchAgentErrors(), errorsBefore + (c.succeeds ? 0 : 1));
        // The key pair and the delegation text are stored either way; the principal only on success.
        EXPECT_EQ(stored(StorageKeys::pubKey), key.derPublicKeyHex());
        // As it arrived in the link's query (percent-encoded once); the text "null" without "del".
        const QUrlQuery query = queryOf(c.link);
        // Full decoding is needed to turn "%25" back into "%"; it removes exactly one layer, so
        // the expected text is still encoded once.
        EXPECT_EQ(stored(StorageKeys::delegation), query.hasQueryItem(QStringLiteral("del"))
                                                       ? query.queryItemValue(QStringLiteral("del"), QUrl::FullyDecoded)
                                                       : QStringLiteral("null"));
        if (!c.succeeds) {
            EXPECT_EQ(stored(StorageKeys::principalId), QStringLiteral("unchanged"));
        }
    }
}

} // namespace
} // namespace qn
