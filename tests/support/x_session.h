#pragma once

#include "localnet_process.h"

#include <QNetworkCookie>
#include <QString>

class QWebEngineProfile;

namespace qn::test {

// localnet's X web session for `account`, signed in on the login flow with the password as a
// browser would: the session cookie.
QNetworkCookie signInToX(LocalnetProcess& localnet, const QString& account = QStringLiteral("ada_quenlo"));

// Gives `profile` the session `cookie` of localnet's X (as a sign-in in the X login sheet would)
// and waits until the engine holds it. False when it never did.
bool giveXSession(QWebEngineProfile& profile, const QNetworkCookie& cookie, const QString& xWebOrigin);

// A script for a page showing localnet's X sign-in form (the login flow's, or the authorization
// page's): fills in `account` with localnet's X password and sends it. Answers "sent", or "no form".
QString xSignInScript(const QString& account = QStringLiteral("ada_quenlo"));

} // namespace qn::test
