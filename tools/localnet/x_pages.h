#pragma once

#include "reply.h"

class QHttpServerRequest;

namespace localnet {

// X-like web pages with the element structure and attributes the scraping script reads. Query
// parameters shape each page, so a test can ask for exactly the case it checks:
//   /<user>                     profile: posts=30 shown=<posts> more=6 nolink=i,j reposts=i defaultpic=i video=i
//   /<user>/status/<id>         post page: replies=5 hidden=2 spam=1 count=<all replies> (reply count shown on the post)
//   /<user>/following           follow list: cells=150 shown=60 more=50 (cell 10 repeats cell 5; cell 11 has 5's link, another name)
//   /plain                      a plain page with indented markup
// Cells beyond `shown` arrive `more` at a time as the page is scrolled near its end.
class XPages {
public:
    bool handle(const QHttpServerRequest& request, Reply& reply) const;
};

} // namespace localnet
