#pragma once

#include <QByteArray>

#include <utility>

namespace localnet {

// What a stand-in service answers to one request.
struct Reply {
    Reply() = default;
    Reply(int status, QByteArray contentType, QByteArray body, QByteArray location = {})
        : status(status)
        , contentType(std::move(contentType))
        , body(std::move(body))
        , location(std::move(location))
    {
    }

    int status = 200;
    QByteArray contentType = "text/html";
    QByteArray body;
    QByteArray location;    // for a redirect
    QByteArray disposition; // Content-Disposition, for an attachment
    QByteArray challenge;   // WWW-Authenticate, for a 401
    bool anyOrigin = false; // Access-Control-Allow-Origin: *
    QByteArray setCookie;   // Set-Cookie
};

} // namespace localnet
