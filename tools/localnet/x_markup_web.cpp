/*
 * Builds the x-web markup as HTML strings and keeps no state. Both kinds of post run through post,
 * which joins avatar, header, body and action bar; timelineRow and focalPost differ in the wrapper
 * they put around it and in where they hand over the time. navigation and signInPrompt make the
 * parts of a page outside its list, and depend on whether someone is signed in. Arguments such as
 * when, timeRow and count go in as they are, so they must already be markup or plain numbers,
 * while post words, names and labels are escaped on the way in.
 */
#include "x_markup.h"

#include <QUrl>

namespace localnet::web {

namespace {

// The drawing itself is not here: the use element refers to a symbol with the id icon-NAME, which
// has to exist in the same page for the icon to show.
QString icon(const char* name)
{
    return QStringLiteral("<svg fill=\"currentColor\" viewBox=\"0 0 24 24\" display=\"flex\" role=\"img\" width=\"1em\" height=\"1em\" aria-hidden=\"true\"><use href=\"#icon-%1\"></use></svg>")
        .arg(QLatin1String(name));
}

QString pill(const char* iconName, const QString& count)
{
    QString html = QStringLiteral("<span class=\"x-engagement-pill h-9 px-2.5\">") + icon(iconName);
    // An empty count leaves out the whole count element, as for bookmark and share, so a reader
    // finds no number there instead of an empty one.
    if (!count.isEmpty())
        html += QStringLiteral("<span class=\"inline-flex overflow-hidden\"><span class=\"inline-flex tabular-nums text-subtext2 ps-1\">"
                               "<span class=\"x-animated-count-visual\" dir=\"ltr\">%1</span></span></span>")
                    .arg(count);
    return html + QStringLiteral("</span>");
}

QString shortDate(const QString& iso) { return QStringLiteral("Mar %1").arg(iso.mid(8, 2).toInt()); }

// Unlike its namesake in the classic markup, this returns a path for a promoted post too. Callers
// have to test statusLink themselves before they write a link from it.
QString status(const XPost& p) { return QStringLiteral("/%1/status/%2").arg(p.user, p.id); }

// The user's name serves as both display name and handle: "demo" gives "demo" and "@demo", each
// linking to /demo. when is finished markup placed after them, or empty when the time is shown
// elsewhere.
QString header(const QString& user, const QString& when)
{
    return QStringLiteral("<div class=\"flex items-center gap-1 min-w-0\"><a class=\"x-link hover:underline\" href=\"/%1\"><div class=\"text-body font-bold text-primary truncate\" "
                          "dir=\"auto\">%1</div></a><a class=\"x-link\" href=\"/%1\"><span class=\"text-body text-secondary\">@%1</span></a>%2</div>")
        .arg(user, when);
}

// The picture's address comes from the user name alone; defaultPicture has no effect here, as it
// changes the picture in the body.
QString avatar(const QString& user)
{
    return QStringLiteral("<div data-post-avatar=\"true\" class=\"relative z-10\"><a class=\"x-link\" href=\"/%1\"><div class=\"x-avatar rounded-full size-10\">"
                          "<img draggable=\"false\" alt=\"@%1\" class=\"size-full object-cover\" src=\"/images/%1_normal.png\"></div></a></div>")
        .arg(user);
}

QString body(const XPost& p, const XLanguage& language)
{
    QString html;
    // An Article gets this card in place of the words, so text and more are not written at all.
    if (p.article) {
        html += QStringLiteral("<div class=\"rounded-2xl border border-divider\"><div role=\"img\" aria-label=\"%1\" class=\"flex items-center gap-1\">%2<span>%1</span></div>"
                               "<div dir=\"auto\" class=\"font-bold\">%3</div><div dir=\"auto\" class=\"text-secondary\">%4</div></div>")
                    .arg(language.article(), icon("article"), p.articleTitle().toHtmlEscaped(), p.articlePreview().toHtmlEscaped());
    } else {
        // Both blocks of words end up in one element, joined by one space: "One" and "Two" read
        // "One Two". The classic markup keeps them in two elements. Escaping comes after the
        // joining, so it covers both.
        const QString words = p.more.isEmpty() ? p.text : p.text + QLatin1Char(' ') + p.more;
        html += QStringLiteral("<div class=\"max-w-full text-body whitespace-pre-wrap wrap-anywhere\" dir=\"auto\" lang=\"en\"><span>%1</span></div>").arg(words.toHtmlEscaped());
    }
    if (p.quote) {
        // A quoted post is a link of its own around its <article>, inside the post.
        const QString when = QStringLiteral("<time datetime=\"2025-02-02T09:00:00.000Z\">Feb 2</time>");
        // The quoted post brings its own data-href, article and time into the outer post. A reader
        // has to keep to the outermost ones: a promoted post that quotes another has no data-href
        // itself, and in a post with noTime the single time element is the quoted one's.
        html += QStringLiteral("<div role=\"link\" tabindex=\"0\" data-href=\"/%1/status/%2\" class=\"rounded-2xl border border-divider cursor-pointer\">"
                               "<article class=\"flex flex-col gap-1 p-3\">%3<div dir=\"auto\" lang=\"en\"><span>%4</span></div></article></div>")
                    .arg(p.quote->user, p.quote->id, header(p.quote->user, when), p.quote->text.toHtmlEscaped());
    }
    if (p.video)
        html += QStringLiteral("<video preload=\"none\" class=\"size-full\"><source src=\"/video/%1.mp4\" type=\"video/mp4\"><source src=\"/video/%1.webm\" type=\"video/webm\"></video>")
                    .arg(p.id);
    // The two pictures differ in their alt text as well: empty for the default picture, "Image"
    // for the post's own.
    html += p.defaultPicture ? QStringLiteral("<img class=\"rounded-2xl\" alt=\"\" src=\"/images/default_profile_images/default_profile_normal.png\">")
                             : QStringLiteral("<img class=\"rounded-2xl\" alt=\"Image\" src=\"/media/%1.jpg\">").arg(p.id);
    return html;
}

QString actions(const XPost& p, const XLanguage& language, bool withViews)
{
    // Here the viewer's like or repost shows in aria-pressed, while data-engagement-action stays
    // "like" or "retweet"; the classic markup changes the name instead. likesBefore is not read in
    // this markup, so a changed count appears with its new value alone.
    const QString pressedLike = p.likedByViewer ? QStringLiteral("true") : QStringLiteral("false");
    const QString pressedRepost = p.repostedByViewer ? QStringLiteral("true") : QStringLiteral("false");
    // These are the plain numbers without separators. For the views it is the one place in the bar
    // that holds the exact figure, since the link further down shows the short form.
    QString html = QStringLiteral("<div class=\"@container\"><div aria-label=\"%1 replies, %2 reposts, %3 likes, %4 views\" class=\"-mx-2 flex h-5 items-center justify-between\" role=\"group\">")
                       .arg(p.replies)
                       .arg(p.reposts)
                       .arg(p.likes)
                       .arg(p.views);
    // The first arg fills %1 with the number. The second call, with two strings, then fills the
    // lowest markers left, %2 with the id and %3 with the pill, so the order of the two calls
    // matters. Reply is a link, where like and retweet are buttons.
    html += QStringLiteral("<div class=\"min-w-0 flex-1\" data-engagement-action=\"reply\"><a class=\"x-link x-engagement-button\" aria-label=\"%1 Replies. Reply\" "
                           "href=\"/compose/post?in_reply_to=%2\">%3</a></div>")
                .arg(p.replies)
                .arg(p.id, pill("reply", language.count(p.replies, true)));
    html += QStringLiteral("<div class=\"min-w-0 flex-1\" data-engagement-action=\"retweet\"><button type=\"button\" aria-haspopup=\"menu\" aria-label=\"%1 reposts. Repost\" "
                           "aria-pressed=\"%2\" class=\"x-engagement-button\">%3</button></div>")
                .arg(p.reposts)
                .arg(pressedRepost, pill("repost", language.count(p.reposts)));
    html += QStringLiteral("<div class=\"min-w-0 flex-1\" data-engagement-action=\"like\"><button type=\"button\" aria-label=\"%1 Likes. Like\" aria-pressed=\"%2\" "
                           "class=\"x-engagement-button\">%3</button></div>")
                .arg(p.likes)
                .arg(pressedLike, pill("heart", language.count(p.likes)));
    // The views carry no data-engagement-action and their label has no number, so they are
    // recognised by the /analytics link.
    if (withViews)
        html += QStringLiteral("<div class=\"min-w-0 flex-1\"><a class=\"x-link x-engagement-button\" aria-label=\"View count\" href=\"%1/analytics\">%2</a></div>")
                    .arg(status(p), pill("bar-chart", language.count(p.views)));
    // The action's name sits on a span around the bookmark button but on the share button itself,
    // so code that looks for a button inside the named element finds none for share. Both pills
    // get an empty count.
    return html + QStringLiteral("<div class=\"flex shrink-0 items-center\"><span class=\"contents\" data-engagement-action=\"bookmark\"><button type=\"button\" aria-label=\"Bookmark\" "
                                 "aria-pressed=\"false\" class=\"x-engagement-button\">%1</button></span><button data-engagement-action=\"share\" type=\"button\" aria-label=\"Share\" "
                                 "class=\"x-engagement-button\">%2</button></div></div></div>")
                      .arg(pill("bookmark", {}), pill("share-ios", {}));
}

// The time reaches the post by one of two ways, and each caller leaves the other empty: when goes
// into the header for a timeline row, timeRow goes between body and action bar for a focal post.
QString post(const XPost& p, const XLanguage& language, const QString& when, const QString& timeRow, bool withViews)
{
    return QStringLiteral("<div class=\"flex gap-2\">") + avatar(p.user) + QStringLiteral("<div class=\"flex min-w-0 flex-1 flex-col gap-3\">") + header(p.user, when) + body(p, language)
        + timeRow + actions(p, language, withViews) + QStringLiteral("</div></div>");
}

} // namespace

QString timelineRow(const XPost& p, const XLanguage& language)
{
    const QString self = status(p);
    // This text stays for a post without a status link, and noTime is then not looked at. With a
    // link, noTime gives "10h" as bare text inside it, otherwise a time element is placed there.
    QString when = QStringLiteral("<span class=\"text-secondary\">Ad</span>");
    if (p.statusLink)
        when = QStringLiteral("<a class=\"x-link hover:underline text-secondary\" href=\"%1\">%2</a>")
                   .arg(self, p.noTime ? QStringLiteral("10h") : QStringLiteral("<time datetime=\"%1\">%2</time>").arg(p.time, shortDate(p.time)));
    // A repost takes precedence over a pin. The link uses the account's name in lower case, while
    // the line's text keeps its spelling, so the two may differ in case.
    QString context;
    // A repost names the account that reposted it above the post; a pinned post says so.
    if (!p.repostedBy.isEmpty())
        context = QStringLiteral("<div class=\"text-secondary ps-12\"><a class=\"x-link\" href=\"/%1\">%2</a></div>").arg(p.repostedBy.toLower(), language.reposted(p.repostedBy).toHtmlEscaped());
    else if (p.pinned)
        context = QStringLiteral("<div class=\"text-secondary ps-12\"><span>%1</span></div>").arg(language.pinned());
    // A promoted post links to no status of its own.
    const QString link = p.statusLink ? QStringLiteral(" data-href=\"%1\"").arg(self) : QString();
    // An empty link to the status laid over the whole row; pointer-events-none lets clicks through
    // to what lies beneath. It stands before the article, so the first link to the status in a row
    // has no text, and the one with the time comes later.
    const QString cover = p.statusLink ? QStringLiteral("<a aria-hidden=\"true\" class=\"absolute inset-0 pointer-events-none\" href=\"%1\" tabindex=\"-1\"></a>").arg(self) : QString();
    // The attribute in link brings its own leading space and is empty for a promoted post. Such a
    // row still has role="link" and its article, so the missing data-href is what tells it apart.
    // Passing statusLink on as withViews drops its views link too.
    return QStringLiteral("<div role=\"link\" tabindex=\"0\"%1 class=\"px-horizontal py-vertical border-b border-divider cursor-pointer relative\" style=\"min-height:380px\">")
               .arg(link)
        + context + cover + QStringLiteral("<article class=\"flex flex-col gap-1\">") + post(p, language, when, {}, p.statusLink) + QStringLiteral("</article></div>");
}

QString focalPost(const XPost& p, const XLanguage& language)
{
    const QString self = status(p);
    // Both forms read the same on the page, as in "10:00 AM · Mar 7, 2025" for a time on 7 March;
    // noTime removes the machine-readable element and leaves the text.
    const QString time = p.noTime ? QStringLiteral("10:00 AM · %1, 2025").arg(shortDate(p.time))
                                  : QStringLiteral("<time datetime=\"%1\">10:00 AM · %2, 2025</time>").arg(p.time, shortDate(p.time));
    const QString timeRow = QStringLiteral("<div class=\"flex gap-1 text-secondary\"><a class=\"x-link hover:underline\" href=\"%1\">%2</a><span aria-hidden=\"true\">·</span>"
                                           "<a class=\"x-link\" href=\"%1/analytics\"><span class=\"font-bold text-primary\">%3</span> <span>%4</span></a></div>")
                                .arg(self, time, language.count(p.views), language.views());
    // No element with data-href goes around this article, so one found inside it belongs to a
    // quoted post. The views are already in timeRow, hence false for the action bar.
    return QStringLiteral("<article class=\"flex flex-col gap-3 px-horizontal py-vertical\" style=\"min-height:380px\">") + post(p, language, {}, timeRow, false)
        + QStringLiteral("</article>");
}

QString accountRow(const XAccount& a)
{
    // The inline display:block overrides the flex class, and the height is fixed at 90 pixels.
    // Three links lead to the same account, and data-href repeats their path, which makes the row
    // readable without looking into it. The button says "Following" for every account.
    return QStringLiteral("<div data-timeline-entry=\"true\" data-href=\"/%1\" class=\"flex gap-2 px-horizontal py-vertical\" style=\"display:block;height:90px;width:600px\">"
                          "<a class=\"x-link\" href=\"/%1\"><img alt=\"@%1\" class=\"size-10 rounded-full\" src=\"/images/%1_normal.png\"></a>"
                          "<a class=\"x-link hover:underline\" href=\"/%1\"><div dir=\"auto\" class=\"font-bold\">%2</div></a>"
                          "<a class=\"x-link\" href=\"/%1\"><span class=\"text-secondary\">@%1</span></a>"
                          "<button type=\"button\" class=\"x-button\">Following</button></div>")
        .arg(a.user, a.name.toHtmlEscaped());
}

QString revealRow(const QString& target, const QString& label, bool besideGrokShare)
{
    const QString grok = besideGrokShare ? QStringLiteral("<a href=\"/i/grok/share/1\">Grok</a>") : QString();
    // Marked as a timeline entry but without a data-href, so a search for rows that have both
    // attributes skips it. Every target gets the same row here, "spam" included, and the Grok link
    // stands before the button when asked for.
    return QStringLiteral("<div data-timeline-entry=\"true\" class=\"px-horizontal py-vertical\">%1<button type=\"button\" class=\"x-button\" data-reveal=\"%2\"><span>%3</span></button></div>")
        .arg(grok, target, label.toHtmlEscaped());
}

QString navigation(const std::optional<QString>& viewer, const XLanguage& language)
{
    // The label is used twice, as the link's aria-label and as its visible text, so one escaped
    // value serves both.
    const auto item = [](const QString& href, const char* iconName, const QString& label) {
        return QStringLiteral("<a class=\"x-link x-nav-item flex items-center gap-4 rounded-full p-3\" href=\"%1\" aria-label=\"%3\">%2<span class=\"text-xl\">%3</span></a>")
            .arg(href, icon(iconName), label.toHtmlEscaped());
    };
    // The logo leads to /home for an account and to / for a visitor. The test is whether viewer
    // holds a value, not whether that value is empty.
    QString items = QStringLiteral("<a class=\"x-link p-3\" href=\"%1\" aria-label=\"X\">%2</a>").arg(viewer ? QStringLiteral("/home") : QStringLiteral("/"), icon("logo-x"));
    if (viewer) {
        items += item(QStringLiteral("/home"), "home", language.in("Home", "Startseite"));
        items += item(QStringLiteral("/explore"), "search", language.in("Explore", "Entdecken"));
        items += item(QStringLiteral("/notifications"), "bell", language.in("Notifications", "Mitteilungen"));
        items += item(QStringLiteral("/i/chat"), "chat", language.in("Chat", "Chat"));
        items += item(QStringLiteral("/i/grok"), "logo-grok", QStringLiteral("Grok"));
        // The one entry that depends on who is signed in: for the viewer "demo" it links to /demo,
        // with the spelling kept as given.
        items += item(QLatin1Char('/') + *viewer, "user", language.in("Profile", "Profil"));
        // Written out instead of going through item, because it is styled as a button and has
        // neither icon nor aria-label.
        items += QStringLiteral("<a class=\"x-link x-button\" data-slot=\"xds-button\" href=\"/compose/post\">%1</a>").arg(language.in("Post", "Posten"));
    } else {
        // A visitor gets just these two entries. The absence of Home, Profile and the Post button
        // is what distinguishes this side bar from an account's.
        items += item(QStringLiteral("/explore"), "search", language.in("Explore", "Entdecken"));
        items += item(QStringLiteral("/settings"), "settings", language.in("Settings", "Einstellungen"));
    }
    return QStringLiteral("<header role=\"banner\" class=\"flex shrink-0 justify-end\"><nav aria-label=\"%1\" class=\"flex flex-col gap-1\">%2</nav></header>")
        .arg(language.in("Primary", "Primär"), items);
}

QString signInPrompt(const QString& target, const XLanguage& language)
{
    // The target is encoded whole, slashes included: /demo/status/77 becomes
    // %2Fdemo%2Fstatus%2F77, so a ? or & in it cannot end the parameter early. The result holds
    // sequences like %2F, which QString::arg would take for the marker %2 if the string were run
    // through it again. Each arg call here fills its markers in one pass and so leaves them alone;
    // code that uses the returned markup has to keep to that, or join it with +.
    const QString login = QStringLiteral("/i/flow/login?redirect_after_login=") + QString::fromLatin1(QUrl::toPercentEncoding(target));
    const auto button = [](const QString& href, const QString& label) {
        return QStringLiteral("<a class=\"x-link x-button rounded-full px-4\" data-slot=\"xds-button\" href=\"%1\"><span>%2</span></a>").arg(href.toHtmlEscaped(), label.toHtmlEscaped());
    };
    // The login and sign-up links appear twice each, in the box and in the bar at the bottom. In
    // English their texts differ, "Sign in" and "Log in", while in German both read "Anmelden", so
    // the address is the steadier thing to look for.
    return QStringLiteral("<aside class=\"rounded-2xl border border-divider p-4\"><h2 class=\"text-xl font-bold\">%1</h2>%2%3</aside>"
                          "<div class=\"fixed inset-x-0 bottom-0 flex items-center justify-between bg-primary px-8 py-3\"><div class=\"flex flex-col\">"
                          "<span class=\"text-2xl font-bold\">%4</span><span>%5</span></div><div class=\"flex gap-3\">%6%7</div></div>")
        .arg(language.in("New to X?", "Neu bei X?"), button(QStringLiteral("/i/flow/signup"), language.in("Create account", "Account erstellen")),
             button(login, language.in("Sign in", "Anmelden")), language.in("Don’t miss what’s happening", "Verpasse nicht, was los ist"),
             language.in("People on X are the first to know.", "Die Leute auf X wissen es zuerst."), button(login, language.in("Log in", "Anmelden")),
             button(QStringLiteral("/i/flow/signup"), language.in("Sign up", "Registrieren")));
}

} // namespace localnet::web
