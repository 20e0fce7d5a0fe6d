/*
 * Builds the classic markup as plain HTML strings, sharing nothing but one icon between calls.
 * timelineRow and focalPost join the same parts in the same order, picture, name, body and action
 * bar, and differ in where the time and the view count go. Words of posts and names of accounts
 * are escaped where they are put in, while the helpers return finished markup that must not be
 * escaped again. status gives an empty string for a promoted post, and userName reads that
 * emptiness as the sign to write "Promoted" in place of a time.
 */
#include "x_markup.h"

namespace localnet::classic {

namespace {

const QString kIcon = QStringLiteral("<svg viewBox=\"0 0 24 24\" width=\"18\" height=\"18\" aria-hidden=\"true\"><g><path d=\"M0 0h24v24H0z\"></path></g></svg>");

QString cell(const QString& inner) { return QStringLiteral("<div data-testid=\"cellInnerDiv\">") + inner + QStringLiteral("</div>"); }

// The number an action shows: five levels down the button (child 0, 1, 0, 0, 0), in the container
// that animates it; a count that has just changed still shows the one before beside it.
QString countOf(const QString& shown, const std::optional<QString>& before = std::nullopt)
{
    QString html = QStringLiteral("<div dir=\"ltr\"><div class=\"icon\">%1</div><div>").arg(kIcon);
    // The old count goes in first, so the path 0, 1, 0, 0, 0 now ends at it and the new count is
    // found by its data-testid. With likesBefore 4 and likes 5, the position gives 4 and the test
    // id gives 5.
    if (before)
        html += QStringLiteral("<span><span><span>%1</span></span></span>").arg(*before);
    return html + QStringLiteral("<span data-testid=\"app-text-transition-container\"><span><span>%1</span></span></span></div></div>").arg(shown);
}

// The label is plain text and is escaped here; the count is wrapped by countOf and goes in as
// markup.
QString button(const char* testId, const QString& label, const QString& shown, const std::optional<QString>& before = std::nullopt)
{
    return QStringLiteral("<button data-testid=\"%1\" aria-label=\"%2\" role=\"button\" type=\"button\">%3</button>")
        .arg(QLatin1String(testId), label.toHtmlEscaped(), countOf(shown, before));
}

// Takes the two day digits at index 8 and drops a leading zero through toInt:
// "2025-03-05T10:00:00.000Z" gives "Mar 5". The month is a fixed word, so times in the model
// should lie in March for the text to agree with the datetime attribute.
QString shortDate(const QString& iso) { return QStringLiteral("Mar %1").arg(iso.mid(8, 2).toInt()); }

QString userName(const QString& user, bool withTime, const QString& status, const QString& time)
{
    QString html = QStringLiteral("<div data-testid=\"User-Name\"><a href=\"/%1\" role=\"link\"><div dir=\"ltr\"><span><span>%1</span></span></div></a>"
                                  "<a href=\"/%1\" role=\"link\" tabindex=\"-1\"><div dir=\"ltr\"><span>@%1</span></div></a>")
                       .arg(user);
    // Three outcomes: no time block at all (focal and quoted posts), "Promoted" when status is
    // empty, or the time inside a link to the status.
    if (withTime)
        html += status.isEmpty() ? QStringLiteral("<div><span>Promoted</span></div>")
                                 : QStringLiteral("<div><a href=\"%1\" role=\"link\"><time datetime=\"%2\">%3</time></a></div>").arg(status, time, shortDate(time));
    return html + QStringLiteral("</div>");
}

QString body(const XPost& p, const XLanguage& language)
{
    QString html;
    if (p.article) {
        // No words of the post's own: the card of the Article, with its title and its start.
        html += QStringLiteral("<div><div dir=\"ltr\"><div aria-label=\"%1\" role=\"img\"><span dir=\"ltr\" aria-hidden=\"true\">%2%1</span></div></div>"
                               "<div dir=\"auto\"><span>%3</span></div><div dir=\"auto\"><span>%4</span></div></div>")
                    .arg(language.article(), kIcon, p.articleTitle().toHtmlEscaped(), p.articlePreview().toHtmlEscaped());
    } else {
        // The words are padded with two spaces on both sides, so a reader has to trim them to get
        // the post's text back.
        html += QStringLiteral("<div data-testid=\"tweetText\" dir=\"auto\" lang=\"en\"><span>  %1  </span></div>").arg(p.text.toHtmlEscaped());
        if (!p.more.isEmpty())
            html += QStringLiteral("<div data-testid=\"tweetText\" dir=\"auto\" lang=\"en\"><span>%1</span></div>").arg(p.more.toHtmlEscaped());
    }
    // This adds a second User-Name and one more tweetText inside the same article, both after the
    // post's own. An Article that quotes a post has no tweetText of its own, so the first one
    // found there belongs to the quoted post.
    if (p.quote) {
        // A quoted post sits inside the post, with its own name and words; it links nowhere itself.
        html += QStringLiteral("<div><div dir=\"ltr\"><span>%1</span></div><div tabindex=\"0\" role=\"link\">%2"
                               "<div data-testid=\"tweetText\" dir=\"auto\" lang=\"en\"><span>%3</span></div></div></div>")
                    .arg(language.quote(), userName(p.quote->user, false, {}, {}), p.quote->text.toHtmlEscaped());
    }
    if (p.video)
        html += QStringLiteral("<video preload=\"none\"><source src=\"/video/%1.mp4\" type=\"video/mp4\"><source src=\"/video/%1.webm\" type=\"video/webm\"></video>").arg(p.id);
    // A picture is written for every post, the default one or one named after the post's id, also
    // beside a video or an Article card.
    html += p.defaultPicture ? QStringLiteral("<img src=\"/images/default_profile_images/default_profile_normal.png\" alt=\"\">")
                             : QStringLiteral("<img src=\"/media/%1.jpg\" alt=\"\">").arg(p.id);
    return html;
}

QString actions(const XPost& p, const XLanguage& language, bool withViews, const QString& status)
{
    const std::optional<QString> likesBefore = p.likesBefore ? std::optional<QString>(language.count(*p.likesBefore)) : std::nullopt;
    // The group's label holds the plain numbers, 1200 reposts as "1200", while the buttons show
    // them in the reader's language, 1200 as "1.2K" or "1,2 Tsd.".
    QString html = QStringLiteral("<div role=\"group\" aria-label=\"%1 replies, %2 reposts, %3 likes, %4 views\">").arg(p.replies).arg(p.reposts).arg(p.likes).arg(p.views);
    html += button("reply", QStringLiteral("%1 Replies. Reply").arg(p.replies), language.count(p.replies, true));
    // The viewer's own repost or like shows in the test id, which turns to unretweet or unlike;
    // the aria-label stays the same in both states.
    html += button(p.repostedByViewer ? "unretweet" : "retweet", QStringLiteral("%1 reposts. Repost").arg(p.reposts), language.count(p.reposts));
    html += button(p.likedByViewer ? "unlike" : "like", QStringLiteral("%1 Likes. Like").arg(p.likes), language.count(p.likes), likesBefore);
    // The link is built from status, so withViews needs a post that has one. timelineRow passes
    // statusLink for this reason, and focalPost passes false because its own row shows the views.
    if (withViews)
        html += QStringLiteral("<a href=\"%1/analytics\" aria-label=\"%2\" role=\"link\">%3</a>").arg(status, language.analyticsLabel(p.views).toHtmlEscaped(), countOf(language.count(p.views)));
    return html + QStringLiteral("<button data-testid=\"bookmark\" aria-label=\"Bookmark\" role=\"button\" type=\"button\">%1</button></div>").arg(countOf(QString()));
}

QString context(const XPost& p, const XLanguage& language)
{
    // A repost's line links to the account that reposted it; a pinned post's links nowhere.
    if (!p.repostedBy.isEmpty())
        return QStringLiteral("<div><a href=\"/%1\" dir=\"ltr\" role=\"link\"><span data-testid=\"socialContext\">%2</span></a></div>")
            .arg(p.repostedBy.toLower(), language.reposted(p.repostedBy).toHtmlEscaped());
    // Reached only without a repost, so a post that is both reposted and pinned shows the repost
    // line alone.
    if (p.pinned)
        return QStringLiteral("<div><div dir=\"ltr\" data-testid=\"socialContext\">%1</div></div>").arg(language.pinned());
    return {};
}

QString status(const XPost& p) { return p.statusLink ? QStringLiteral("/%1/status/%2").arg(p.user, p.id) : QString(); }

} // namespace

QString timelineRow(const XPost& p, const XLanguage& language)
{
    // The parts are joined with + and not put through another arg, so a "%1" in a post's words
    // stays text. The tabindex of 0 is what sets this article apart from the focal one, which has
    // -1.
    return cell(QStringLiteral("<article data-testid=\"tweet\" role=\"article\" tabindex=\"0\" style=\"min-height:380px;border-bottom:1px solid #ccc\">") + context(p, language)
                + QStringLiteral("<img src=\"/images/%1_normal.png\" alt=\"\">").arg(p.user) + userName(p.user, true, status(p), p.time) + body(p, language)
                + actions(p, language, p.statusLink, status(p)) + QStringLiteral("</article>"));
}

QString focalPost(const XPost& p, const XLanguage& language)
{
    const QString self = status(p);
    // Needs a post with statusLink set, since self goes into both links as it is. The hour and the
    // year are fixed text: a time on 5 March reads "10:00 AM · Mar 5, 2025", and the exact value
    // is in datetime alone. The views use the same app-text-transition-container as the buttons
    // and stand before them, so the first such container in the article is the view count, not the
    // replies.
    const QString when = QStringLiteral("<div><a href=\"%1\" role=\"link\"><time datetime=\"%2\">10:00 AM · %3, 2025</time></a><div dir=\"ltr\" aria-hidden=\"true\"><span>·</span></div>"
                                        "<a href=\"%1/analytics\" dir=\"ltr\" role=\"link\"><div><span data-testid=\"app-text-transition-container\"><span><span>%4</span></span></span></div> "
                                        "<span><span>%5</span></span></a></div>")
                             .arg(self, p.time, shortDate(p.time), language.count(p.views), language.views());
    return cell(QStringLiteral("<article data-testid=\"tweet\" role=\"article\" tabindex=\"-1\" style=\"min-height:380px\">")
                + QStringLiteral("<img src=\"/images/%1_normal.png\" alt=\"\">").arg(p.user) + userName(p.user, false, {}, {}) + body(p, language) + when
                + actions(p, language, false, self) + QStringLiteral("</article>"));
}

QString accountRow(const XAccount& a)
{
    // Unlike the post rows, this one is returned without a cell around it. The handle appears as
    // the link's text with its @, the display name in the block after it.
    return QStringLiteral("<button data-testid=\"UserCell\" role=\"button\" style=\"display:block;height:90px;width:600px\">"
                          "<div><img src=\"/images/%1_normal.png\" alt=\"\"></div>"
                          "<a href=\"/%1\">@%1</a>"
                          "<div dir=\"ltr\"><span><span>%2</span></span></div></button>")
        .arg(a.user, a.name.toHtmlEscaped());
}

QString revealRow(const QString& target, const QString& label, bool besideGrokShare)
{
    // For the target "spam" this link is dropped, even when besideGrokShare is true, because that
    // row returns the button alone.
    const QString grok = besideGrokShare ? QStringLiteral("<a href=\"/i/grok/share/1\">Grok</a>") : QString();
    const QString shown = QStringLiteral("<button role=\"button\" data-reveal=\"%1\"><span>%2</span></button>").arg(target, label.toHtmlEscaped());
    // The button of probable spam stands on its own; the others sit in an article of their own.
    if (target == QLatin1String("spam"))
        return cell(shown);
    // This article has no data-testid, so a search for tweet articles passes over it.
    return cell(QStringLiteral("<article>") + grok + shown + QStringLiteral("</article>"));
}

} // namespace localnet::classic
