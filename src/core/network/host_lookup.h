#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

class QObject;

namespace qn {

// A name's addresses, looked up by the system's resolver on a thread of the lookup's own.
//
// QHostInfo::lookupHost runs its lookups on a pool of Qt's that the application object waits for when
// it goes: a lookup still waiting for a resolver that does not answer (no network, a resolver
// dropped by a firewall) holds up the end of the program for as long as the resolver takes, 10 to
// 20 s and more, after a stop that was otherwise done. A lookup here is not waited for: the program
// ends without it, and its answer is dropped.
class HostLookup {
public:
    using Done = std::function<void(QList<QHostAddress>)>;
    // The blocking resolution (the system's by default; tests give their own).
    using Resolve = std::function<QList<QHostAddress>(const QString& host)>;

    // Looks `host` up and calls `done` with its addresses (none when it has none or cannot be
    // looked up) on `context`'s thread, unless `context` is gone by then.
    static void start(const QString& host, QObject* context, Done done, Resolve resolve = {});

    // The system's resolver, blocking: the name in its ASCII form, IPv4 and IPv6 addresses, each once.
    [[nodiscard]] static QList<QHostAddress> resolve(const QString& host);
};

} // namespace qn
