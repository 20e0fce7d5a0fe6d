#pragma once

#include <QString>

#include <array>

namespace qn::StorageKeys {

// Every key of the secure store.
inline const QString principalId = QStringLiteral("principalId");
inline const QString pubKey = QStringLiteral("pubKey");
inline const QString privKey = QStringLiteral("privKey");
inline const QString pubKeySaved = QStringLiteral("pubKeySaved");
inline const QString privKeySaved = QStringLiteral("privKeySaved");
inline const QString delegation = QStringLiteral("delegation");
inline const QString twitterSession = QStringLiteral("twitterSession");
// Only in a session file: the X web session of the exporting computer's browser data (a JSON list
// of cookies), restored into the headless node's browser data.
inline const QString xWebSession = QStringLiteral("xWebSession");
// The proxy's password (the rest of the proxy setting is in the settings file), kept with the
// default options; a sign-out keeps it, as it belongs to the computer's network, not the session.
inline const QString proxyPassword = QStringLiteral("proxyPassword");
// Developer switches, kept with the default options.
inline const QString isBrowserViewEnabled = QStringLiteral("isBrowserViewEnabled");
inline const QString isBrowserConsoleEnabled = QStringLiteral("isBrowserConsoleEnabled");

// The keys kept with the session options: what deleteAll removes.
inline const std::array<QString, 7> sessionKeys{principalId, pubKey, privKey, pubKeySaved, privKeySaved, delegation, twitterSession};
// What a sign-out erases: the session's entries, never the device's saved key pair (the user's
// identity on this device, which the next sign-in takes up again).
inline const std::array<QString, 5> signOutKeys{principalId, pubKey, privKey, delegation, twitterSession};

} // namespace qn::StorageKeys
