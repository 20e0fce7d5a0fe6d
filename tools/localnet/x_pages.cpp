#include "x_pages.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <QHttpServerRequest>
#include <QSet>
#include <QStringList>
#include <QUrlQuery>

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

// Counts sit five levels down the button: child 0, 1, 0, 0, 0.
QString countButton(const char* testId, const QString& count)
{
    return QStringLiteral("<button data-testid=\"%1\" role=\"button\"><div><div class=\"icon\"></div><div><span><span><span>%2</span></span></span></div></div></button>")
        .arg(QLatin1String(testId), count);
}

struct Post {
    QString user;
    QString id;
    QString text;
    bool statusLink = true;
    bool repost = false;
    bool defaultPicture = false;
    bool video = false;
    QString replies = QStringLiteral("3");
    QString reposts = QStringLiteral("1.2K");
    QString likes = QStringLiteral("2M");
    QString views = QStringLiteral("5.1K");
};

QString article(const Post& p)
{
    QString html = QStringLiteral("<article data-testid=\"tweet\" style=\"min-height:380px;border-bottom:1px solid #ccc\">");
    if (p.repost)
        html += QStringLiteral("<div data-testid=\"socialContext\"><span>Grace reposted</span></div>");
    html += QStringLiteral("<img src=\"/images/%1_normal.png\" alt=\"\">").arg(p.user);
    if (p.statusLink)
        html += QStringLiteral("<div><a href=\"/%1/status/%2\"><time datetime=\"2025-03-0%3T10:00:00.000Z\">Mar %3</time></a></div>")
                    .arg(p.user, p.id)
                    .arg(1 + p.id.right(1).toInt() % 9);
    else
        html += QStringLiteral("<div><span>Promoted</span></div>");
    html += QStringLiteral("<div data-testid=\"tweetText\"><span>  %1  </span></div>").arg(p.text.toHtmlEscaped());
    html += QStringLiteral("<div data-testid=\"tweetText\"><span>more of %1</span></div>").arg(p.id);
    if (p.video)
        html += QStringLiteral("<video preload=\"none\"><source src=\"/video/%1.mp4\" type=\"video/mp4\"><source src=\"/video/%1.webm\" type=\"video/webm\"></video>").arg(p.id);
    html += p.defaultPicture ? QStringLiteral("<img src=\"/images/default_profile_images/default_profile_normal.png\" alt=\"\">")
                             : QStringLiteral("<img src=\"/media/%1.jpg\" alt=\"\">").arg(p.id);
    html += QStringLiteral("<div role=\"group\">") + countButton("reply", p.replies) + countButton("retweet", p.reposts) + countButton("like", p.likes)
        + QStringLiteral("<a aria-label=\"%1 views. View post analytics\" href=\"/analytics/%2\"><span>%1</span></a></div>").arg(p.views, p.id);
    return html + QStringLiteral("</article>");
}

QString cell(const QString& inner) { return QStringLiteral("<div data-testid=\"cellInnerDiv\">") + inner + QStringLiteral("</div>"); }

// A page whose cells beyond the first `shown` wait in a template and come `more` at a time when
// the page is scrolled near its end.
QString page(const QString& title, const QStringList& cells, int shown, int more, const QString& containerTag = QStringLiteral("div"))
{
    QString visible;
    QString pending;
    for (qsizetype i = 0; i < cells.size(); ++i)
        (i < shown ? visible : pending) += cells[i];
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head><body style=\"margin:0\">"
                          "<%4 id=\"timeline\">%2</%4><template id=\"pending\">%3</template>"
                          "<div style=\"height:200px\"></div>"
                          "<script>"
                          "(function(){var more=%5;function load(){var t=document.getElementById('pending').content;"
                          "var tl=document.getElementById('timeline');for(var i=0;i<more&&t.firstElementChild;i++)tl.appendChild(t.firstElementChild);}"
                          "window.addEventListener('scroll',function(){if(window.innerHeight+window.scrollY>=document.body.scrollHeight-1500)load();});})();"
                          "</script></body></html>")
        .arg(title.toHtmlEscaped(), visible, pending, containerTag)
        .arg(more);
}

QString profilePage(const QString& user, const QUrlQuery& q)
{
    const int posts = intParam(q, "posts", 30);
    const QSet<int> noLink = indexes(q, "nolink");
    const QSet<int> reposts = indexes(q, "reposts");
    const QSet<int> defaultPictures = indexes(q, "defaultpic");
    const QSet<int> videos = indexes(q, "video");
    QStringList cells;
    for (int i = 0; i < posts; ++i) {
        Post p;
        p.user = user;
        p.id = QString::number(1000 + i);
        p.text = QStringLiteral("Post %1 from @%2 & friends").arg(i).arg(user);
        p.statusLink = !noLink.contains(i);
        p.repost = reposts.contains(i);
        p.defaultPicture = defaultPictures.contains(i);
        p.video = videos.contains(i);
        p.likes = QString::number(i);
        cells << cell(article(p));
    }
    return page(QStringLiteral("@%1 / X").arg(user), cells, intParam(q, "shown", posts), intParam(q, "more", 6));
}

QString postPage(const QString& user, const QString& id, const QUrlQuery& q)
{
    const int replies = intParam(q, "replies", 5);
    const int hidden = intParam(q, "hidden", 2);
    const int spam = intParam(q, "spam", 1);
    const auto reply = [&](const QString& rid, const QString& text) {
        Post p;
        p.user = QStringLiteral("replier") + rid;
        p.id = rid;
        p.text = text;
        p.replies = QStringLiteral("0");
        return cell(article(p));
    };
    Post post;
    post.user = user;
    post.id = id;
    post.text = QStringLiteral("The post %1").arg(id);
    post.replies = QString::number(intParam(q, "count", replies + hidden + spam));
    QString html = cell(article(post));
    for (int i = 0; i < replies; ++i)
        html += reply(QStringLiteral("%1%2").arg(id).arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Reply %1").arg(i));
    QString hiddenHtml;
    for (int i = 0; i < hidden; ++i)
        hiddenHtml += reply(QStringLiteral("%1h%2").arg(id).arg(i), QStringLiteral("Hidden reply %1").arg(i));
    QString spamHtml;
    for (int i = 0; i < spam; ++i)
        spamHtml += reply(QStringLiteral("%1s%2").arg(id).arg(i), QStringLiteral("Probable spam %1").arg(i));
    // Buttons that reveal more replies, and two the script must leave alone.
    html += cell(QStringLiteral("<article><button role=\"button\" data-reveal=\"hidden\"><span>Show replies</span></button></article>"));
    html += cell(QStringLiteral("<article><button role=\"button\" data-reveal=\"grok1\"><span>Show Grok analysis</span></button></article>"));
    html += cell(QStringLiteral("<article><a href=\"/i/grok/share/1\">Grok</a><button role=\"button\" data-reveal=\"grok2\"><span>Show</span></button></article>"));
    html += cell(QStringLiteral("<button role=\"button\" data-reveal=\"spam\"><span>Show probable spam</span></button>"));
    const QString grokReply = reply(QStringLiteral("grok"), QStringLiteral("must stay hidden"));
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Post / X</title></head><body>"
                          "<div id=\"timeline\">%1</div>"
                          "<template id=\"hidden\">%2</template><template id=\"spam\">%3</template>"
                          "<template id=\"grok1\">%4</template><template id=\"grok2\">%4</template>"
                          "<script>document.addEventListener('click',function(e){var b=e.target.closest('button[data-reveal]');if(!b)return;"
                          "var t=document.getElementById(b.getAttribute('data-reveal'));var c=b.closest('[data-testid=\"cellInnerDiv\"]');"
                          "c.replaceWith(t.content.cloneNode(true));});</script></body></html>")
        .arg(html, hiddenHtml, spamHtml, grokReply);
}

QString followPage(const QUrlQuery& q)
{
    const int count = intParam(q, "cells", 150);
    QStringList cells;
    for (int i = 0; i < count; ++i) {
        int who = i;
        QString name = QStringLiteral("Follower %1").arg(i);
        if (i == 10) { // the same account twice
            who = 5;
            name = QStringLiteral("Follower 5");
        } else if (i == 11) { // the same link under another name
            who = 5;
            name = QStringLiteral("Follower Five");
        }
        cells << QStringLiteral("<button data-testid=\"UserCell\" role=\"button\" style=\"display:block;height:90px;width:600px\">"
                                "<div><img src=\"/images/follower%1_normal.png\" alt=\"\"></div>"
                                "<a href=\"/follower%1\">@follower%1</a>"
                                "<div dir=\"ltr\"><span><span>%2</span></span></div></button>")
                     .arg(who)
                     .arg(name.toHtmlEscaped());
    }
    return page(QStringLiteral("Following / X"), cells, intParam(q, "shown", 60), intParam(q, "more", 50));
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
        reply = {200, "text/html; charset=utf-8", QByteArray(kPlainPage), {}};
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
        if (post) {
            // X's wall over a post for a visitor who is not signed in: no post cells, a way to log in.
            reply = {200, "text/html; charset=utf-8", loginWallPage(target).toUtf8(), {}};
        } else {
            reply = {302, "text/html", "<!doctype html><title>Log in</title>",
                     ("/i/flow/login?redirect_after_login=" + QUrl::toPercentEncoding(target))};
        }
        return true;
    }
    QString html;
    if (path == QLatin1String("/home"))
        html = QStringLiteral("<!doctype html><html><head><title>Home / X</title></head><body><h1>Home</h1></body></html>");
    else if (profile)
        html = profilePage(parts[0], query);
    else if (post)
        html = postPage(parts[0], parts[2], query);
    else
        html = followPage(query);
    reply = {200, "text/html; charset=utf-8", XSessions::forViewer(html, *viewer).toUtf8(), {}};
    return true;
}

} // namespace localnet
