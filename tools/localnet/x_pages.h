#pragma once

#include "reply.h"
#include "x_sessions.h"

class QHttpServerRequest;

namespace localnet {

// X-like web pages with the element structure and attributes X's web client renders, in either of
// its markups (x_markup.h) and in the X language of the account that reads them (XSessions::Look;
// markup=classic|x-web and lang=en|de in the address win). Query parameters shape each page, so a
// test can ask for exactly the case it checks (i, j: indexes of posts):
//   /<user>                     profile: posts=30 shown=<posts> more=6 nolink=i,j reposts=i (reposted by someone)
//                               pinned=i defaultpic=i video=i quote=i article=i liked=i myreposts=i (by the
//                               viewer) changed=i (its like count has just gone up) notime=i (no <time>)
//                               big=i (counts in thousands and millions)
//   /<user>/status/<id>         post page: replies=5 hidden=2 spam=1 count=<all replies> (reply count shown on the
//                               post) notime big gone (the post no longer exists); reply 0 quotes a post, the
//                               viewer liked reply 1 and reposted reply 2, reply 3 is an Article
//   /<user>/following           follow list: cells=150 shown=60 more=50 (cell 10 repeats cell 5; cell 11 has 5's link, another name)
//   any of the three with error=1: X's error page instead (neither markup)
//   /plain                      a plain page with indented markup
//   /i/flow/login, /home        the login flow and the signed-in home
// Rows beyond `shown` arrive `more` at a time as the page is scrolled near its end.
// As on X, profiles, posts and follow lists are shown only to a signed-in browser (the page names
// its viewer in the body's data-viewer): a browser without the session is sent to the login flow
// (profiles, follow lists) or gets the login wall (posts). Pictures and /plain are public.
class XPages {
public:
    bool handle(const QHttpServerRequest& request, Reply& reply, XSessions& sessions) const;
};

} // namespace localnet
