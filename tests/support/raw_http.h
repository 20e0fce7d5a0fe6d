#pragma once

#include <QByteArray>
#include <QUrl>

namespace qn::test {

struct RawReply {
    int status = 0;
    QByteArray body;
    QByteArray location;
    QByteArray setCookie;
};

struct RawRequest {
    QByteArray body = {};
    QByteArray contentType = {};
    QByteArray authorization = {};
    QByteArray cookie = {}; // the "Cookie" header's value
};

// A plain blocking request without the app's client: no redirects followed, no interceptors.
RawReply rawHttp(const QByteArray& method, const QUrl& url, const RawRequest& request = {});

} // namespace qn::test
