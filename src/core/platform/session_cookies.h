#pragma once

#include <QByteArrayList>
#include <QString>
#include <QUrl>

class QNetworkCookie;

namespace qn::sessionCookies {

// Whether `cookie` belongs to `origin`'s host or one of its subdomains.
[[nodiscard]] bool onHost(const QNetworkCookie& cookie, const QUrl& origin);

// The cookies the browser data in `folder` holds for `origin`'s host and its subdomains, in their full raw
// form, as last written to disk (the engine writes its cookies within half a minute of a change, and when its
// profile ends). Read from the engine's cookie database without the engine.
[[nodiscard]] QByteArrayList read(const QString& folder, const QUrl& origin);

} // namespace qn::sessionCookies
