#pragma once

#include <QByteArray>

namespace localnet {

// What a stand-in service answers to one request.
struct Reply {
    int status = 200;
    QByteArray contentType = "text/html";
    QByteArray body;
    QByteArray location; // for a redirect
};

} // namespace localnet
