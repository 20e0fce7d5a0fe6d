#pragma once

#include "x_page_model.h"

#include <QString>

namespace localnet {

// The two markups X's web client renders in, and localnet's pages in each, written after the
// structure of pages saved from X: classic, whose elements carry data-testid names (rows are
// cellInnerDiv cells), and x-web, with Tailwind classes and no data-testid at all (a post is a link
// with data-href around an <article>, its action bar names its buttons data-engagement-action,
// list rows are [data-timeline-entry][data-href] in <main>).
enum class XMarkup { classic, web };

namespace classic {
// A post as a row of a timeline (profile or replies).
[[nodiscard]] QString timelineRow(const XPost& post, const XLanguage& language);
// The post a status page is about: not focusable from a timeline, its time and views in a row
// of their own.
[[nodiscard]] QString focalPost(const XPost& post, const XLanguage& language);
[[nodiscard]] QString accountRow(const XAccount& account);
// A row with a button that reveals the rows of the template `target` (see the page's script).
[[nodiscard]] QString revealRow(const QString& target, const QString& label, bool besideGrokShare);
// What the rows of a timeline sit in.
inline constexpr const char* kTimelineOpen = "<div id=\"timeline\">";
inline constexpr const char* kTimelineClose = "</div>";
} // namespace classic

namespace web {
[[nodiscard]] QString timelineRow(const XPost& post, const XLanguage& language);
// A status page's post is its root <article>, no link.
[[nodiscard]] QString focalPost(const XPost& post, const XLanguage& language);
[[nodiscard]] QString accountRow(const XAccount& account);
[[nodiscard]] QString revealRow(const QString& target, const QString& label, bool besideGrokShare);
// The side bar beside <main>: a signed-in account's navigation (`viewer`), or without one what
// x-web shows a visitor who is not signed in.
[[nodiscard]] QString navigation(const std::optional<QString>& viewer, const XLanguage& language);
// What x-web adds below its pages for a visitor who is not signed in: ways into the login and
// sign-up flows, the login coming back to `target`.
[[nodiscard]] QString signInPrompt(const QString& target, const XLanguage& language);
inline constexpr const char* kTimelineOpen = "<main role=\"main\" class=\"flex min-h-screen flex-col\"><div id=\"timeline\" class=\"flex flex-col\">";
inline constexpr const char* kTimelineClose = "</div></main>";
} // namespace web

} // namespace localnet
