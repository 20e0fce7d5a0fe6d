#pragma once

#include "core/base_state.h"
#include "core/request_status.h"

namespace qn {

struct WalletState : BaseState {
    RequestStatus status = RequestStatus::initial;

    bool operator==(const WalletState&) const = default;
};

} // namespace qn
