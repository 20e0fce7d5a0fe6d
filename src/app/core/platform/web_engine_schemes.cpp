#include "app/core/platform/web_engine_schemes.h"

#include "app/core/platform/web_engine.h"

#include <QWebEngineUrlScheme>

namespace qn {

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

} // namespace qn
