#pragma once

#include "integration/principal.h"

#include <QByteArray>
#include <QUrl>

namespace qn {

// Where the Internet Computer is reached and what it is trusted by: the API gateway, the root key
// certificates chain up to, and the backend canister. Fixed per build; tests point them elsewhere.
struct IcSettings {
    QUrl gateway;
    QByteArray rootKey; // DER
    Principal canister;

    // From the build's settings.
    [[nodiscard]] static IcSettings fromEnv();
};

} // namespace qn
