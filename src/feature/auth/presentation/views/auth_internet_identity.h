#pragma once

#include "feature/auth/presentation/views/auth_layout.h"

#include <functional>

namespace qn {

// The first screen: "Welcome To", the logo, the globe, and "Start".
class AuthInternetIdentityView final : public AuthLayout {
    Q_OBJECT
public:
    explicit AuthInternetIdentityView(std::function<void()> onStart, QWidget* parent = nullptr);
};

} // namespace qn
