// Reads one key from the system keychain and prints "value: ...", "absent" or "error: ...".
#include "await.h"

#include "core/platform/keychain_store.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qn::KeychainStore store(QStringLiteral("QuenloNetworkProbe"));
    try {
        const auto value = qn::test::await(store.read(QStringLiteral("principalId"), qn::StoreOptions::session));
        std::printf("%s\n", value ? "value" : "absent");
        return 0;
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
}
