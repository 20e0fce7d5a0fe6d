/*
 * Sends short state messages, one datagram each, to a Unix socket. fromEnvironment() clears the
 * variables it reads, so a second call gives a notifier without an address. notify() opens and
 * closes its own socket, so the object holds no descriptor and can be copied.
 */
#include "core/supervision/service_notifier.h"

#include <QtGlobal>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qn {

ServiceNotifier::ServiceNotifier(QByteArray socketAddress, std::optional<std::chrono::microseconds> watchdog)
    : m_address(std::move(socketAddress))
    , m_watchdog(watchdog)
{
}

ServiceNotifier ServiceNotifier::fromEnvironment()
{
    const QByteArray address = qgetenv("NOTIFY_SOCKET");
    std::optional<std::chrono::microseconds> watchdog;
    bool numeric = false;
    // An unset or malformed value leaves `numeric` false, and then no watchdog is set; neither is
    // one for zero or less.
    const qlonglong usec = qgetenv("WATCHDOG_USEC").toLongLong(&numeric);
    const QByteArray pid = qgetenv("WATCHDOG_PID");
    const bool ours = pid.isEmpty() || pid.toLongLong() == static_cast<qlonglong>(::getpid());
    if (numeric && usec > 0 && ours)
        watchdog = std::chrono::microseconds(usec);
    qunsetenv("NOTIFY_SOCKET");
    qunsetenv("WATCHDOG_USEC");
    qunsetenv("WATCHDOG_PID");
    return ServiceNotifier(address, watchdog);
}

bool ServiceNotifier::notify(const QByteArray& message) const
{
    sockaddr_un target{};
    target.sun_family = AF_UNIX;
    // Only absolute paths and abstract names are addresses the service manager hands out.
    const bool abstract = m_address.startsWith('@');
    // The lower bound drops an empty address and a lone "/" or "@". The upper one leaves room for
    // the terminating zero of a path.
    if (m_address.size() < 2 || (!abstract && !m_address.startsWith('/')) || static_cast<size_t>(m_address.size()) >= sizeof target.sun_path)
        return false;
    std::memcpy(target.sun_path, m_address.constData(), static_cast<size_t>(m_address.size()));
    // Linux marks an abstract name by a leading zero byte, which takes the place of the "@".
    if (abstract)
        target.sun_path[0] = '\0';
    // Must be exact: in an abstract name trailing zeros count, so the full structure size would
    // address another socket.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(m_address.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const ssize_t sent = ::sendto(fd, message.constData(), static_cast<size_t>(message.size()), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&target), length);
    ::close(fd);
    return sent == message.size();
}

bool ServiceNotifier::status(const QString& text) const
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return notify("STATUS=" + line.toUtf8());
}

} // namespace qn
