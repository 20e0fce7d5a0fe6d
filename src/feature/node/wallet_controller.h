#pragma once

#include "core/base_controller.h"
#include "feature/node/wallet_state.h"

namespace qn {

// Holds the wallet's state; it offers no operations yet.
class WalletController final : public BaseController<WalletState> {
    Q_OBJECT
public:
    WalletController()
        : BaseController(WalletState{})
    {
    }
};

} // namespace qn
