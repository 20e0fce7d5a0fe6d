#include "feature/node/scraper/x_web.h"

#include "core/env/app_env.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace qn {

namespace {

int portOf(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

// A list of paths as a script's array literal.
template <size_t N>
QString scriptArray(const std::array<const char*, N>& paths)
{
    nlohmann::json list = nlohmann::json::array();
    for (const char* path : paths)
        list.push_back(path);
    return QString::fromStdString(list.dump());
}

// Whether `path` is one of `paths` or below one of them.
template <size_t N>
bool under(const QString& path, const std::array<const char*, N>& paths)
{
    for (const char* p : paths) {
        const QLatin1String start(p);
        if (path == start || path.startsWith(start + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool flag(const nlohmann::json& answer, const char* key)
{
    const auto it = answer.find(key);
    return it != answer.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

XWeb::XWeb(QUrl origin, QList<QUrl> others)
    : m_origin(std::move(origin))
    , m_others(std::move(others))
{
}

XWeb XWeb::fromEnv()
{
    QList<QUrl> others;
    for (const QString& host : appEnv().twitterJobHosts().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        others << QUrl(host);
    return XWeb(QUrl(appEnv().twitterWebHost()), others);
}

bool XWeb::isX(const QUrl& address) const
{
    const QString host = address.host().toLower();
    const auto on = [&](const QUrl& origin) {
        const QString xHost = origin.host().toLower();
        if (xHost.isEmpty() || address.scheme().toLower() != origin.scheme().toLower() || portOf(address) != portOf(origin))
            return false;
        return host == xHost || host.endsWith(QLatin1Char('.') + xHost);
    };
    return on(m_origin) || std::ranges::any_of(m_others, on);
}

QString XWeb::probeScript()
{
    // The page's own links (and x-web's data-href rows) outside any post, on the page's own host.
    static const QString script = QStringLiteral(
                                      "(function () {"
                                      "const flows = %1, account = %2;"
                                      "const under = (path, list) => list.some((p) => path === p || path.startsWith(p + '/'));"
                                      "let signIn = false, signedIn = false;"
                                      "for (const e of document.querySelectorAll('a[href], [data-href]')) {"
                                      "if (e.closest('article')) continue;"
                                      "let url;"
                                      "try { url = new URL(e.getAttribute('href') || e.getAttribute('data-href'), location.href); } catch (error) { continue; }"
                                      "if (url.origin !== location.origin) continue;"
                                      "signIn = signIn || under(url.pathname, flows);"
                                      "signedIn = signedIn || under(url.pathname, account);"
                                      "}"
                                      "return JSON.stringify({href: location.href, login: document.querySelector('[data-testid=\"loginButton\"]') !== null,"
                                      " signIn: signIn, account: signedIn});"
                                      "})()")
                                      .arg(scriptArray(kLoginFlows), scriptArray(kAccountNavigation));
    return script;
}

bool XWeb::isLoginWall(const QString& probeAnswer) const
{
    const nlohmann::json answer = nlohmann::json::parse(probeAnswer.toStdString(), nullptr, false);
    if (!answer.is_object() || !answer.contains("href") || !answer["href"].is_string())
        return false;
    const QUrl at(QString::fromStdString(answer["href"].get<std::string>()));
    if (!isX(at))
        return false;
    if (under(at.path(), kLoginFlows) || flag(answer, "login"))
        return true;
    // x-web shows a signed-out visitor its pages with ways to sign in instead of the account's navigation.
    return flag(answer, "signIn") && !flag(answer, "account");
}

} // namespace qn
