#include "integration/ed25519_key_identity.h"
#include "integration/principal.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

// The Internet Computer's published textual-representation examples and the public
// Candid repository's principal tests.
TEST(PrincipalTest, TextForms)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", "aaaaa-aa"},
        {"04", "2vxsx-fae"},
        {"abcd01", "em77e-bvlzu-aq"},
        {"efcdab000000000001", "2chl6-4hpzw-vqaaa-aaaaa-c"},
        {"0000000000000000000000000000000000000000000000000000000000", "bnkmk-jqaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaaaa-aaa"},
    };
    for (const auto& [hex, text] : vectors) {
        const Principal principal(QByteArray::fromHex(hex));
        EXPECT_EQ(principal.toText(), QString::fromLatin1(text)) << hex;
        EXPECT_EQ(Principal::fromText(QString::fromLatin1(text)), principal) << text;
    }
    EXPECT_EQ(Principal::anonymous().toText(), QStringLiteral("2vxsx-fae"));
}

TEST(PrincipalTest, BadTextIsRefused)
{
    for (const char* text : {"em77e-bvlzu-ab", "em77e-bvlzu", "em77ebvlzuaq", "em77e-bvlzu-a1", "em77e-bvlz!-aq", "aaa", "em77e-bvlzu-aq-"})
        EXPECT_THROW((void)Principal::fromText(QString::fromLatin1(text)), PrincipalError) << text;
    EXPECT_THROW(Principal(QByteArray(30, 'x')), PrincipalError);
}

TEST(PrincipalTest, SelfAuthenticatingIsSha224AndTwo)
{
    // SHA-224 of the empty input, then 0x02.
    EXPECT_EQ(Principal::selfAuthenticating({}).bytes().toHex(), QByteArray("d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f02"));
}

// RFC 8032 §7.1, test 1.
TEST(Ed25519KeyIdentityTest, Rfc8032Vector)
{
    const auto key = Ed25519KeyIdentity::fromSecretKeyHex(QStringLiteral("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"));
    EXPECT_EQ(key.rawPublicKey().toHex(), QByteArray("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
    EXPECT_EQ(key.sign({}).toHex(), QByteArray("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"));
    EXPECT_EQ(key.derPublicKey().size(), 44);
    EXPECT_TRUE(key.derPublicKeyHex().startsWith(QStringLiteral("302a300506032b6570032100d75a98")));
    EXPECT_EQ(key.principal(), Principal::selfAuthenticating(key.derPublicKey()));
    EXPECT_EQ(key.principal().bytes().size(), 29);
}

TEST(Ed25519KeyIdentityTest, StoredFormReadsBackExactly)
{
    const auto key = Ed25519KeyIdentity::generate();
    const QString stored = key.secretKeyHex();
    EXPECT_EQ(stored.size(), 128);
    const auto back = Ed25519KeyIdentity::fromSecretKeyHex(stored);
    EXPECT_EQ(back.secretKeyHex(), stored);
    EXPECT_EQ(back.principal(), key.principal());
    // The seed alone is read too.
    EXPECT_EQ(Ed25519KeyIdentity::fromSecretKeyHex(stored.left(64)).principal(), key.principal());
    EXPECT_NE(Ed25519KeyIdentity::generate().principal(), key.principal());

    QString mismatched = stored;
    mismatched.replace(64, 64, Ed25519KeyIdentity::generate().secretKeyHex().mid(64));
    EXPECT_THROW((void)Ed25519KeyIdentity::fromSecretKeyHex(mismatched), KeyError);
    EXPECT_THROW((void)Ed25519KeyIdentity::fromSecretKeyHex(QStringLiteral("zz")), KeyError);
    EXPECT_THROW((void)Ed25519KeyIdentity::fromSecretKeyHex(QString(62, QLatin1Char('a'))), KeyError);
}

} // namespace
} // namespace qn

#include "integration/candid.h"
#include "integration/request_id.h"

namespace qn {
namespace {

TEST(RequestIdTest, Leb128)
{
    EXPECT_EQ(leb128(0).toHex(), QByteArray("00"));
    EXPECT_EQ(leb128(624485).toHex(), QByteArray("e58e26"));
    EXPECT_EQ(leb128(1685570400000000000ULL).toHex(), QByteArray("8080a7bf92ab96b217"));
}

// The Internet Computer's published request-id example and the Rust agent's request-id tests.
TEST(RequestIdTest, PublishedRequestIds)
{
    const auto call = [](bool withSenderAndExpiry) {
        IcValue::Map content{{QStringLiteral("request_type"), IcValue::text(QStringLiteral("call"))}};
        if (withSenderAndExpiry) {
            content.emplace_back(QStringLiteral("sender"), IcValue::blob(QByteArray::fromHex("04")));
            content.emplace_back(QStringLiteral("ingress_expiry"), IcValue::nat(1685570400000000000ULL));
        }
        content.emplace_back(QStringLiteral("canister_id"), IcValue::blob(QByteArray::fromHex("00000000000004D2")));
        content.emplace_back(QStringLiteral("method_name"), IcValue::text(QStringLiteral("hello")));
        content.emplace_back(QStringLiteral("arg"), IcValue::blob(QByteArray("DIDL\x00\xFD*", 7)));
        return IcValue::map(content);
    };
    EXPECT_EQ(representationIndependentHash(call(true)).toHex(), QByteArray("1d1091364d6bb8a6c16b203ee75467d59ead468f523eb058880ae8ec80e2b101"));
    EXPECT_EQ(representationIndependentHash(call(false)).toHex(), QByteArray("8781291c347db32a9d8c10eb62b710fce5a93be676474c42babc74c51858f94b"));

    const IcValue readState = IcValue::map(
        {{QStringLiteral("sender"), IcValue::blob(QByteArray::fromHex("00000000000004D2"))},
         {QStringLiteral("paths"),
          IcValue::array({IcValue::array({}), IcValue::array({IcValue::blob(QByteArray())}),
                          IcValue::array({IcValue::blob("hello"), IcValue::blob("world")})})}});
    EXPECT_EQ(representationIndependentHash(readState).toHex(), QByteArray("97d6f297aea699aec85d3377c7643ea66db810aba5c4372fbc2082c999f452dc"));
}

TEST(CandidTest, PrincipalReplies)
{
    EXPECT_EQ(candid::emptyArgs().toHex(), QByteArray("4449444c0000"));
    const std::pair<const char*, const char*> replies[] = {
        {"4449444c0001680100", "aaaaa-aa"},
        {"4449444c00016801" "03" "caffee", "w7x7r-cok77-xa"},
        {"4449444c00016801" "09" "efcdab000000000001", "2chl6-4hpzw-vqaaa-aaaaa-c"},
    };
    for (const auto& [hex, text] : replies)
        EXPECT_EQ(candid::decodePrincipalReply(QByteArray::fromHex(hex)).toText(), QString::fromLatin1(text)) << hex;
    for (const char* bad : {"4449444c00016800", "4449444c000171", "4449444c0001680103caff", "4449444c0001680100ff", "5449444c0001680100", ""})
        EXPECT_THROW((void)candid::decodePrincipalReply(QByteArray::fromHex(bad)), CandidError) << bad;
}

} // namespace
} // namespace qn

#include "integration/hash_tree.h"

namespace qn {
namespace {

// The hash-tree examples of the public JS agent's certificate tests.
TEST(HashTreeTest, ReconstructsTheRootOfFullAndPrunedTrees)
{
    const QByteArray full = QByteArray::fromHex("8301830183024161830183018302417882034568656c6c6f810083024179820345776f726c64"
                                                "83024162820344676f6f648301830241638100830241648203476d6f726e696e67");
    const QByteArray pruned = QByteArray::fromHex("83018301830241618301820458201b4feff9bef8131788b0c9dc6dbad6e81e524249c879e9f1"
                                                  "0f71ce3749f5a63883024179820345776f726c6483024162820458207b32ac0c6ba8ce35ac"
                                                  "82c255fc7906f7fc130dab2a090f80fe12f9c2cae83ba6830182045820ec8324b8a1f1ac16"
                                                  "bd2e806edba78006479c9877fed4eb464a25485465af601d830241648203476d6f726e696e67");
    for (const QByteArray& cbor : {full, pruned})
        EXPECT_EQ(HashTree::fromCbor(QCborValue::fromCbor(cbor)).reconstruct().toHex(),
                  QByteArray("eb5c5b2195e62d996b84c9bcc8259d19a83786a2f59e0878cec84c811f669aa0"));
    const HashTree tree = HashTree::fromCbor(QCborValue::fromCbor(full));
    EXPECT_EQ(tree.lookupPath({"a", "x"}), (HashTree::Lookup{HashTree::LookupStatus::found, "hello"}));
    EXPECT_EQ(tree.lookupPath({"d"}), (HashTree::Lookup{HashTree::LookupStatus::found, "morning"}));
    EXPECT_THROW((void)HashTree::fromCbor(QCborValue::fromCbor(QByteArray::fromHex("820500"))), HashTreeError);
    EXPECT_THROW((void)HashTree::fromCbor(QCborValue::fromCbor(QByteArray::fromHex("8103"))), HashTreeError);
}

TEST(HashTreeTest, LookupTellsFoundAbsentUnknownAndError)
{
    using S = HashTree::LookupStatus;
    const auto P = [](const char* hex) { return HashTree::pruned(QByteArray::fromHex(hex)); };
    const HashTree tree = HashTree::fork(
        HashTree::fork(HashTree::fork(HashTree::labeled("a", P("1b842dfc254abb83e61bcdd7b7c24492322a2e1b006e6d20b88bedd147c248fc")),
                                      HashTree::labeled("c", HashTree::leaf("hello"))),
                       HashTree::labeled("d", HashTree::fork(HashTree::labeled("1", HashTree::leaf("42")),
                                                             P("5ec92bd71f697eee773919200a9718c4719495a4c6bba52acc408bd79b4bf57f")))),
        HashTree::fork(HashTree::labeled("e", HashTree::leaf("world")), HashTree::labeled("g", HashTree::empty())));
    const std::pair<QList<QByteArray>, S> cases[] = {
        {{"a"}, S::unknown},   {{"a", "1"}, S::unknown}, {{"b"}, S::absent}, {{"c"}, S::found},  {{"d", "1"}, S::found},
        {{"d", "2"}, S::unknown}, {{"e"}, S::found},     {{"f"}, S::absent}, {{"g"}, S::absent}, {{"g", "1"}, S::absent},
        {{"d"}, S::error},     {{"0"}, S::absent},       {{"h"}, S::absent},
    };
    for (const auto& [path, status] : cases)
        EXPECT_EQ(tree.lookupPath(path).status, status) << path.join('/').toStdString();
    EXPECT_EQ(tree.lookupPath({"d", "1"}).value, QByteArray("42"));
}

} // namespace
} // namespace qn
