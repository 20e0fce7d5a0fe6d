#pragma once

#include <QString>

#include <cstddef>

// Access to the values generated from the settings profile. Only Env reads these.
namespace qn::envdata {

// Turns an encoded setting back into text: every byte XORed with its key byte, then UTF-8 decoded.
QString decode(const unsigned char* data, const unsigned char* key, std::size_t size);

QString twitterConsumerSecret();
QString twitterConsumerKey();
QString deepLinkScheme();
QString deepLinkHost();
QString canisterId();
QString wsUrl();
QString baseUrl();
QString postgresHost();
int postgresPort();
QString postgresDb();
QString postgresUser();
QString postgresPassword();
QString postgresSslMode();
QString postgresSslRootCert();
QString environment();
QString twitterApiHost();
QString twitterWebHost();
QString twitterJobHosts();
QString twitterOAuthWebHost();
QString icGatewayHost();
QString webViewStartPage();
QString jobPrivateHosts();
QString icRootKey();

} // namespace qn::envdata
