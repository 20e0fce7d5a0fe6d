#pragma once

#include "reply.h"

class QHttpServerRequest;

namespace localnet {

// Pages that play the hostile party, served on the X web host (the one private address job pages
// may reach in the local profile), for the tests of the job sandbox:
//   /hostile/redirect?to=URL     answers 302 to URL
//   /hostile/frame?target=URL    frames URL and fetches it (and an image from a file, a WebSocket to
//                                target's host), writing what it read into #fetched
//   /hostile/navigate?to=URL     sends the window to URL from a script
//   /hostile/permissions         asks for location, notifications, camera, the clipboard and a sign-in,
//                                opens a window, starts a download and shows dialogs, and writes each
//                                outcome into the page
//   /hostile/download.bin        an attachment
//   /hostile/auth                answers 401 with a Basic challenge
// Private content to look for lives on the REST port: /secret (see RestServer).
class HostilePages {
public:
    static constexpr const char* kSecret = "LOCALNET-PRIVATE-SECRET-7f3a";
    bool handle(const QHttpServerRequest& request, Reply& reply) const;
};

} // namespace localnet
