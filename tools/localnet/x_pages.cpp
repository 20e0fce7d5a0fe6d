#include "x_pages.h"

#include "x_markup.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <QHttpServerRequest>
#include <QSet>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>

namespace localnet {

namespace {

int intParam(const QUrlQuery& q, const char* name, int fallback)
{
    bool ok = false;
    const int value = q.queryItemValue(QString::fromLatin1(name)).toInt(&ok);
    return ok ? value : fallback;
}

QSet<int> indexes(const QUrlQuery& q, const char* name)
{
    QSet<int> out;
    for (const QString& part : q.queryItemValue(QString::fromLatin1(name)).split(u',', Qt::SkipEmptyParts))
        out.insert(part.toInt());
    return out;
}

// The markup and the language a page is written in: the reading account's (see XSessions),
// unless the address asks for others (markup=classic|x-web, lang=en|de).
struct Look {
    XMarkup markup = XMarkup::classic;
    XLanguage language;
    QString top;    // what x-web shows beside <main>: the navigation
    QString bottom; // and after it: the sign-in prompt of a visitor who is not signed in
};

Look lookFor(const QUrlQuery& q, const XSessions::Look& account)
{
    const QString markup = q.hasQueryItem(QStringLiteral("markup")) ? q.queryItemValue(QStringLiteral("markup")) : account.markup;
    const QString language = q.hasQueryItem(QStringLiteral("lang")) ? q.queryItemValue(QStringLiteral("lang")) : account.language;
    Look look;
    look.markup = markup == QLatin1String("x-web") ? XMarkup::web : XMarkup::classic;
    look.language.code = language == QLatin1String("de") ? QStringLiteral("de") : QStringLiteral("en");
    return look;
}

QString timelineRow(const Look& look, const XPost& p)
{
    return look.markup == XMarkup::web ? web::timelineRow(p, look.language) : classic::timelineRow(p, look.language);
}

// A page whose rows beyond the first `shown` wait in a template and come `more` at a time when
// the page is scrolled near its end.
QString page(const QString& title, const Look& look, const QStringList& rows, int shown, int more)
{
    QString visible;
    QString pending;
    for (qsizetype i = 0; i < rows.size(); ++i)
        (i < shown ? visible : pending) += rows[i];
    const bool xweb = look.markup == XMarkup::web;
    return QStringLiteral("<!doctype html><html lang=\"%1\"><head><meta charset=\"utf-8\"><title>%2</title></head><body style=\"margin:0\">"
                          "%8%3%4%5%9<template id=\"pending\">%6</template>"
                          "<div style=\"height:200px\"></div>"
                          "<script>"
                          "(function(){var more=%7;function load(){var t=document.getElementById('pending').content;"
                          "var tl=document.getElementById('timeline');for(var i=0;i<more&&t.firstElementChild;i++)tl.appendChild(t.firstElementChild);}"
                          "window.addEventListener('scroll',function(){if(window.innerHeight+window.scrollY>=document.body.scrollHeight-1500)load();});})();"
                          "</script></body></html>")
        .arg(look.language.code, title.toHtmlEscaped(), QLatin1String(xweb ? web::kTimelineOpen : classic::kTimelineOpen), visible,
             QLatin1String(xweb ? web::kTimelineClose : classic::kTimelineClose), pending)
        .arg(more)
        .arg(look.top, look.bottom);
}

// The counts of a post that many have seen.
void makeBig(XPost& p)
{
    p.replies = 1234;
    p.reposts = 56700;
    p.likes = 1200000;
    p.views = 3400000;
}

QString postTime(const QString& id) { return QStringLiteral("2025-03-0%1T10:00:00.000Z").arg(1 + id.right(1).toInt() % 9); }

QString profilePage(const QString& user, const QUrlQuery& q, const Look& look)
{
    const int posts = intParam(q, "posts", 30);
    const QSet<int> noLink = indexes(q, "nolink");
    const QSet<int> reposts = indexes(q, "reposts");
    const QSet<int> defaultPictures = indexes(q, "defaultpic");
    const QSet<int> videos = indexes(q, "video");
    const QSet<int> liked = indexes(q, "liked");
    const QSet<int> myReposts = indexes(q, "myreposts");
    const QSet<int> changed = indexes(q, "changed");
    const QSet<int> quotes = indexes(q, "quote");
    const QSet<int> articles = indexes(q, "article");
    const QSet<int> pinned = indexes(q, "pinned");
    const QSet<int> big = indexes(q, "big");
    const QSet<int> noTime = indexes(q, "notime");
    QStringList rows;
    for (int i = 0; i < posts; ++i) {
        XPost p;
        p.user = user;
        p.id = QString::number(1000 + i);
        p.text = QStringLiteral("Post %1 from @%2 & friends").arg(i).arg(user);
        p.more = QStringLiteral("more of %1").arg(p.id);
        p.time = postTime(p.id);
        p.statusLink = !noLink.contains(i);
        p.repostedBy = reposts.contains(i) ? QStringLiteral("Grace") : QString();
        p.pinned = pinned.contains(i);
        p.defaultPicture = defaultPictures.contains(i);
        p.video = videos.contains(i);
        p.likes = i;
        p.likedByViewer = liked.contains(i);
        p.repostedByViewer = myReposts.contains(i);
        if (changed.contains(i))
            p.likesBefore = p.likes - 1;
        if (quotes.contains(i))
            p.quote = XQuote{QStringLiteral("grace_quoted"), QStringLiteral("9%1").arg(p.id), QStringLiteral("The post quoted by %1").arg(p.id)};
        p.article = articles.contains(i);
        p.noTime = noTime.contains(i);
        if (big.contains(i))
            makeBig(p);
        rows << timelineRow(look, p);
    }
    return page(QStringLiteral("@%1 / X").arg(user), look, rows, intParam(q, "shown", posts), intParam(q, "more", 6));
}

QString postPage(const QString& user, const QString& id, const QUrlQuery& q, const Look& look)
{
    const int replies = intParam(q, "replies", 5);
    const int hidden = intParam(q, "hidden", 2);
    const int spam = intParam(q, "spam", 1);
    const bool xweb = look.markup == XMarkup::web;
    const auto reply = [&](const QString& rid, const QString& text) {
        XPost p;
        p.user = QStringLiteral("replier") + rid;
        p.id = rid;
        p.text = text;
        p.more = QStringLiteral("more of %1").arg(rid);
        p.time = postTime(rid);
        p.replies = 0;
        return p;
    };
    XPost post;
    post.user = user;
    post.id = id;
    post.text = QStringLiteral("The post %1").arg(id);
    post.more = QStringLiteral("more of %1").arg(id);
    post.time = postTime(id);
    post.replies = intParam(q, "count", replies + hidden + spam);
    post.noTime = q.hasQueryItem(QStringLiteral("notime"));
    if (q.hasQueryItem(QStringLiteral("big")))
        makeBig(post);
    QString html = xweb ? web::focalPost(post, look.language) : classic::focalPost(post, look.language);
    // The replies: the first quotes a post, the viewer liked the second (its count has just gone
    // up) and reposted the third, and the fourth is an Article.
    for (int i = 0; i < replies; ++i) {
        XPost r = reply(QStringLiteral("%1%2").arg(id).arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Reply %1").arg(i));
        if (i == 0)
            r.quote = XQuote{QStringLiteral("grace_quoted"), QStringLiteral("9%1").arg(r.id), QStringLiteral("The post quoted by %1").arg(r.id)};
        if (i == 1) {
            r.likes = 5;
            r.likedByViewer = true;
            r.likesBefore = 4;
        }
        if (i == 2) {
            r.reposts = 1;
            r.repostedByViewer = true;
        }
        r.article = i == 3;
        html += timelineRow(look, r);
    }
    QString hiddenHtml;
    for (int i = 0; i < hidden; ++i)
        hiddenHtml += timelineRow(look, reply(QStringLiteral("%1h%2").arg(id).arg(i), QStringLiteral("Hidden reply %1").arg(i)));
    QString spamHtml;
    for (int i = 0; i < spam; ++i)
        spamHtml += timelineRow(look, reply(QStringLiteral("%1s%2").arg(id).arg(i), QStringLiteral("Probable spam %1").arg(i)));
    // Buttons that reveal more replies, and two the script must leave alone, in the page's language.
    const auto reveal = xweb ? &web::revealRow : &classic::revealRow;
    const XLanguage& words = look.language;
    html += reveal(QStringLiteral("hidden"), words.in("Show replies", "Antworten anzeigen"), false);
    html += reveal(QStringLiteral("grok1"), words.in("Show Grok analysis", "Grok-Analyse anzeigen"), false);
    html += reveal(QStringLiteral("grok2"), words.in("Show", "Anzeigen"), true);
    html += reveal(QStringLiteral("spam"), words.in("Show probable spam", "Wahrscheinlichen Spam anzeigen"), false);
    const QString grokReply = timelineRow(look, reply(QStringLiteral("grok"), QStringLiteral("must stay hidden")));
    return QStringLiteral("<!doctype html><html lang=\"%1\"><head><meta charset=\"utf-8\"><title>Post / X</title></head><body>"
                          "%8%2%3%4%9"
                          "<template id=\"hidden\">%5</template><template id=\"spam\">%6</template>"
                          "<template id=\"grok1\">%7</template><template id=\"grok2\">%7</template>"
                          "<script>document.addEventListener('click',function(e){var b=e.target.closest('button[data-reveal]');if(!b)return;"
                          "var t=document.getElementById(b.getAttribute('data-reveal'));"
                          "var c=b.closest('[data-testid=\"cellInnerDiv\"], [data-timeline-entry]');"
                          "c.replaceWith(t.content.cloneNode(true));});</script></body></html>")
        .arg(look.language.code, QLatin1String(xweb ? web::kTimelineOpen : classic::kTimelineOpen), html,
             QLatin1String(xweb ? web::kTimelineClose : classic::kTimelineClose), hiddenHtml, spamHtml, grokReply, look.top, look.bottom);
}

QString followPage(const QUrlQuery& q, const Look& look)
{
    const int count = intParam(q, "cells", 150);
    QStringList rows;
    for (int i = 0; i < count; ++i) {
        XAccount a{QStringLiteral("follower%1").arg(i), QStringLiteral("Follower %1").arg(i)};
        if (i == 10) { // the same account twice
            a = {QStringLiteral("follower5"), QStringLiteral("Follower 5")};
        } else if (i == 11) { // the same link under another name
            a = {QStringLiteral("follower5"), QStringLiteral("Follower Five")};
        }
        rows << (look.markup == XMarkup::web ? web::accountRow(a) : classic::accountRow(a));
    }
    return page(QStringLiteral("Following / X"), look, rows, intParam(q, "shown", 60), intParam(q, "more", 50));
}

// What X shows instead of a page it cannot give now (error=1): neither markup, an error and a
// way to try again, as its error and rate-limit pages do.
QString errorPage(const Look& look)
{
    return QStringLiteral("<!doctype html><html lang=\"%1\"><head><meta charset=\"utf-8\"><title>Something went wrong / X</title></head><body>"
                          "<div role=\"alert\"><span>Something went wrong. Try reloading.</span><button type=\"button\">Retry</button></div></body></html>")
        .arg(look.language.code);
}

// A status page whose post is gone (gone=1): the classic markup says so in the timeline's empty
// state, x-web in a line of its own.
QString gonePage(const Look& look)
{
    const QString words = QStringLiteral("Hmm...this page doesn’t exist. Try searching for something else.");
    const QString body = look.markup == XMarkup::web
        ? QStringLiteral("<main role=\"main\"><div class=\"p-8 text-center\"><span>%1</span></div></main>").arg(words)
        : QStringLiteral("<main role=\"main\"><div data-testid=\"primaryColumn\"><div data-testid=\"emptyState\"><span>%1</span></div></div></main>").arg(words);
    return QStringLiteral("<!doctype html><html lang=\"%1\"><head><meta charset=\"utf-8\"><title>Post / X</title></head><body>%2</body></html>")
        .arg(look.language.code, body);
}

// What X shows over a post to a visitor who is not signed in.
QString loginWallPage(const QString& target)
{
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>X</title></head><body>"
                          "<div data-testid=\"sheetDialog\" role=\"dialog\"><h2>Don’t miss what’s happening</h2>"
                          "<p>People on X are the first to know.</p>"
                          "<a data-testid=\"loginButton\" href=\"/i/flow/login?redirect_after_login=%1\">Log in</a>"
                          "<a data-testid=\"signupButton\" href=\"/i/flow/signup\">Sign up</a></div></body></html>")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(target)).toHtmlEscaped());
}

const char kPlainPage[] = "<!doctype html>\n<html>\n  <head>\n    <title>Plain page</title>\n  </head>\n  <body>\n"
                          "    <h1>Plain   page</h1>\n    <p>One paragraph\n      of text.</p>\n  </body>\n</html>\n";

// A profile picture made from its name: a two-colour gradient with a head-and-shoulders figure.
QByteArray profilePicture(const QString& name)
{
    const size_t seed = qHash(name);
    const QColor from = QColor::fromHsv(static_cast<int>(seed % 360), 150, 235);
    const QColor to = QColor::fromHsv(static_cast<int>((seed / 360 + 140) % 360), 190, 150);
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 96, 96);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 215));
    p.drawEllipse(QPointF(48, 38), 17, 17);
    p.drawEllipse(QRectF(18, 62, 60, 56));
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

QString XLanguage::count(qint64 n, bool exact) const
{
    if (n == 0)
        return {}; // X shows no number for none
    const QChar group = german() ? u'.' : u',';
    const QChar decimal = german() ? u',' : u'.';
    if (exact || n < 1000) {
        QString digits = QString::number(n);
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, group);
        return digits;
    }
    // One decimal, cut (not rounded) as X does; none when it is 0.
    const bool millions = n >= 1000000;
    const qint64 tenths = n / (millions ? 100000 : 100);
    QString number = QString::number(tenths / 10);
    if (tenths % 10)
        number += decimal + QString::number(tenths % 10);
    if (german())
        return number + QChar(0x00a0) + (millions ? QStringLiteral("Mio.") : QStringLiteral("Tsd."));
    return number + (millions ? QStringLiteral("M") : QStringLiteral("K"));
}

bool XPages::handle(const QHttpServerRequest& request, Reply& reply, XSessions& sessions) const
{
    const QString path = request.url().path();
    const QUrlQuery query(request.url());
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts[0] == QLatin1String("images") && path.endsWith(QLatin1String(".png"))) {
        reply = {200, "image/png", profilePicture(parts.last()), {}};
        return true;
    }
    if (path == QLatin1String("/plain")) {
        // "bytes=N": the page padded with paragraphs to about N bytes (at most 64 MiB), a big page.
        const qint64 bytes = std::clamp<qint64>(query.queryItemValue(QStringLiteral("bytes")).toLongLong(), 0, 64LL << 20);
        QByteArray page(kPlainPage);
        if (bytes > page.size()) {
            const QByteArray paragraph = "    <p>A paragraph of a big page, one of many, with words enough to fill a line of text.</p>\n";
            QByteArray padding;
            padding.reserve(bytes);
            while (page.size() + padding.size() < bytes)
                padding += paragraph;
            page.insert(page.indexOf("  </body>"), padding);
        }
        reply = {200, "text/html; charset=utf-8", page, {}};
        return true;
    }
    if (sessions.handleLoginFlow(request, reply))
        return true;
    const bool profile = parts.size() == 1 && parts[0] != QLatin1String("images") && parts[0] != QLatin1String("media");
    const bool post = parts.size() == 3 && parts[1] == QLatin1String("status");
    const bool follow = parts.size() == 2 && parts[1] == QLatin1String("following");
    if (!profile && !post && !follow)
        return false;
    const std::optional<QString> viewer = sessions.accountOf(request);
    sessions.recordVisit(path, viewer);
    if (!viewer) {
        const QString target = request.url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded);
        // The look of the account whose session the browser had, or the one the address asks for.
        Look look = lookFor(query, sessions.lookOf(sessions.formerAccountOf(request).value_or(QString())));
        if (look.markup == XMarkup::web && (post || profile) && path != QLatin1String("/home")) {
            // x-web shows a visitor who is not signed in the page itself, with ways to sign in
            // where a signed-in account's navigation would be.
            look.top = web::navigation(std::nullopt, look.language);
            look.bottom = web::signInPrompt(target, look.language);
            const QString html = post ? postPage(parts[0], parts[2], query, look) : profilePage(parts[0], query, look);
            reply = {200, "text/html; charset=utf-8", html.toUtf8(), {}};
        } else if (post) {
            // X's wall over a post for a visitor who is not signed in: no post cells, a way to log in.
            reply = {200, "text/html; charset=utf-8", loginWallPage(target).toUtf8(), {}};
        } else {
            reply = {302, "text/html", "<!doctype html><title>Log in</title>",
                     ("/i/flow/login?redirect_after_login=" + QUrl::toPercentEncoding(target))};
        }
        return true;
    }
    Look look = lookFor(query, sessions.lookOf(*viewer));
    if (look.markup == XMarkup::web)
        look.top = web::navigation(viewer, look.language);
    QString html;
    if (path == QLatin1String("/home"))
        html = QStringLiteral("<!doctype html><html><head><title>Home / X</title></head><body><h1>Home</h1></body></html>");
    else if (query.hasQueryItem(QStringLiteral("error")))
        html = errorPage(look);
    else if (post && query.hasQueryItem(QStringLiteral("gone")))
        html = gonePage(look);
    else if (profile)
        html = profilePage(parts[0], query, look);
    else if (post)
        html = postPage(parts[0], parts[2], query, look);
    else
        html = followPage(query, look);
    reply = {200, "text/html; charset=utf-8", XSessions::forViewer(html, *viewer).toUtf8(), {}};
    return true;
}

} // namespace localnet
