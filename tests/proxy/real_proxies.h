#pragma once

#include "core/network/proxy.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace qn::test {

// A proxy from Debian's packages, run for a test: tinyproxy (HTTP, CONNECT tunnels) or microsocks
// (SOCKS5), each with a login. What it prints (one line per request or connection) is its log.
class RealProxy {
public:
    enum class Kind {
        http,         // tinyproxy with a login
        socks5,       // microsocks with a login
        httpNoTunnel, // tinyproxy with a login that opens tunnels to port 443 only and, like
                      // tinyproxy always, forwards no upgrade of a plain request
    };
    static constexpr const char* kUser = "ada";
    static constexpr const char* kPassword = "pr0xy-s3cret";

    RealProxy(Kind kind, QString address, quint16 port);
    ~RealProxy();

    // Starts it and waits until it takes connections; false (with a test failure) when it does not.
    bool start();
    // Ends it: the proxy is down, its port refuses connections.
    void stop();

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] quint16 port() const { return m_port; }
    // The node's setting for it (the password as given).
    [[nodiscard]] ProxySettings settings(const QString& password = QString::fromLatin1(kPassword)) const;
    // Everything it printed so far.
    [[nodiscard]] QByteArray log();

    // Whether the programs are installed (setup installs them).
    [[nodiscard]] static bool available();

private:
    Kind m_kind;
    QString m_address;
    quint16 m_port;
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_log;
};

// A network namespace of its own for the node under test, joined to the test's by a veth pair
// (10.45.0.1 on the test's side, 10.45.0.2 on the node's, which is also its default route, as a
// machine on a network has one: a direct way out exists and must not be taken; no IPv6; the
// test's side forwards nothing further), with nftables counting what
// the node sends: to the proxy, to the local profile's services on its own loopback (where a
// direct connection to localnet's addresses would go), and anywhere else.
class NodeNamespace {
public:
    static constexpr const char* kOutside = "10.45.0.1";
    static constexpr const char* kInside = "10.45.0.2";

    NodeNamespace();
    ~NodeNamespace();

    // Creates it with counters for packets to `proxyPort` on the outside address. False (with a
    // test failure) when it cannot.
    bool create(quint16 proxyPort);
    // The command that runs a program inside it: nsenter's arguments before the program's own.
    [[nodiscard]] QStringList enter() const;

    struct Counts {
        qint64 toProxy = -1;
        qint64 toServices = -1; // the loopback's 18080–18084 and 15432
        qint64 elsewhere = -1;  // any other packet leaving the namespace
    };
    [[nodiscard]] Counts counts() const;

private:
    QProcess m_holder;
    QString m_netns;
};

// Runs a command to its end; its exit code (-1 when it could not start), its output in `output`.
int runCommand(const QString& program, const QStringList& arguments, QByteArray* output = nullptr, int timeoutMs = 30000);

} // namespace qn::test
