/*
 * Keeps a list of address prefixes read from an interface source and tells whether an address
 * falls inside one of them. Addresses of both families are first laid out as 16 bytes of IPv6
 * space, so a single prefix comparison serves both. A refresh builds a new list and swaps it in
 * whole, while a lookup works on the list it loaded. The shared machine instance is made at first
 * use and follows address changes once the watch is started.
 */
#include "core/network/own_networks.h"

#include "core/network/address_changes.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace qn {

namespace {

Q_IPV6ADDR mappedV4(quint32 address)
{
    Q_IPV6ADDR bytes{};
    bytes[10] = 0xff;
    bytes[11] = 0xff;
    bytes[12] = static_cast<quint8>(address >> 24);
    bytes[13] = static_cast<quint8>(address >> 16);
    bytes[14] = static_cast<quint8>(address >> 8);
    bytes[15] = static_cast<quint8>(address);
    return bytes;
}

// The address in IPv6 space (IPv4 as its mapped form); none for anything else.
std::optional<Q_IPV6ADDR> v6Bytes(const QHostAddress& address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return mappedV4(address.toIPv4Address());
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return address.toIPv6Address();
    return std::nullopt;
}

bool samePrefix(const Q_IPV6ADDR& a, const Q_IPV6ADDR& b, int length)
{
    // For a /20, two bytes are compared whole and the last 4 bits under the mask 0xf0. For a /128,
    // all 16 bytes are compared and no byte past them is read.
    const int whole = length / 8;
    if (std::memcmp(a.c, b.c, static_cast<size_t>(whole)) != 0)
        return false;
    const int rest = length % 8;
    if (rest == 0)
        return true;
    const auto mask = static_cast<quint8>(0xff << (8 - rest));
    return (a[whole] & mask) == (b[whole] & mask);
}

quint32 ipv4At(const Q_IPV6ADDR& bytes, int offset)
{
    return (quint32{bytes[offset]} << 24) | (quint32{bytes[offset + 1]} << 16) | (quint32{bytes[offset + 2]} << 8) | quint32{bytes[offset + 3]};
}

bool zeros(const Q_IPV6ADDR& bytes, int from, int to)
{
    return std::all_of(bytes.c + from, bytes.c + to, [](quint8 b) { return b == 0; });
}

} // namespace

OwnNetworks::OwnNetworks(Source source)
    : m_source(std::move(source))
{
    refresh();
}

const std::shared_ptr<OwnNetworks>& OwnNetworks::machine()
{
    static const std::shared_ptr<OwnNetworks> networks = std::make_shared<OwnNetworks>(&OwnNetworks::systemInterfaces);
    return networks;
}

void OwnNetworks::watchMachine()
{
    static bool watching = false;
    if (std::exchange(watching, true))
        return;
    // A QObject and its parent must live in the same thread, so the application becomes the parent
    // only when this runs in its thread.
    QObject* parent = QCoreApplication::instance() && QCoreApplication::instance()->thread() == QThread::currentThread() ? QCoreApplication::instance() : nullptr;
    auto* changes = new AddressChanges(parent); // as long as the process
    QObject::connect(changes, &AddressChanges::changed, [] { machine()->refresh(); });
    machine()->refresh(); // what changed before the watch began
}

QList<OwnNetworks::Interface> OwnNetworks::systemInterfaces()
{
    QList<Interface> interfaces;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            interfaces.append({entry.ip(), entry.prefixLength()});
    return interfaces;
}

void OwnNetworks::refresh()
{
    auto ranges = std::make_shared<QList<Range>>();
    for (const Interface& interface : m_source()) {
        const std::optional<Q_IPV6ADDR> bytes = v6Bytes(interface.address);
        if (!bytes)
            continue;
        const bool v4 = interface.address.protocol() == QAbstractSocket::IPv4Protocol;
        const int bits = v4 ? 32 : 128;
        const int shortest = v4 ? kShortestIpv4Prefix : kShortestIpv6Prefix;
        // An unknown (-1), too short or too long prefix shrinks to the single address. IPv4
        // lengths then gain the 96 bits of the mapped prefix: a /24 is kept as 120, and a /4
        // becomes 32 and is kept as 128.
        const int length = interface.prefixLength < shortest || interface.prefixLength > bits ? bits : interface.prefixLength;
        ranges->append({*bytes, length + (v4 ? 96 : 0)});
    }
    m_ranges.store(std::move(ranges));
}

bool OwnNetworks::inRanges(const Q_IPV6ADDR& bytes) const
{
    // The loaded pointer keeps this list alive through the scan, even if a refresh replaces it
    // meanwhile.
    const std::shared_ptr<const QList<Range>> ranges = m_ranges.load();
    return std::ranges::any_of(*ranges, [&bytes](const Range& range) { return samePrefix(bytes, range.bytes, range.length); });
}

bool OwnNetworks::contains(const QHostAddress& address) const
{
    const std::optional<Q_IPV6ADDR> bytes = v6Bytes(address);
    if (!bytes)
        return false;
    if (inRanges(*bytes))
        return true;
    const std::optional<quint32> v4 = address.protocol() == QAbstractSocket::IPv6Protocol ? embeddedIpv4(*bytes) : std::nullopt;
    return v4 && inRanges(mappedV4(*v4));
}

std::optional<quint32> OwnNetworks::embeddedIpv4(const Q_IPV6ADDR& bytes)
{
    const bool mapped = zeros(bytes, 0, 10) && bytes[10] == 0xff && bytes[11] == 0xff;
    const bool compatible = zeros(bytes, 0, 12);
    const bool nat64 = bytes[0] == 0x00 && bytes[1] == 0x64 && bytes[2] == 0xff && bytes[3] == 0x9b && zeros(bytes, 4, 12);
    if (mapped || compatible || nat64)
        return ipv4At(bytes, 12);
    // 6to4 has the IPv4 address right behind its 16-bit prefix, not in the last four bytes:
    // 2002:c0a8:105:: gives 192.168.1.5.
    if (bytes[0] == 0x20 && bytes[1] == 0x02)
        return ipv4At(bytes, 2);
    return std::nullopt;
}

} // namespace qn
