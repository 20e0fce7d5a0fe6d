#include "feature/node/scraper/x_web.h"

#include "core/env/app_env.h"

#include <nlohmann/json.hpp>

#include <array>

namespace qn {

namespace {

int portOf(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

} // namespace

XWeb::XWeb(QUrl origin)
    : m_origin(std::move(origin))
{
}

XWeb XWeb::fromEnv() { return XWeb(QUrl(appEnv().twitterWebHost())); }

bool XWeb::isX(const QUrl& address) const
{
    const QString host = address.host().toLower();
    const QString xHost = m_origin.host().toLower();
    if (xHost.isEmpty() || address.scheme().toLower() != m_origin.scheme().toLower() || portOf(address) != portOf(m_origin))
        return false;
    return host == xHost || host.endsWith(QLatin1Char('.') + xHost);
}

QString XWeb::probeScript()
{
    return QStringLiteral("JSON.stringify({href: location.href, login: document.querySelector('[data-testid=\"loginButton\"]') !== null})");
}

bool XWeb::isLoginWall(const QString& probeAnswer) const
{
    const nlohmann::json answer = nlohmann::json::parse(probeAnswer.toStdString(), nullptr, false);
    if (!answer.is_object() || !answer.contains("href") || !answer["href"].is_string())
        return false;
    const QUrl at(QString::fromStdString(answer["href"].get<std::string>()));
    if (isX(at)) {
        static const std::array<QLatin1String, 4> flows{QLatin1String("/i/flow/login"), QLatin1String("/i/flow/signup"), QLatin1String("/login"),
                                                        QLatin1String("/signup")};
        const QString path = at.path();
        for (const QLatin1String& flow : flows)
            if (path == flow || path.startsWith(flow + QLatin1Char('/')))
                return true;
    }
    const auto login = answer.find("login");
    return login != answer.end() && login->is_boolean() && login->get<bool>();
}

} // namespace qn
