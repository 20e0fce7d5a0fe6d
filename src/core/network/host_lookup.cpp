#include "core/network/host_lookup.h"

#include <QObject>
#include <QUrl>

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

namespace qn {

namespace {

// Where a lookup's answer goes: its context until that is destroyed (the lookup's thread and the
// context's thread agree on it under the lock).
struct Delivery {
    std::mutex mutex;
    QObject* context = nullptr;
    QMetaObject::Connection watch; // the context's end; used on the context's thread only
};

void deliver(const std::shared_ptr<Delivery>& delivery, HostLookup::Done done, QList<QHostAddress> addresses)
{
    const std::lock_guard lock(delivery->mutex);
    if (!delivery->context)
        return;
    // Queued: a context destroyed before it runs takes the call with it.
    QMetaObject::invokeMethod(
        delivery->context,
        [delivery, done = std::move(done), addresses = std::move(addresses)] {
            QObject::disconnect(delivery->watch);
            done(addresses);
        },
        Qt::QueuedConnection);
}

} // namespace

void HostLookup::start(const QString& host, QObject* context, Done done, Resolve resolve)
{
    auto delivery = std::make_shared<Delivery>();
    delivery->context = context;
    delivery->watch = QObject::connect(context, &QObject::destroyed, [delivery] {
        const std::lock_guard lock(delivery->mutex);
        delivery->context = nullptr;
    });
    if (!resolve)
        resolve = &HostLookup::resolve;
    try {
        std::thread([delivery, host, done, resolve = std::move(resolve)]() mutable {
            deliver(delivery, std::move(done), resolve(host));
        }).detach();
    } catch (const std::system_error&) {
        deliver(delivery, std::move(done), {}); // no thread to be had: no addresses
    }
}

QList<QHostAddress> HostLookup::resolve(const QString& host)
{
    const QHostAddress literal(host);
    if (!literal.isNull())
        return {literal};
    const QByteArray name = QUrl::toAce(host);
    if (name.isEmpty())
        return {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    int failure = ::getaddrinfo(name.constData(), nullptr, &hints, &found);
    if (failure == EAI_BADFLAGS) {
        hints.ai_flags = 0;
        failure = ::getaddrinfo(name.constData(), nullptr, &hints, &found);
    }
    if (failure != 0)
        return {};
    QList<QHostAddress> addresses;
    for (const addrinfo* at = found; at; at = at->ai_next) {
        if (at->ai_family != AF_INET && at->ai_family != AF_INET6)
            continue;
        const QHostAddress address(at->ai_addr);
        if (!address.isNull() && !addresses.contains(address))
            addresses.append(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

} // namespace qn
