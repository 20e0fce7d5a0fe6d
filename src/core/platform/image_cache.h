#pragma once

#include <QImage>
#include <QObject>
#include <QUrl>

#include <optional>

namespace qn {

// Pictures loaded from the network through a cache: a picture already fetched is not fetched again
// (kept in memory for the run and on disk across runs).
class ImageCache : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The picture, when it has been loaded.
    [[nodiscard]] virtual std::optional<QImage> cached(const QUrl& url) const = 0;
    // Starts loading `url` unless it is cached or already loading; loaded() or failed() follows.
    virtual void request(const QUrl& url) = 0;

signals:
    void loaded(const QUrl& url, const QImage& image);
    void failed(const QUrl& url);
};

} // namespace qn
