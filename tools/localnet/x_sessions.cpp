#include "x_sessions.h"

#include <QCryptographicHash>
#include <QHttpServerRequest>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace localnet {

namespace {

QString field(const QUrlQuery& form, const char* name) { return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded); }

// Where a sign-in may send the browser on: a path of this host, or an address of this machine (the
// authorization page is on the X port); never elsewhere.
QString safeRedirect(const QString& target)
{
    if (target.startsWith(QLatin1Char('/')) && !target.startsWith(QStringLiteral("//")))
        return target;
    const QUrl url(target);
    if ((url.scheme() == QLatin1String("http")) && url.host() == QLatin1String("127.0.0.1"))
        return target;
    return QStringLiteral("/home");
}

// The account of the session token that `request` carries in its cookie, among `accounts`.
std::optional<QString> sessionAccount(const QHttpServerRequest& request, const QHash<QString, QString>& accounts)
{
    const QByteArray cookies = request.value("Cookie");
    for (const QByteArray& part : cookies.split(';')) {
        const QByteArray pair = part.trimmed();
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0 && pair.left(eq) == XSessions::kCookie) {
            const auto it = accounts.constFind(QString::fromLatin1(pair.mid(eq + 1)));
            if (it != accounts.cend())
                return *it;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> XSessions::accountOf(const QHttpServerRequest& request) const { return sessionAccount(request, m_accounts); }

std::optional<QString> XSessions::formerAccountOf(const QHttpServerRequest& request) const { return sessionAccount(request, m_ended); }

void XSessions::clear()
{
    if (m_ended.size() + m_accounts.size() > kVisitsKept)
        m_ended.clear();
    m_ended.insert(m_accounts);
    m_accounts.clear();
}

XSessions::Look XSessions::lookOf(const QString& account) const
{
    if (const auto it = m_looks.constFind(account); it != m_looks.cend())
        return *it;
    Look look;
    if (account == QLatin1String(kGermanAccount))
        look.language = QStringLiteral("de");
    return look;
}

QByteArray XSessions::signIn(const QString& account)
{
    const QByteArray seed = QByteArray::number(QRandomGenerator::global()->generate64()) + QByteArray::number(m_next++);
    const QString token = QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex().left(40));
    m_accounts.insert(token, account);
    return QByteArray(kCookie) + '=' + token.toLatin1() + "; Path=/; HttpOnly; SameSite=Lax";
}

QString XSessions::loginForm(const QString& action, const QHash<QString, QString>& hidden, const QString& error)
{
    QString fields;
    for (auto it = hidden.cbegin(); it != hidden.cend(); ++it)
        fields += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">").arg(it.key().toHtmlEscaped(), it.value().toHtmlEscaped());
    const QString problem = error.isEmpty() ? QString() : QStringLiteral("<div id=\"loginError\" role=\"alert\">%1</div>").arg(error.toHtmlEscaped());
    return QStringLiteral("<form id=\"loginForm\" method=\"post\" action=\"%1\">%2%3"
                          "<label>Phone, email or username <input name=\"username\" autocomplete=\"username\" data-testid=\"username\"></label>"
                          "<label>Password <input name=\"password\" type=\"password\" autocomplete=\"current-password\" data-testid=\"password\"></label>"
                          "<button id=\"loginButton\" type=\"submit\" data-testid=\"LoginForm_Login_Button\">Log in</button></form>")
        .arg(action.toHtmlEscaped(), fields, problem);
}

QString XSessions::forViewer(QString html, const QString& account)
{
    return html.replace(QStringLiteral("<body"), QStringLiteral("<body data-viewer=\"%1\"").arg(account.toHtmlEscaped()));
}

bool XSessions::handleLoginFlow(const QHttpServerRequest& request, Reply& reply)
{
    if (request.url().path() != QLatin1String("/i/flow/login"))
        return false;
    const QUrlQuery query(request.url());
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    const QUrlQuery form(QString::fromUtf8(request.body()));
    const QString token = post ? field(form, "authenticity_token") : field(query, "authenticity_token");
    const QString after = post ? field(form, "redirect_after_login") : field(query, "redirect_after_login");
    QString error;
    if (post) {
        const QString account = field(form, "username").trimmed().remove(QLatin1Char('@'));
        if (!account.isEmpty() && field(form, "password") == QLatin1String(kPassword)) {
            reply = {302, "text/html", "<!doctype html><title>Signed in</title>", safeRedirect(after.isEmpty() ? QStringLiteral("/home") : after).toUtf8()};
            reply.setCookie = signIn(account);
            return true;
        }
        error = QStringLiteral("Wrong password!");
    }
    // The login flow as X's own page has it, with the parts the app's clean-up script takes away:
    // the close button, the Google and Apple sign-ins, the "or" between them and the sign-up line.
    const QString cancel = QStringLiteral("/i/flow/login?authenticity_token=%1&cancel=Cancel").arg(QString::fromLatin1(QUrl::toPercentEncoding(token)));
    const QString html = QStringLiteral(
                             "<!doctype html><html><head><meta charset=\"utf-8\"><title>Log in to X / X</title></head><body>"
                             "<div role=\"dialog\"><a data-testid=\"app-bar-close\" href=\"%1\" aria-label=\"Close\">×</a>"
                             "<h1>Sign in to X</h1>"
                             "<div data-testid=\"google_sign_in_container\"><button>Sign in with Google</button></div>"
                             "<button data-testid=\"apple_sign_in_button\">Sign in with Apple</button>"
                             "<div>or</div>%2"
                             "<div>Don't have an account? <a href=\"/i/flow/signup\">Sign up</a></div></div></body></html>")
                             .arg(cancel.toHtmlEscaped(),
                                  loginForm(QStringLiteral("/i/flow/login"),
                                            {{QStringLiteral("authenticity_token"), token}, {QStringLiteral("redirect_after_login"), after}}, error));
    reply = {200, "text/html; charset=utf-8", html.toUtf8()};
    return true;
}

} // namespace localnet
