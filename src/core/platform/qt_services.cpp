#include "core/platform/qt_services.h"

#include "core/network/proxy_config.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace qn {

QCoro::Task<> QtClipboard::setText(QString text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
    co_return;
}

QString QtClipboard::text() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
}

QtImageCache::QtImageCache(const QString& cacheDirectory, QObject* parent)
    : ImageCache(parent)
    , m_network(new QNetworkAccessManager(this))
{
    auto* disk = new QNetworkDiskCache(m_network);
    disk->setCacheDirectory(cacheDirectory);
    disk->setMaximumCacheSize(50LL * 1024 * 1024);
    m_network->setCache(disk);
    ProxyConfig::route(*m_network);
}

std::optional<QImage> QtImageCache::cached(const QUrl& url) const
{
    const auto it = m_images.constFind(url);
    if (it == m_images.constEnd())
        return std::nullopt;
    return *it;
}

void QtImageCache::request(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty() || m_images.contains(url) || m_loading.contains(url))
        return;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        emit failed(url);
        return;
    }
    m_loading.insert(url);
    ++m_requests;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        m_loading.remove(url);
        QImage image;
        if (reply->error() == QNetworkReply::NoError)
            image.loadFromData(reply->readAll());
        if (image.isNull()) {
            emit failed(url);
            return;
        }
        m_images.insert(url, image);
        emit loaded(url, image);
    });
}

} // namespace qn
