// Run in a network namespace of its own: watches the machine's addresses, gives the namespace's
// loopback an IPv4 and an IPv6 address with their prefixes, and prints, for each, whether an
// address in its prefix came to be refused without being asked to read the interfaces again.
#include "await_advancing.h"

#include "core/network/address_policy.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

namespace {

bool addAddress(const QString& address)
{
    return QProcess::execute(QStringLiteral("ip"), {QStringLiteral("address"), QStringLiteral("add"), address, QStringLiteral("dev"), QStringLiteral("lo")}) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qn::OwnNetworks::watchMachine();
    const qn::AddressPolicy policy;
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("198.51.100.7/24"), QStringLiteral("198.51.100.99")},
        {QStringLiteral("2001:db8:77::5/64"), QStringLiteral("2001:db8:77::1")},
    };
    int status = 0;
    for (const auto& [interface, neighbour] : cases) {
        const QHostAddress address(neighbour);
        const bool before = policy.checkAddress(address).has_value();
        if (!addAddress(interface)) {
            std::printf("%s: could not be added\n", qPrintable(interface));
            return 2;
        }
        // The kernel tells of the change; nothing here reads the interfaces again by itself.
        const bool after = qn::test::waitUntil([&] { return policy.checkAddress(address).has_value(); }, 10000);
        std::printf("%s: %s before, %s after\n", qPrintable(neighbour), before ? "refused" : "allowed", after ? "refused" : "allowed");
        if (before || !after)
            status = 1;
    }
    return status;
}
