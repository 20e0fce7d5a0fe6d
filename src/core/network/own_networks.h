#pragma once

#include <QHostAddress>
#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace qn {

// The networks this machine is on: every address of its own interfaces, with the prefix it has
// there. Fixed ranges alone do not tell them: at home with IPv6 every device of the LAN has a
// global address in the machine's own /64 (the router at <prefix>::1, a NAS, a printer), and a
// server with a public address answers with its own services at that address. So an address the
// job pages may reach must lie in none of these.
//
// Read from any thread (the egress guard checks its connections on its own); a refresh replaces the
// whole list at once.
class OwnNetworks {
public:
    // An address of an interface and the length of its prefix there (-1 when the system gives none).
    struct Interface {
        QHostAddress address;
        int prefixLength = -1;
    };
    using Source = std::function<QList<Interface>()>;

    // Prefixes shorter than these are taken as the interface's address alone: a prefix that wide is
    // no network of the machine's own (a point-to-point link reports odd ones), and honouring it
    // would refuse a good part of the internet.
    static constexpr int kShortestIpv4Prefix = 8;
    static constexpr int kShortestIpv6Prefix = 32;

    // The interfaces as `source` tells them, read now and at every refresh.
    explicit OwnNetworks(Source source);
    // This machine's interfaces, read at the first call and refreshed by watchMachine().
    [[nodiscard]] static const std::shared_ptr<OwnNetworks>& machine();
    // Refreshes machine() at every change of the machine's addresses from now on, on the calling
    // thread's event loop (the application's). Later calls do nothing.
    static void watchMachine();
    // The system's list of interface addresses.
    [[nodiscard]] static QList<Interface> systemInterfaces();

    // Whether `address` (or the IPv4 address an IPv6 form carries) is an interface's address or
    // lies inside its prefix.
    [[nodiscard]] bool contains(const QHostAddress& address) const;
    // Reads the interfaces again.
    void refresh();

    // The IPv4 address an IPv6 address carries: IPv4-mapped and -compatible forms, NAT64
    // (64:ff9b::/96) and 6to4 (2002::/16).
    [[nodiscard]] static std::optional<quint32> embeddedIpv4(const Q_IPV6ADDR& bytes);

private:
    // A prefix in IPv6 space; IPv4 ones as ::ffff:0:0/96 holds them.
    struct Range {
        Q_IPV6ADDR bytes{};
        int length = 128;
    };
    [[nodiscard]] bool inRanges(const Q_IPV6ADDR& bytes) const;

    Source m_source;
    std::atomic<std::shared_ptr<const QList<Range>>> m_ranges;
};

} // namespace qn
