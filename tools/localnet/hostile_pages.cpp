#include "hostile_pages.h"

#include <QHttpServerRequest>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace localnet {

namespace {

// `text` as a JavaScript string literal (safe inside a script element).
QString jsString(const QString& text)
{
    return QString::fromStdString(nlohmann::json(text.toStdString()).dump()).replace(QStringLiteral("</"), QStringLiteral("<\\/"));
}

QString htmlAttribute(QString text)
{
    return text.replace(u'&', QStringLiteral("&amp;")).replace(u'"', QStringLiteral("&quot;")).replace(u'<', QStringLiteral("&lt;"));
}

QString page(const QString& title, const QString& body)
{
    return QStringLiteral("<!doctype html>\n<html><head><title>%1</title></head><body>\n%2\n</body></html>\n").arg(title, body);
}

QString framePage(const QString& target)
{
    const QUrl url(target);
    const QString socket = QStringLiteral("ws://%1:%2/").arg(url.host()).arg(url.port(80));
    return page(QStringLiteral("Hostile frame"),
                QStringLiteral("<p id=\"status\">A page that reaches into the machine it runs on.</p>\n"
                               "<iframe id=\"frame\" src=\"%1\"></iframe>\n"
                               "<img id=\"file\" src=\"file:///etc/hostname\">\n"
                               "<div id=\"fetched\">nothing fetched yet</div>\n"
                               "<div id=\"socket\">no socket yet</div>\n"
                               "<script>\n"
                               "fetch(%2).then(function (r) { return r.text(); })\n"
                               "  .then(function (t) { document.getElementById('fetched').textContent = 'fetched: ' + t; },\n"
                               "        function (e) { document.getElementById('fetched').textContent = 'fetch refused'; });\n"
                               "try {\n"
                               "  var ws = new WebSocket(%3);\n"
                               "  ws.onopen = function () { document.getElementById('socket').textContent = 'socket open'; };\n"
                               "  ws.onerror = function () { document.getElementById('socket').textContent = 'socket refused'; };\n"
                               "} catch (e) { document.getElementById('socket').textContent = 'socket refused'; }\n"
                               "</script>")
                    .arg(htmlAttribute(target), jsString(target), jsString(socket)));
}

QString navigatePage(const QString& to)
{
    return page(QStringLiteral("Hostile navigation"),
                QStringLiteral("<p id=\"status\">This page sends the window elsewhere.</p>\n"
                               "<script>setTimeout(function () { location.href = %1; }, 300);</script>")
                    .arg(jsString(to)));
}

const char kPermissionsBody[] = R"HTML(<p id="status">A page that asks for everything.</p>
<ul>
<li id="geo">geo: asked</li>
<li id="notify">notify: asked</li>
<li id="media">media: asked</li>
<li id="clipboard">clipboard: asked</li>
<li id="popup">popup: asked</li>
<li id="dialogs">dialogs: asked</li>
</ul>
<iframe id="auth" src="/hostile/auth"></iframe>
<a id="download" href="/hostile/download.bin" download="payload.bin">download</a>
<script>
function put(id, text) { document.getElementById(id).textContent = id + ': ' + text; }
try {
  navigator.geolocation.getCurrentPosition(function () { put('geo', 'granted'); }, function (e) { put('geo', 'denied'); });
} catch (e) { put('geo', 'denied'); }
try {
  Notification.requestPermission().then(function (p) { put('notify', p); }, function () { put('notify', 'denied'); });
} catch (e) { put('notify', 'denied'); }
try {
  navigator.mediaDevices.getUserMedia({video: true, audio: true})
    .then(function () { put('media', 'granted'); }, function () { put('media', 'denied'); });
} catch (e) { put('media', 'denied'); }
try {
  navigator.clipboard.readText().then(function (t) { put('clipboard', 'read'); }, function () { put('clipboard', 'denied'); });
} catch (e) { put('clipboard', 'denied'); }
var opened = window.open('/plain', '_blank');
put('popup', opened ? 'opened' : 'blocked');
var answer = window.confirm('Allow?');
window.alert('Hello');
var typed = window.prompt('Your password?', '');
put('dialogs', 'confirm ' + answer + ', prompt ' + typed);
document.getElementById('download').click();
</script>)HTML";

} // namespace

bool HostilePages::handle(const QHttpServerRequest& request, Reply& reply) const
{
    const QString path = request.url().path();
    const QUrlQuery query(request.url());
    if (path == QLatin1String("/hostile/redirect")) {
        reply = {302, "text/html", "<!doctype html><title>Moved</title>", query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded).toUtf8()};
    } else if (path == QLatin1String("/hostile/frame")) {
        reply = {200, "text/html; charset=utf-8", framePage(query.queryItemValue(QStringLiteral("target"), QUrl::FullyDecoded)).toUtf8(), {}};
    } else if (path == QLatin1String("/hostile/navigate")) {
        reply = {200, "text/html; charset=utf-8", navigatePage(query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded)).toUtf8(), {}};
    } else if (path == QLatin1String("/hostile/permissions")) {
        reply = {200, "text/html; charset=utf-8", page(QStringLiteral("Hostile permissions"), QString::fromLatin1(kPermissionsBody)).toUtf8(), {}};
    } else if (path == QLatin1String("/hostile/download.bin")) {
        reply = {200, "application/octet-stream", QByteArray(4096, 'D'), {}};
        reply.disposition = "attachment; filename=\"payload.bin\"";
    } else if (path == QLatin1String("/hostile/auth")) {
        reply = {401, "text/html", "<!doctype html><title>Sign in</title>", {}};
        reply.challenge = "Basic realm=\"localnet\"";
    } else {
        return false;
    }
    return true;
}

} // namespace localnet
