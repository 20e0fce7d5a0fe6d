#include "raw_http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace qn::test {

RawReply rawHttp(const QByteArray& method, const QUrl& url, const RawRequest& request)
{
    QNetworkAccessManager manager;
    QNetworkRequest r(url);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!request.contentType.isEmpty())
        r.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    if (!request.authorization.isEmpty())
        r.setRawHeader("Authorization", request.authorization);
    if (!request.cookie.isEmpty())
        r.setRawHeader("Cookie", request.cookie);
    QNetworkReply* reply = manager.sendCustomRequest(r, method, request.body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    RawReply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->rawHeader("Location"), reply->rawHeader("Set-Cookie")};
    reply->deleteLater();
    return out;
}

} // namespace qn::test
