/*
 * Reads the heads of HTTP/1.x messages from raw bytes and rewrites them for the next hop. A search
 * for the end of the head, bounded by a size limit, tells a complete head from one that is still
 * arriving or too large. Request and response parsing both split the head into lines, check each
 * one and drop the fields of a single hop, so a malformed line gives 400 for a request and 502 for
 * a response. A request becomes either a tunnel target or a head in origin form, which can then be
 * turned into absolute form for an HTTP proxy. Nothing here keeps state between calls.
 */
#include "core/network/guard_request.h"

#include <QList>

#include <algorithm>

namespace qn {

namespace {

constexpr QByteArrayView kCrlf("\r\n");
constexpr QByteArrayView kEndOfHead("\r\n\r\n");

GuardAnswer badRequest() { return {400, "Bad Request"}; }
GuardAnswer badGateway() { return {502, "Bad Gateway"}; }

bool isTokenChar(char c)
{
    static constexpr QByteArrayView kExtra("!#$%&'*+-.^_`|~");
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kExtra.contains(c);
}

bool isToken(QByteArrayView text) { return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar); }

// A header value: visible characters, spaces and tabs, and bytes beyond ASCII (as servers send them).
bool isFieldValue(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u != 0x7f);
    });
}

// The lines of a head that ends with the empty line (which is not among them); none when a line
// holds a CR or LF of its own.
std::optional<QList<QByteArrayView>> headLines(QByteArrayView head)
{
    if (!head.endsWith(kEndOfHead))
        return std::nullopt;
    // Takes off the last line's CRLF too, so the loop ends on a line without one. A head of
    // nothing but the end mark still gives one empty line, which is why callers may use first()
    // unchecked.
    head.chop(kEndOfHead.size());
    QList<QByteArrayView> lines;
    while (true) {
        const qsizetype end = head.indexOf(kCrlf);
        const QByteArrayView line = end < 0 ? head : head.first(end);
        // A reader that accepts a lone LF would see two fields in "A: b\nC: d" where this code
        // sees one.
        if (line.contains('\r') || line.contains('\n'))
            return std::nullopt;
        lines.append(line);
        if (end < 0)
            return lines;
        head = head.sliced(end + 2);
    }
}

// Both views point into the caller's bytes and are valid only as long as those are.
struct Field {
    QByteArrayView name;
    QByteArrayView value;
};

// "name: value", the value without the spaces around it.
std::optional<Field> field(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return std::nullopt;
    const QByteArrayView name = line.first(colon);
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    // The name is not trimmed, so "Host : x" and a continuation line that starts with a space are
    // refused: a space is no token character.
    if (!isToken(name) || !isFieldValue(value))
        return std::nullopt;
    return Field{name, value};
}

bool named(const Field& f, QByteArrayView name) { return f.name.compare(name, Qt::CaseInsensitive) == 0; }

// Header fields that belong to one hop: the guard speaks its own.
bool hopByHop(const Field& f)
{
    // The parsers add a "Connection" of their own afterwards, and toAbsoluteForm() may add
    // "Proxy-Authorization". "Transfer-Encoding" is not listed, so it stays in the head.
    return named(f, "connection") || named(f, "keep-alive") || named(f, "proxy-connection") || named(f, "proxy-authorization")
        || named(f, "proxy-authenticate");
}

// The end-to-end lines of `fields`, each ending in CRLF; none when a line is not a header field.
std::optional<QByteArray> endToEnd(const QList<QByteArrayView>& lines)
{
    QByteArray out;
    for (const QByteArrayView line : lines) {
        const std::optional<Field> f = field(line);
        if (!f)
            return std::nullopt;
        if (!hopByHop(*f))
            out += line.toByteArray() + "\r\n";
    }
    return out;
}

bool isVersion(QByteArrayView version) { return version == "HTTP/1.1" || version == "HTTP/1.0"; }

// A CONNECT target: "host:port" with a port from 1 to 65535, nothing else.
std::optional<QUrl> authority(QByteArrayView target)
{
    if (target.isEmpty() || target.contains('@') || target.contains('/') || target.contains('?') || target.contains('#') || target.contains('\\'))
        return std::nullopt;
    // The last colon, since an IPv6 host has its own: "[::1]:443". At most five digits may follow,
    // which keeps toInt() below from overflowing.
    const qsizetype colon = target.lastIndexOf(':');
    if (colon <= 0 || colon == target.size() - 1 || target.size() - colon - 1 > 5)
        return std::nullopt;
    const QByteArrayView port = target.sliced(colon + 1);
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int number = port.toInt();
    if (number < 1 || number > 65535)
        return std::nullopt;
    // The scheme only gives QUrl a full address to parse. Its port must equal the number read
    // here, so both agree on where the host ends.
    const QUrl url(QStringLiteral("https://") + QString::fromLatin1(target), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() != number || !url.path().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

HeadEnd HeadEnd::in(QByteArrayView data, qsizetype mostBytes)
{
    // The end mark must lie wholly within the limit: with mostBytes 10, a mark at 6 is complete (6
    // + 4 = 10), while one at 7 is too large.
    const qsizetype end = data.first(std::clamp<qsizetype>(mostBytes, 0, data.size())).indexOf(kEndOfHead);
    if (end >= 0)
        return {State::complete, end + kEndOfHead.size()};
    // An end still to come would lie beyond the limit.
    return {data.size() >= mostBytes ? State::tooLarge : State::incomplete, 0};
}

std::expected<GuardRequest, GuardAnswer> GuardRequest::parse(QByteArrayView head)
{
    const std::optional<QList<QByteArrayView>> lines = headLines(head);
    if (!lines)
        return std::unexpected(badRequest());
    const QByteArrayView first = lines->first();
    const qsizetype space1 = first.indexOf(' ');
    const qsizetype space2 = space1 < 0 ? -1 : first.indexOf(' ', space1 + 1);
    // Exactly two spaces, with a method before the first and a target between them. A missing
    // second space is -1 and fails the same test.
    if (space1 <= 0 || space2 <= space1 + 1 || first.indexOf(' ', space2 + 1) >= 0)
        return std::unexpected(badRequest());
    GuardRequest request;
    request.method = first.first(space1).toByteArray();
    const QByteArrayView target = first.sliced(space1 + 1, space2 - space1 - 1);
    const QByteArrayView version = first.sliced(space2 + 1);
    if (!isToken(request.method) || !isVersion(version))
        return std::unexpected(badRequest());
    // Checked before the method is looked at, so a malformed field refuses a CONNECT too, though a
    // tunnel forwards none of them.
    const std::optional<QByteArray> fields = endToEnd(lines->sliced(1));
    if (!fields)
        return std::unexpected(badRequest());
    if (request.method == "CONNECT") {
        const std::optional<QUrl> url = authority(target);
        if (!url)
            return std::unexpected(badRequest());
        request.tunnel = true;
        request.target = *url;
        return request;
    }
    // An absolute address ("http://host/path"): one request, forwarded in origin form.
    constexpr QByteArrayView kScheme("http://");
    if (!target.startsWith(kScheme) || target.contains('#') || !std::all_of(target.begin(), target.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u > 0x20 && u < 0x7f;
        }))
        return std::unexpected(badRequest());
    // The authority ends at the first '/' or '?', so an '@' is refused before that point but
    // allowed in a path or query.
    qsizetype authorityEnd = kScheme.size();
    while (authorityEnd < target.size() && target[authorityEnd] != '/' && target[authorityEnd] != '?')
        ++authorityEnd;
    if (target.first(authorityEnd).contains('@'))
        return std::unexpected(badRequest());
    request.target = QUrl(QString::fromLatin1(target), QUrl::StrictMode);
    if (!request.target.isValid() || request.target.host().isEmpty())
        return std::unexpected(badRequest());
    QByteArray originForm = target.sliced(authorityEnd).toByteArray();
    if (originForm.isEmpty() || originForm.startsWith('?'))
        originForm.prepend('/');
    request.upstreamHead = request.method + ' ' + originForm + ' ' + version.toByteArray() + "\r\n" + *fields + "Connection: close\r\n\r\n";
    return request;
}

// No value means the head is not complete yet, and `consumed` is left as it was. Once the end is
// found, `consumed` is set even if the head then turns out to be malformed.
std::optional<std::expected<GuardResponse, GuardAnswer>> GuardResponse::parse(QByteArrayView data, QByteArrayView method, qsizetype* consumed)
{
    const qsizetype end = data.indexOf(kEndOfHead);
    if (end < 0)
        return std::nullopt;
    *consumed = end + kEndOfHead.size();
    const std::optional<QList<QByteArrayView>> lines = headLines(data.first(*consumed));
    if (!lines)
        return std::unexpected(badGateway());
    // "HTTP/1.x NNN reason"
    const QByteArrayView statusLine = lines->first();
    // In "HTTP/1.1 200 OK" the version fills 0 to 7 and the code 9 to 11. The reason may be
    // missing, but "HTTP/1.1 2000" fails because index 12 is not a space.
    if (statusLine.size() < 12 || !isVersion(statusLine.first(8)) || statusLine[8] != ' ' || (statusLine.size() > 12 && statusLine[12] != ' ')
        || !isFieldValue(statusLine))
        return std::unexpected(badGateway());
    const QByteArrayView code = statusLine.sliced(9, 3);
    if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }) || code[0] == '0')
        return std::unexpected(badGateway());
    GuardResponse response;
    response.status = code.toInt();
    // 101 is final: after it the connection changes protocol, and no further response head
    // follows.
    response.interim = response.status >= 100 && response.status < 200 && response.status != 101;
    const std::optional<QByteArray> fields = endToEnd(lines->sliced(1));
    if (!fields)
        return std::unexpected(badGateway());
    bool chunked = false;
    std::optional<qint64> length;
    for (const QByteArrayView line : lines->sliced(1)) {
        // Safe to dereference, as endToEnd() has already accepted these same lines.
        const Field f = *field(line);
        if (named(f, "transfer-encoding")) {
            chunked = true;
        } else if (named(f, "content-length")) {
            bool ok = false;
            const qint64 value = f.value.toLongLong(&ok);
            // The digit test refuses a sign, as in "+5", that the conversion may accept. Repeated
            // lengths pass only when equal: 5 and 5 is fine, 5 and 6 gives 502.
            if (!ok || value < 0 || !std::all_of(f.value.begin(), f.value.end(), [](char c) { return c >= '0' && c <= '9'; })
                || (length && *length != value))
                return std::unexpected(badGateway());
            length = value;
        }
    }
    // With a transfer coding the body ends when the server closes (the guard asked it to).
    response.bodyLength = chunked || !length ? -1 : *length;
    // These have no body whatever the fields say: a reply to HEAD with "Content-Length: 1200"
    // keeps that field but gets length 0.
    if (response.status == 204 || response.status == 304 || method == "HEAD")
        response.bodyLength = 0;
    // An interim response gets no closing fields, because the final one still has to come on the
    // same connection.
    response.head = statusLine.toByteArray() + "\r\n" + *fields + (response.interim ? "" : "Connection: close\r\nProxy-Connection: close\r\n") + "\r\n";
    return response;
}

QByteArray GuardRequest::toAbsoluteForm(const QByteArray& forwarded, const QUrl& target, const QString& user, const QString& password)
{
    const qsizetype lineEnd = forwarded.indexOf("\r\n");
    const QList<QByteArray> line = forwarded.left(lineEnd).split(' ');
    if (lineEnd < 0 || line.size() != 3)
        return forwarded;
    const QByteArray origin = target.toEncoded(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    QByteArray out = line[0] + ' ' + origin + line[1] + ' ' + line[2] + "\r\n";
    // Without a user the password is ignored. The client's own field was dropped in parse(), so
    // the proxy sees just this one.
    if (!user.isEmpty())
        out += "Proxy-Authorization: Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64() + "\r\n";
    return out + forwarded.mid(lineEnd + 2);
}

} // namespace qn
