#include "rest_server.h"

#include "job_channel_server.h"

#include <QHttpServerRequest>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QHttpHeaders>
#endif
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <cmath>

namespace localnet {

namespace {

using Status = QHttpServerResponder::StatusCode;

const QByteArray kBlankPage = "<!doctype html><html><head><title>Quenlo Network</title></head><body></body></html>";

void send(QHttpServerResponder& responder, int status, const QByteArray& body, const QByteArray& type = "application/json")
{
    responder.write(body, type, static_cast<Status>(status));
}

// Recorded bodies need not be text (the gateway's are CBOR): bytes that are not UTF-8 are replaced.
QByteArray dump(const Json& j) { return QByteArray::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace)); }

Json parseBody(const QHttpServerRequest& request)
{
    const QByteArray body = request.body();
    auto j = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    return j.is_discarded() ? Json::object() : j;
}

} // namespace

RestServer::RestServer(BackendState& state, JobChannelServer& channel, OAuthServer& oauth, IcServer& ic, bool autoRegister)
    : m_state(state)
    , m_channel(channel)
    , m_oauth(oauth)
    , m_ic(ic)
    , m_autoRegister(autoRegister)
{
}

bool RestServer::start(quint16 port)
{
    m_tcp = new QTcpServer(this);
    if (!m_tcp->listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_tcp->serverPort();
    bind(m_tcp);
    return true;
}

quint16 RestServer::listenMore(quint16 port)
{
    auto* tcp = new QTcpServer(this);
    if (!tcp->listen(QHostAddress::LocalHost, port))
        return 0;
    bind(tcp);
    return tcp->serverPort();
}

bool RestServer::startX(quint16 port) { return (m_xPort = listenMore(port)) != 0; }

bool RestServer::startIc(quint16 port) { return (m_icPort = listenMore(port)) != 0; }

bool RestServer::startXWeb(quint16 port) { return (m_xWebPort = listenMore(port)) != 0; }

void RestServer::reply(QHttpServerResponder& r, const Reply& answer)
{
    using Header = QPair<QByteArray, QByteArray>;
    QList<Header> headers{Header("Content-Type", answer.contentType)};
    if (!answer.location.isEmpty())
        headers.append(Header("Location", answer.location));
    if (!answer.disposition.isEmpty())
        headers.append(Header("Content-Disposition", answer.disposition));
    if (!answer.challenge.isEmpty())
        headers.append(Header("WWW-Authenticate", answer.challenge));
    if (answer.anyOrigin)
        headers.append(Header("Access-Control-Allow-Origin", "*"));
    if (!answer.setCookie.isEmpty())
        headers.append(Header("Set-Cookie", answer.setCookie));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    r.write(answer.body, QHttpHeaders::fromListOfPairs(headers), static_cast<Status>(answer.status)); // with its Content-Length
#else
    r.writeStatusLine(static_cast<Status>(answer.status));
    r.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
    for (const auto& [name, value] : headers)
        r.writeHeader(name, value);
    r.writeBody(answer.body);
#endif
}

void RestServer::trickle(const QHttpServerRequest& request, QHttpServerResponder& r)
{
    // ms: the second half comes that long after the first; headers: nothing at all is answered for
    // that long (the browser keeps its blank first document meanwhile).
    const QUrlQuery query(request.url());
    const int ms = std::clamp(query.queryItemValue(QStringLiteral("ms")).toInt(), 0, 120000);
    const int headersAfter = std::clamp(query.queryItemValue(QStringLiteral("headers")).toInt(), 0, 120000);
    const QByteArray head = "<!doctype html>\n<html><head><title>Trickled page</title></head><body><p>First half.</p>\n";
    const QByteArray tail = "<p>Second half.</p></body></html>\n";
    auto responder = std::make_shared<QHttpServerResponder>(std::move(r));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // The responder of Qt 6.8 writes nothing once its connection has gone.
    QTimer::singleShot(headersAfter, this, [this, responder, head, tail, ms] {
        responder->writeBeginChunked(QByteArrayLiteral("text/html; charset=utf-8"));
        responder->writeChunk(head);
        QTimer::singleShot(ms, this, [responder, tail] { responder->writeEndChunked(tail); });
    });
#else
    QTimer::singleShot(headersAfter, this, [this, responder, alive = QPointer<QTcpSocket>(responder->socket()), head, tail, ms] {
        if (!alive || alive->state() != QAbstractSocket::ConnectedState)
            return;
        responder->writeStatusLine(QHttpServerResponder::StatusCode::Ok);
        responder->writeHeader("Content-Type", "text/html; charset=utf-8");
        responder->writeHeader("Content-Length", QByteArray::number(head.size() + tail.size()));
        responder->writeBody(head);
        QTimer::singleShot(ms, this, [responder, alive, tail] {
            if (alive && alive->state() == QAbstractSocket::ConnectedState)
                responder->writeBody(tail);
        });
    });
#endif
}

void RestServer::refuseFor(int ms)
{
    m_tcp->close();
    QTimer::singleShot(ms, this, [this] { m_tcp->listen(QHostAddress::LocalHost, m_port); });
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
void RestServer::missingHandler(const QHttpServerRequest&, QHttpServerResponder& responder)
{
    send(responder, 404, R"({"message":"Not found"})");
}

bool RestServer::handleRequest(const QHttpServerRequest& request, QHttpServerResponder& responder)
{
    handle(request, responder, request.localPort());
    return true;
}
#else
void RestServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    auto r = makeResponder(request, socket);
    send(r, 404, R"({"message":"Not found"})");
}

bool RestServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    auto r = makeResponder(request, socket);
    handle(request, r, socket->localPort());
    return true;
}
#endif

void RestServer::handle(const QHttpServerRequest& request, QHttpServerResponder& r, quint16 port)
{
    const QString path = request.url().path();
    if (!path.startsWith(QLatin1Char('/'))) {
        // As strict servers do: a request target that is not in origin form is refused.
        std::fprintf(stderr, "localnet: request target \"%s\" is not in origin form (400)\n", qPrintable(request.url().toString()));
        reply(r, Reply{400, "text/plain", "request target must start with a slash\n"});
        return;
    }
    if (path.startsWith(QStringLiteral("/_control/"))) {
        control(request, r, path);
        return;
    }
    RecordedRequest recorded{QString::fromLatin1(QVariant::fromValue(request.method()).toString().toLatin1()).toUpper(), path,
                             request.url().query(), {}, request.body()};
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    const QList<QPair<QByteArray, QByteArray>> headers = request.headers().toListOfPairs();
#else
    const QList<QPair<QByteArray, QByteArray>> headers = request.headers();
#endif
    for (const auto& [name, value] : headers)
        recorded.headers.insert(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
    m_state.requests.append(recorded);

    Reply answer;
    if (port == m_icPort) {
        if (!m_ic.handle(request, answer))
            answer = {404, "text/plain", "no such endpoint", {}};
        reply(r, answer);
        return;
    }
    if (port == m_xWebPort && path == QStringLiteral("/trickle")) {
        trickle(request, r);
        return;
    }
    if (port == m_xWebPort) {
        if (path == QStringLiteral("/blank"))
            answer = {200, "text/html", kBlankPage, {}};
        else if (!m_hostilePages.handle(request, answer) && !m_xPages.handle(request, answer, m_state.xSessions))
            answer = {404, "text/html", "<!doctype html><title>Not found</title>", {}};
        reply(r, answer);
        return;
    }
    if (m_oauth.handle(request, answer)) {
        reply(r, answer);
        return;
    }
    if (m_state.faults.contains(path)) {
        const Fault fault = m_state.faults.value(path);
        if (fault.stall)
            m_stalled.push_back(std::make_unique<QHttpServerResponder>(std::move(r))); // accepted, never answered
        else
            send(r, fault.status, fault.body, fault.contentType);
        return;
    }
    if (path == QStringLiteral("/secret")) {
        // What a job page must never read: a private service of this machine (and one that even
        // lets any page read it, so only the sandbox stands in the way).
        Reply secret{200, "text/html", "<!doctype html><html><body><p id=\"secret\">" + QByteArray(HostilePages::kSecret) + "</p></body></html>", {}};
        secret.anyOrigin = true;
        reply(r, secret);
        return;
    }
    api(request, r, path);
}

void RestServer::api(const QHttpServerRequest& request, QHttpServerResponder& r, const QString& path)
{
    if (path == QStringLiteral("/blank")) {
        send(r, 200, kBlankPage, "text/html");
        return;
    }
    if (path == QStringLiteral("/api/speed_check/ping")) {
        send(r, 200, R"({"pong":true})");
        return;
    }
    if (path == QStringLiteral("/api/speed_check/download")) {
        send(r, 200, QByteArray(static_cast<qsizetype>(m_state.downloadSize), 'q'), "application/octet-stream");
        return;
    }
    const QString principal = QString::fromUtf8(request.value("Authorization")).trimmed();
    if (!m_state.users.contains(principal)) {
        if (!m_autoRegister || principal.isEmpty()) {
            send(r, 401, R"({"message":"Unauthorized"})");
            return;
        }
        m_state.users.insert(principal, BackendState::newUser(principal)); // a new user starts from zero
    }
    m_state.settleUptime(principal); // a node that is on has been up until this moment
    User& user = m_state.users[principal];
    const bool get = request.method() == QHttpServerRequest::Method::Get;
    if (get && path == QStringLiteral("/api/node/user/data")) {
        send(r, 200, dump({{"data", user.userData}}));
    } else if (get && path == QStringLiteral("/api/node/user/uptime")) {
        send(r, 200, dump({{"data", user.uptime}}));
    } else if (get && path == QStringLiteral("/api/node/user/reward-history/chart")) {
        send(r, 200, dump({{"data", {{"chartData", user.chartRows}}}}));
    } else if (get && path == QStringLiteral("/api/node/user/reward-history")) {
        const QUrlQuery q(request.url());
        const qint64 page = std::max<qint64>(1, q.queryItemValue(QStringLiteral("page")).toLongLong());
        const qint64 limit = std::max<qint64>(1, q.queryItemValue(QStringLiteral("limit")).toLongLong());
        const qint64 total = static_cast<qint64>(user.rewards.size());
        const qint64 pages = std::max<qint64>(1, (total + limit - 1) / limit);
        Json rows = Json::array();
        for (qint64 i = (page - 1) * limit; i < std::min(total, page * limit); ++i)
            rows.push_back(user.rewards[static_cast<size_t>(i)]);
        const Json pagination = {{"currentPage", page},  {"totalPages", pages},      {"totalItems", total},
                                 {"itemsPerPage", limit}, {"hasNextPage", page < pages}, {"hasPrevPage", page > 1}};
        send(r, 200, dump({{"data", {{"rewards", rows}, {"pagination", pagination}}}}));
    } else if (get && path == QStringLiteral("/api/referral/status")) {
        send(r, 200, dump({{"data", {{"registered", user.referralRegistered}}}}));
    } else if (get && path == QStringLiteral("/api/referral/stats")) {
        send(r, 200, dump({{"data", user.referralStats}}));
    } else if (!get && path == QStringLiteral("/api/referral/register")) {
        const Json body = parseBody(request);
        const QString code = body.contains("referral_code") && body["referral_code"].is_string()
            ? QString::fromStdString(body["referral_code"].get<std::string>())
            : QString();
        if (user.referralRegistered)
            send(r, 400, R"({"message":"A referral code is already registered for this account"})");
        else if (!m_state.referralCodes.contains(code))
            send(r, 400, R"({"message":"Invalid referral code"})");
        else {
            user.referralRegistered = true;
            send(r, 200, R"({"message":"Referral code applied"})");
        }
    } else {
        send(r, 404, R"({"message":"Not found"})");
    }
}

void RestServer::control(const QHttpServerRequest& request, QHttpServerResponder& r, const QString& path)
{
    if (path.startsWith(QStringLiteral("/_control/ic/"))) {
        Reply answer;
        if (!m_ic.control(path, parseBody(request), answer))
            answer = {404, "application/json", R"({"message":"Not found"})", {}};
        reply(r, answer);
        return;
    }
    const Json body = parseBody(request);
    const auto method = request.method();
    static const QString usersPrefix = QStringLiteral("/_control/users/");
    if (path.startsWith(usersPrefix)) {
        const QString principal = path.mid(usersPrefix.size());
        m_state.settleUptime(principal); // uptime so far goes to the documents being replaced
        if (method == QHttpServerRequest::Method::Delete) {
            m_state.users.remove(principal);
        } else {
            User user = m_state.users.value(principal, BackendState::seededUser(principal, 95));
            if (body.contains("userData"))
                user.userData = body["userData"];
            if (body.contains("uptime"))
                user.uptime = body["uptime"];
            if (body.contains("chartRows"))
                user.chartRows = body["chartRows"];
            if (body.contains("rewards"))
                user.rewards = body["rewards"];
            if (body.contains("referralStats"))
                user.referralStats = body["referralStats"];
            if (body.contains("referralRegistered") && body["referralRegistered"].is_boolean())
                user.referralRegistered = body["referralRegistered"].get<bool>();
            m_state.users.insert(principal, user);
        }
        send(r, 200, "{}");
    } else if (path == QStringLiteral("/_control/faults")) {
        if (method == QHttpServerRequest::Method::Delete) {
            m_state.faults.clear();
            m_stalled.clear();
        } else {
            Fault f;
            f.status = body.value("status", 500);
            if (body.contains("body"))
                f.body = QByteArray::fromStdString(body["body"].get<std::string>());
            f.contentType = QByteArray::fromStdString(body.value("contentType", std::string("application/json")));
            f.stall = body.value("stall", false);
            m_state.faults.insert(QString::fromStdString(body.value("path", std::string())), f);
        }
        send(r, 200, "{}");
    } else if (path == QStringLiteral("/_control/requests")) {
        Json list = Json::array();
        for (const RecordedRequest& rec : std::as_const(m_state.requests)) {
            Json headers = Json::object();
            for (auto it = rec.headers.begin(); it != rec.headers.end(); ++it)
                headers[it.key().toStdString()] = it.value().toStdString();
            list.push_back({{"method", rec.method.toStdString()},
                            {"path", rec.path.toStdString()},
                            {"query", rec.query.toStdString()},
                            {"headers", headers},
                            {"body", rec.body.toStdString()}});
        }
        if (method == QHttpServerRequest::Method::Delete)
            m_state.requests.clear();
        send(r, 200, dump(list));
    } else if (path == QStringLiteral("/_control/time")) {
        // The backend's clock (uptime): {"ms": milliseconds since the epoch}, or {} for real time.
        for (auto it = m_state.users.cbegin(); it != m_state.users.cend(); ++it)
            m_state.settleUptime(it.key());
        if (body.contains("ms") && body["ms"].is_number())
            m_state.fixedTime = QDateTime::fromMSecsSinceEpoch(body["ms"].get<qint64>());
        else
            m_state.fixedTime.reset();
        send(r, 200, "{}");
    } else if (path == QStringLiteral("/_control/download-size")) {
        m_state.downloadSize = body.value("bytes", qint64(1'000'000));
        send(r, 200, "{}");
    } else if (path == QStringLiteral("/_control/refuse")) {
        send(r, 200, "{}");
        const int ms = body.value("ms", 1000);
        QTimer::singleShot(0, this, [this, ms] { refuseFor(ms); });
    } else if (path == QStringLiteral("/_control/ws/send")) {
        m_channel.broadcast(QString::fromStdString(body.value("text", std::string())));
        send(r, 200, "{}");
    } else if (path == QStringLiteral("/_control/ws/job")) {
        Json job = body.contains("job") ? body["job"] : Json::object();
        const QString jobId = m_channel.sendJob(job, body.value("reward", 0.5));
        send(r, 200, dump({{"job_id", jobId.toStdString()}}));
    } else if (path == QStringLiteral("/_control/ws/close")) {
        m_channel.closeAll();
        send(r, 200, "{}");
    } else if (path == QStringLiteral("/_control/ws/refuse")) {
        m_channel.setRefusing(body.value("on", true));
        send(r, 200, "{}");
    } else if (path == QStringLiteral("/_control/ws/silent")) {
        m_channel.setSilent(body.value("on", true));
        send(r, 200, "{}");
    } else if (path == QStringLiteral("/_control/ws/blackhole")) {
        m_channel.blackHole();
        send(r, 200, "{}");
    } else if (path == QStringLiteral("/_control/ws/close-on-open")) {
        m_channel.setClosingOnOpen(body.value("on", true));
        send(r, 200, "{}");
    } else if (path == QStringLiteral("/_control/ws/clients")) {
        send(r, 200, dump({{"open", m_channel.openConnections()}, {"registered", m_channel.registeredConnections()}, {"held", m_channel.heldConnections()}}));
    } else if (path == QStringLiteral("/_control/x/sessions")) {
        // DELETE: every X web session ends (the user's X session expired); GET: how many there are.
        // The X pages asked for, each with the account whose session came with it (null: none).
        if (method == QHttpServerRequest::Method::Delete)
            m_state.xSessions.clear();
        Json visits = Json::array();
        for (const XSessions::Visit& visit : m_state.xSessions.visits())
            visits.push_back({{"path", visit.path.toStdString()}, {"account", visit.account ? Json(visit.account->toStdString()) : Json()}});
        send(r, 200, dump({{"sessions", m_state.xSessions.count()}, {"visits", visits}}));
    } else if (path.startsWith(QStringLiteral("/_control/x/accounts"))) {
        // PUT /_control/x/accounts/<name> {"markup": "classic"|"x-web", "language": "en"|"de"}: how X
        // renders for that account; DELETE /_control/x/accounts: as at the start for everyone.
        const QString account = path.mid(QStringLiteral("/_control/x/accounts/").size());
        if (method == QHttpServerRequest::Method::Delete && path == QStringLiteral("/_control/x/accounts")) {
            m_state.xSessions.resetLooks();
            send(r, 200, "{}");
            return;
        }
        const auto text = [&body](const char* key, const char* fallback) {
            const auto it = body.find(key);
            return it == body.end() ? std::string(fallback) : it->is_string() ? it->get<std::string>() : std::string();
        };
        const std::string markup = text("markup", "classic");
        const std::string language = text("language", "en");
        if (account.isEmpty() || account.contains(u'/') || (markup != "classic" && markup != "x-web") || (language != "en" && language != "de")) {
            send(r, 400, R"({"message":"PUT /_control/x/accounts/<name> {\"markup\": \"classic\"|\"x-web\", \"language\": \"en\"|\"de\"}"})");
            return;
        }
        m_state.xSessions.setLook(account, {QString::fromStdString(markup), QString::fromStdString(language)});
        send(r, 200, "{}");
    } else if (path == QStringLiteral("/_control/x/tokens")) {
        send(r, 200, dump(m_oauth.issuedTokens()));
    } else if (path == QStringLiteral("/_control/ws/received")) {
        Json list = Json::array();
        for (const QString& text : m_channel.received())
            list.push_back(text.toStdString());
        send(r, 200, dump(list));
    } else {
        send(r, 404, R"({"message":"Unknown control"})");
    }
}

} // namespace localnet
