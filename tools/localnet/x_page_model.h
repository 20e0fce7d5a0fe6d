#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace localnet {

// The words and numbers of X's pages in the X language of the account that reads them: English,
// or German for an account set so.
struct XLanguage {
    QString code = QStringLiteral("en");

    [[nodiscard]] bool german() const { return code == QLatin1String("de"); }
    // A count as X writes it: `exact` with the language's thousands separator ("1,234", "1.234"),
    // else from a thousand on in its short form ("5.1K", "5,1 Tsd.", "1.2M", "1,2 Mio.").
    [[nodiscard]] QString count(qint64 n, bool exact = false) const;
    [[nodiscard]] QString reposted(const QString& who) const { return german() ? who + QStringLiteral(" hat repostet") : who + QStringLiteral(" reposted"); }
    [[nodiscard]] QString pinned() const { return german() ? QStringLiteral("Angeheftet") : QStringLiteral("Pinned"); }
    [[nodiscard]] QString views() const { return german() ? QStringLiteral("Aufrufe") : QStringLiteral("Views"); }
    [[nodiscard]] QString analyticsLabel(qint64 views) const
    {
        return german() ? count(views, true) + QStringLiteral(" Aufrufe. Beitragsanalysen ansehen") : QString::number(views) + QStringLiteral(" views. View post analytics");
    }
    // One of the page's other words, in English or German.
    [[nodiscard]] QString in(const char* english, const char* germanWords) const { return QString::fromUtf8(german() ? germanWords : english); }
    [[nodiscard]] QString article() const { return german() ? QStringLiteral("Artikel") : QStringLiteral("Article"); }
    [[nodiscard]] QString quote() const { return german() ? QStringLiteral("Zitat") : QStringLiteral("Quote"); }
};

// A post as localnet's pages show it, whatever their markup.
struct XQuote {
    QString user;
    QString id;
    QString text;
};

struct XPost {
    QString user;
    QString id;
    QString text;  // the post's own words (none for an Article)
    QString more;  // a second block of words (the classic markup shows it apart)
    QString time;  // ISO 8601, as the <time> element carries it
    bool statusLink = true; // false: a promoted post, with no link to itself
    bool noTime = false;    // the time shown as "10h" only, no <time> element
    QString repostedBy;     // the account whose repost put it in the timeline
    bool pinned = false;
    bool defaultPicture = false;
    bool video = false;
    bool article = false; // an X Article: a card with its title and the start of its text
    std::optional<XQuote> quote;
    bool likedByViewer = false;
    bool repostedByViewer = false;
    std::optional<qint64> likesBefore; // the like count just changed: the one shown before
    qint64 replies = 3;
    qint64 reposts = 1200;
    qint64 likes = 0;
    qint64 views = 5100;

    [[nodiscard]] QString articleTitle() const { return QStringLiteral("Article title %1").arg(id); }
    [[nodiscard]] QString articlePreview() const { return QStringLiteral("What the article %1 says").arg(id); }
};

struct XAccount {
    QString user;
    QString name;
};

} // namespace localnet
