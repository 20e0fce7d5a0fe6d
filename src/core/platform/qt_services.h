#pragma once

#include "core/platform/clipboard.h"
#include "core/platform/image_cache.h"

#include <QHash>
#include <QSet>

class QNetworkAccessManager;

namespace qn {

// The system clipboard through QClipboard.
class QtClipboard final : public Clipboard {
public:
    [[nodiscard]] QCoro::Task<> setText(QString text) override;
    [[nodiscard]] QString text() const override;
};

// Network pictures through a QNetworkAccessManager with a disk cache in `cacheDirectory`.
class QtImageCache final : public ImageCache {
    Q_OBJECT
public:
    explicit QtImageCache(const QString& cacheDirectory, QObject* parent = nullptr);

    [[nodiscard]] std::optional<QImage> cached(const QUrl& url) const override;
    void request(const QUrl& url) override;

    // Network requests made so far (tests check that a picture is fetched once).
    [[nodiscard]] int requestCount() const { return m_requests; }

private:
    QNetworkAccessManager* m_network = nullptr;
    QHash<QUrl, QImage> m_images;
    QSet<QUrl> m_loading;
    int m_requests = 0;
};

} // namespace qn
