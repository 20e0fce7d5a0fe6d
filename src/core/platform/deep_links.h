#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace qn {

// Links of the application's URL scheme delivered to the running application: from a later launch
// (single instance), from this launch's own arguments, or from the platform's open-URL event.
// Links that arrive while nobody listens are kept (at most kMaxPending) and handed to the first
// listener, so a link that started the application is not lost.
class DeepLinkService final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPending = 8;

    using QObject::QObject;

    void deliver(const QUrl& link);
    // A link that could not be taken (the stream's error).
    void deliverError(const QString& error);

    // Calls `onLink` with each link (first the pending ones, on a later turn of the event loop) and
    // `onError` with each error, until `context` is destroyed.
    void subscribe(QObject* context, std::function<void(const QUrl&)> onLink, std::function<void(const QString&)> onError);

    [[nodiscard]] int pendingCount() const { return static_cast<int>(m_pending.size()); }

signals:
    void linkReceived(const QUrl& link);
    void errorReceived(const QString& error);

private:
    QList<QUrl> m_pending;
    int m_listeners = 0;
};

} // namespace qn
