#pragma once

#include "feature/app/data/internet_identity_entity.h"
#include "feature/app/data/twitter_entity.h"

namespace qn {

// A complete session: the X account and the Internet Computer identity. Only `twitter` is stored.
struct AuthSessionDto {
    TwitterEntity twitter;
    InternetIdentityEntity iid;

    bool operator==(const AuthSessionDto&) const = default;
};

} // namespace qn
