#pragma once

#include "core/network/network.h"
#include "core/overlay/loading_overlay.h"

namespace qn {

// The HTTP client's calls as the screens see them: a call that ends the session takes the loading
// overlay away (the sign-in screen follows).
class OverlayHttpObserver final : public HttpObserver {
public:
    void sessionEnded() override { LoadingOverlay::dismiss(); }
};

} // namespace qn
