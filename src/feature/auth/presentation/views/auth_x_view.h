#pragma once

#include "feature/auth/presentation/views/auth_layout.h"

#include <functional>

namespace qn {

// The X linking screen: "Connect with X", the two logos, and the connect button.
class AuthXView final : public AuthLayout {
    Q_OBJECT
public:
    explicit AuthXView(std::function<void()> onConnect, QWidget* parent = nullptr);
};

} // namespace qn
