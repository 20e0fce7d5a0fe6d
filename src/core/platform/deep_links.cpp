#include "core/platform/deep_links.h"

#include <QPointer>
#include <QTimer>

namespace qn {

void DeepLinkService::deliver(const QUrl& link)
{
    if (m_listeners == 0) {
        if (m_pending.size() < kMaxPending)
            m_pending.append(link);
        return;
    }
    emit linkReceived(link);
}

void DeepLinkService::deliverError(const QString& error) { emit errorReceived(error); }

void DeepLinkService::subscribe(QObject* context, std::function<void(const QUrl&)> onLink, std::function<void(const QString&)> onError)
{
    ++m_listeners;
    connect(this, &DeepLinkService::linkReceived, context, [onLink](const QUrl& link) { onLink(link); });
    connect(this, &DeepLinkService::errorReceived, context, [onError](const QString& error) { onError(error); });
    connect(context, &QObject::destroyed, this, [this] { --m_listeners; });
    if (m_pending.isEmpty())
        return;
    // Links that waited for a listener arrive on a later turn, as every link does.
    const QList<QUrl> pending = std::exchange(m_pending, {});
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, this, [guard, onLink, pending] {
        for (const QUrl& link : pending) {
            if (!guard)
                return;
            onLink(link);
        }
    });
}

} // namespace qn
