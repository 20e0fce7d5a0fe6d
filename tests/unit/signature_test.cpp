#include "app_fixture.h"

#include "core/network/network.h"
#include "core/storage/secure_storage.h"
#include "core/storage/storage_keys.h"
#include "feature/app/data/signature.h"
#include "feature/app/data/twitter_service.h"

namespace qn {
namespace {

struct Vector {
    const char* name;
    const char* method;
    const char* url;
    OAuthParams params;
    const char* consumerSecret;
    const char* tokenSecret;
    const char* signature;
};

OAuthParams p(std::initializer_list<std::pair<const char*, const char*>> list)
{
    OAuthParams out;
    for (const auto& [k, v] : list)
        out.emplace_back(QString::fromUtf8(k), QString::fromUtf8(v));
    return out;
}

// RFC 5849 §1.2, and the request/access token example of X's (then Twitter's) OAuth documentation.
TEST(SignatureTest, PublishedVectors)
{
    const Vector vectors[] = {
        {"RFC 5849 initiate", "POST", "https://photos.example.net/initiate",
         p({{"oauth_consumer_key", "dpf43f3p2l4k3l03"}, {"oauth_signature_method", "HMAC-SHA1"}, {"oauth_timestamp", "137131200"},
            {"oauth_nonce", "wIjqoS"}, {"oauth_callback", "http://printer.example.com/ready"}}),
         "kd94hf93k423kf44", "", "74KNZJeDHnMBp0EMJ9ZHt/XKycU="},
        {"RFC 5849 token", "POST", "https://photos.example.net/token",
         p({{"oauth_consumer_key", "dpf43f3p2l4k3l03"}, {"oauth_token", "hh5s93j4hdidpola"}, {"oauth_signature_method", "HMAC-SHA1"},
            {"oauth_timestamp", "137131201"}, {"oauth_nonce", "walatlh"}, {"oauth_verifier", "hfdp7dh39dks9884"}}),
         "kd94hf93k423kf44", "hdhd0244k9j7ao03", "gKgrFCywp7rO0OXSjdot/IHF7IU="},
        {"RFC 5849 photos", "GET", "http://photos.example.net/photos?file=vacation.jpg&size=original",
         p({{"oauth_consumer_key", "dpf43f3p2l4k3l03"}, {"oauth_token", "nnch734d00sl2jdk"}, {"oauth_signature_method", "HMAC-SHA1"},
            {"oauth_timestamp", "137131202"}, {"oauth_nonce", "chapoH"}}),
         "kd94hf93k423kf44", "pfkkdhi9sl3r4s00", "MdpQcU8iPSUjWoN/UDMsK2sui9I="},
        {"X request token", "POST", "https://api.twitter.com/oauth/request_token",
         p({{"oauth_callback", "http://localhost:3005/the_dance/process_callback?service_provider_id=11"},
            {"oauth_consumer_key", "GDdmIQH6jhtmLUypg82g"}, {"oauth_nonce", "QP70eNmVz8jvdPevU3oJD2AfF7R7odC2XJcn4XlZJqk"},
            {"oauth_signature_method", "HMAC-SHA1"}, {"oauth_timestamp", "1272323042"}, {"oauth_version", "1.0"}}),
         "MCD8BKwGdgPHvAuvgvz4EQpqDAtx89grbuNMRd7Eh98", "", "8wUi7m5HFQy76nowoCThusfgB+Q="},
        {"X access token", "POST", "https://api.twitter.com/oauth/access_token",
         p({{"oauth_consumer_key", "GDdmIQH6jhtmLUypg82g"}, {"oauth_nonce", "9zWH6qe0qG7Lc1telCn7FhUbLyVdjEaL3MO5uHxn8"},
            {"oauth_signature_method", "HMAC-SHA1"}, {"oauth_token", "8ldIZyxQeVrFZXFOZH5tAwj6vzJYuLQpl0WUEYtWc"},
            {"oauth_timestamp", "1272323047"}, {"oauth_verifier", "pDNg57prOHapMbhv25RNf75lVRd6JDsni1AJJIDYoTY"}, {"oauth_version", "1.0"}}),
         "MCD8BKwGdgPHvAuvgvz4EQpqDAtx89grbuNMRd7Eh98", "x6qpRnlEmW9JbQn4PQVVeVG8ZLPEx6A0TOebgwcuA", "PUw/dHA4fnlJYM6RhXk5IU/0fCc="},
    };
    for (const Vector& v : vectors) {
        const Signature s(QString::fromLatin1(v.url), QString::fromLatin1(v.method), v.params, QString::fromLatin1(v.consumerSecret),
                          QString::fromLatin1(v.tokenSecret));
        EXPECT_EQ(s.signatureHmacSha1(), QString::fromLatin1(v.signature)) << v.name << "\n" << s.baseString().toStdString();
    }
    const Signature photos(QStringLiteral("http://photos.example.net/photos?file=vacation.jpg&size=original"), QStringLiteral("GET"),
                           vectors[2].params, QStringLiteral("kd94hf93k423kf44"), QStringLiteral("pfkkdhi9sl3r4s00"));
    EXPECT_EQ(photos.baseString(),
              QStringLiteral("GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3Ddpf43f3p2l4k3l03%26"
                             "oauth_nonce%3DchapoH%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131202%26"
                             "oauth_token%3Dnnch734d00sl2jdk%26size%3Doriginal"));
}

TEST(SignatureTest, EncodingKeepsOnlyTheUnreservedCharacters)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("AZaz09-._~"), QStringLiteral("AZaz09-._~")},
        {QStringLiteral("!*'()"), QStringLiteral("%21%2A%27%28%29")},
        {QStringLiteral("a b+c/d:e"), QStringLiteral("a%20b%2Bc%2Fd%3Ae")},
        {QStringLiteral("é☃"), QStringLiteral("%C3%A9%E2%98%83")},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Signature::encode(in), out) << in.toStdString();
}

// Base strings of RFC 5849 §3.4.1 (the RFC's own examples first) and of the calls this client makes.
TEST(SignatureTest, BaseStrings)
{
    struct Case {
        const char* name;
        const char* method;
        const char* url;
        OAuthParams params;
        const char* base;
    };
    const Case cases[] = {
        {"RFC 5849 §3.4.1.1: repeated names in the query and the body, form-encoded body pairs passed as parameters", "POST",
         "http://example.com/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b",
         p({{"oauth_consumer_key", "9djdj82h48djs9d2"}, {"oauth_token", "kkk9d7dh3k39sjv7"}, {"oauth_signature_method", "HMAC-SHA1"},
            {"oauth_timestamp", "137131201"}, {"oauth_nonce", "7d8f3e4a"}, {"c2", ""}, {"a3", "2 q"}}),
         "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26c%2540%3D%26c2%3D%26"
         "oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_method%3DHMAC-SHA1%26"
         "oauth_timestamp%3D137131201%26oauth_token%3Dkkk9d7dh3k39sjv7"},
        {"RFC 5849 §3.4.1.2: escaped path, upper-case host, default port", "GET", "http://EXAMPLE.COM:80/r%20v/X?id=123", {},
         "GET&http%3A%2F%2Fexample.com%2Fr%2520v%2FX&id%3D123"},
        {"a space in the path is escaped like the RFC's path", "GET", "http://example.com/r v/X", {},
         "GET&http%3A%2F%2Fexample.com%2Fr%2520v%2FX&"},
        {"RFC 5849 §3.4.1.2: an empty path is /", "GET", "https://www.example.net:8080?q=1", {},
         "GET&https%3A%2F%2Fwww.example.net%3A8080%2F&q%3D1"},
        {"+ in the query is a space, %2B a plus", "GET", "http://example.com/s?q=a+b&r=a%2Bb", {},
         "GET&http%3A%2F%2Fexample.com%2Fs&q%3Da%2520b%26r%3Da%252Bb"},
        {"a name repeated in the parameters keeps both, sorted by value", "GET", "http://example.com/", p({{"a", "2"}, {"b", "x"}, {"a", "1"}}),
         "GET&http%3A%2F%2Fexample.com%2F&a%3D1%26a%3D2%26b%3Dx"},
        {"non-default port; a name in both the query and the parameters", "get",
         "http://127.0.0.1:18082/1.1/account/verify_credentials.json?include_email=true&a=from-query", p({{"a", "from-params"}, {"b", "2"}}),
         "GET&http%3A%2F%2F127.0.0.1%3A18082%2F1.1%2Faccount%2Fverify_credentials.json&"
         "a%3Dfrom-params%26a%3Dfrom-query%26b%3D2%26include_email%3Dtrue"},
        {"the default https port is left out", "POST", "https://api.x.com:443/oauth/request_token", {},
         "POST&https%3A%2F%2Fapi.x.com%2Foauth%2Frequest_token&"},
    };
    for (const Case& c : cases) {
        const Signature s(QString::fromUtf8(c.url), QString::fromLatin1(c.method), c.params, {}, {});
        EXPECT_EQ(s.baseString().toStdString(), c.base) << c.name;
    }
    EXPECT_EQ(Signature(QStringLiteral("http://x/"), QStringLiteral("GET"), {}, QStringLiteral("c s"), QStringLiteral("t&s")).signingKey(),
              QStringLiteral("c%20s&t%26s"));
}

class TwitterHeaderTest : public test::AppFixture {};

TEST_F(TwitterHeaderTest, RequestTokenParametersAndHeader)
{
    SecureStorage storage(store);
    Network network(storage.reader(StorageKeys::principalId), QStringLiteral("http://127.0.0.1:1/api")); // not called by what is tested here
    TwitterService service(network, {QStringLiteral("ck"), QStringLiteral("cs"), QStringLiteral("http://127.0.0.1:18082")});
    const OAuthParams params = service.requestHeader({}, {}, QStringLiteral("quenlonetwork://nodeapp"));
    std::vector<QString> keys;
    for (const auto& entry : params)
        keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("oauth_consumer_key"), QStringLiteral("oauth_token"), QStringLiteral("oauth_signature_method"),
                                          QStringLiteral("oauth_timestamp"), QStringLiteral("oauth_nonce"), QStringLiteral("oauth_version"),
                                          QStringLiteral("oauth_callback")}));
    // The virtual clock: 2025-03-07 14:05:09.123 local time.
    const qint64 ms = clock->now().toMSecsSinceEpoch();
    EXPECT_EQ(params[3].second, QString::number(ms / 1000));
    // The nonce starts with the same reading; random digits make it unique.
    EXPECT_TRUE(params[4].second.startsWith(QString::number(ms)));
    EXPECT_EQ(params[4].second.size(), QString::number(ms).size() + 9);
    EXPECT_NE(service.requestHeader()[4].second, params[4].second);

    const QString header = TwitterService::generateAuthHeader(params);
    EXPECT_TRUE(header.startsWith(QStringLiteral("OAuth oauth_consumer_key=\"ck\", oauth_token=\"\", oauth_signature_method=\"HMAC-SHA1\", ")));
    EXPECT_TRUE(header.endsWith(QStringLiteral("oauth_version=\"1.0\", oauth_callback=\"quenlonetwork%3A%2F%2Fnodeapp\"")));
    const QString base = Signature(QStringLiteral("http://127.0.0.1:18082/oauth/request_token"), QStringLiteral("POST"), params, QStringLiteral("cs"), {})
                             .baseString();
    EXPECT_TRUE(base.contains(QStringLiteral("oauth_callback%3Dquenlonetwork%253A%252F%252Fnodeapp"))) << base.toStdString();
    EXPECT_TRUE(base.contains(QStringLiteral("oauth_token%3D%26"))) << "the empty token is signed";

    const OAuthParams access = service.requestHeader(QStringLiteral("tok"), QStringLiteral("ver"));
    EXPECT_EQ(access.back(), (std::pair<QString, QString>{QStringLiteral("oauth_verifier"), QStringLiteral("ver")}));
    EXPECT_EQ(service.getAuthorizeUrl(QStringLiteral("a b")), QStringLiteral("http://127.0.0.1:18082/oauth/authorize?oauth_token=a b"));
    EXPECT_EQ(TwitterService::splitQuery(QStringLiteral("oauth_token=a%2Fb&empty=&x=1+2&flag")),
              (QMap<QString, QString>{{QStringLiteral("oauth_token"), QStringLiteral("a/b")}, {QStringLiteral("empty"), QString()},
                                      {QStringLiteral("x"), QStringLiteral("1 2")}, {QStringLiteral("flag"), QString()}}));
}

} // namespace
} // namespace qn
