#include "core/platform/web_engine_start.h"

#include "core/network/egress_guard.h"
#include "core/network/own_networks.h"
#include "core/platform/web_engine.h"

#include <QWebEngineUrlScheme>

#include <utility>

namespace qn {

namespace {

void registerEngineSchemes()
{
    for (const QString& scheme : webEngine::registeredSchemes()) {
        const QByteArray name = scheme.toLatin1();
        if (QWebEngineUrlScheme::schemeByName(name).name() == name)
            continue;
        QWebEngineUrlScheme callback(name);
        callback.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        QWebEngineUrlScheme::registerScheme(callback);
    }
}

// The engine reads its command line when its first profile is made.
void routeThroughGuard()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const QString& flag : EgressGuard::instance().engineSwitches())
        flags += ' ' + flag.toUtf8();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

} // namespace

void prepareEngineStart()
{
    registerEngineSchemes();
    routeThroughGuard();
    // The pages' policy follows the machine's addresses as they change (a new network, a new prefix).
    OwnNetworks::watchMachine();
}

} // namespace qn
