#pragma once

#include "core/network/own_networks.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace qn {

// Where a job's page may take the node: http and https to public hosts, nothing else. A job names
// any address it likes, and its page runs scripts of its own with the user's network position, so
// every address a job window meets (the job's own, redirects, frames, sub-resources, navigations
// by scripts) goes through this one check. Refused: every other scheme; loopback, private,
// link-local, carrier-grade NAT, multicast, unspecified, reserved and broadcast addresses in any
// spelling a browser accepts (IPv4 in decimal, octal, hex and short forms; IPv6, IPv4-mapped,
// NAT64 and 6to4 forms); every address of the machine's own interfaces and every address inside
// their prefixes (the LAN's global IPv6 addresses, a server's own public address); the host names
// of the local network (localhost, *.local, *.internal, *.home.arpa, single labels).
class AddressPolicy {
public:
    // Why an address is refused: one of the rule texts below (recorded in English; screens show them
    // translated).
    using Refusal = std::optional<QString>;
    static constexpr const char* kSchemeNotAllowed = QT_TRANSLATE_NOOP("Reasons", "scheme not allowed");
    static constexpr const char* kPrivateAddress = QT_TRANSLATE_NOOP("Reasons", "private address");
    static constexpr const char* kOwnNetwork = QT_TRANSLATE_NOOP("Reasons", "address of this computer's network");
    static constexpr const char* kPrivateHostName = QT_TRANSLATE_NOOP("Reasons", "private host name");
    static constexpr const char* kInvalidAddress = QT_TRANSLATE_NOOP("Reasons", "invalid address");
    static constexpr const char* kHostNotFound = QT_TRANSLATE_NOOP("Reasons", "host not found");

    // What an address is for: the window's page itself, or something the page loads (frames
    // included). These may also be data:, blob:, about:blank and about:srcdoc (they reach no host)
    // and WebSockets.
    enum class Use { document, subresource };

    // `privateHosts`: "host:port" pairs that may be private (the local profile's X web host; a
    // production build has none). `own`: the networks of the machine's interfaces (this machine's).
    explicit AddressPolicy(QStringList privateHosts = {}, std::shared_ptr<const OwnNetworks> own = OwnNetworks::machine());
    // The build's own policy: its private hosts come from the settings profile, and nothing at run
    // time widens them.
    [[nodiscard]] static const AddressPolicy& forJobs();
    // What the whole web engine may reach: the jobs' private hosts, and those of the build's own
    // pages that are private (the local profile's X sign-in pages and the home view's start page).
    [[nodiscard]] static AddressPolicy forEngine();
    // What the profile holding the X session may reach: the jobs' addresses, X's sign-in pages (the
    // login sheet shows them in that profile) and, as a document, the application's callback
    // address that ends the sign-in.
    [[nodiscard]] static AddressPolicy forXSession();

    // The check of an address as written (no name is looked up).
    [[nodiscard]] Refusal check(const QUrl& url, Use use = Use::document) const;
    // The check of an address the host of `url` resolved to.
    [[nodiscard]] Refusal checkResolved(const QUrl& url, const QHostAddress& address) const;
    // The job's address before any window opens: check() and then every address its host
    // resolves to (a name that resolves to nothing is refused too).
    [[nodiscard]] QCoro::Task<Refusal> checkJobAddress(QUrl url) const;
    // Where checkJobAddress looks a name up: the system's resolver unless given (tests, whose
    // names are their own).
    using Lookup = std::function<QCoro::Task<QList<QHostAddress>>(QString host)>;
    [[nodiscard]] AddressPolicy withLookup(Lookup lookup) const;

    // Whether `address` lies in a range that is not the public internet.
    [[nodiscard]] static bool isNonPublic(const QHostAddress& address);
    // Why a page may not reach `address`: a range that is not the public internet, or a network of
    // the machine's own; none when it may.
    [[nodiscard]] Refusal checkAddress(const QHostAddress& address) const;
    // The host as a browser reads it: lower case, no trailing dot, and an IPv4 address written in
    // any of the forms browsers accept ("2130706433", "0x7f.1", "127.1", "0177.0.0.1") as the
    // address. Empty when the host is not valid (a number form that is out of range).
    [[nodiscard]] static QString canonicalHost(const QUrl& url);
    // The address without its query and fragment (and without user name or password), for logs.
    [[nodiscard]] static QString forLog(const QUrl& url);

    [[nodiscard]] const QStringList& privateHosts() const { return m_privateHosts; }
    // The policy with `scheme` allowed for documents too (no host of it is reached).
    [[nodiscard]] AddressPolicy withDocumentScheme(const QString& scheme) const;

private:
    [[nodiscard]] bool mayBePrivate(const QUrl& url, const QString& host) const;
    // The policy with those of `addresses` (origins) that are private added to its private hosts.
    [[nodiscard]] AddressPolicy withPrivateOrigins(const QStringList& addresses) const;

    QStringList m_privateHosts;
    QStringList m_documentSchemes;
    std::shared_ptr<const OwnNetworks> m_own;
    Lookup m_lookup;
};

} // namespace qn
