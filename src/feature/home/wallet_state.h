/*
 * Holds one request status that starts as initial and compares by value.
 */
#pragma once

#include "app/core/base_state.h"
#include "app/core/request_status.h"

namespace qn {

struct WalletState : BaseState {
    RequestStatus status = RequestStatus::initial;

    bool operator==(const WalletState&) const = default;
};

} // namespace qn
