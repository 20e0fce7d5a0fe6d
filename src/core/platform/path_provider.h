#pragma once

#include <QString>

namespace qn {

// Well-known directories of the platform.
class PathProvider {
public:
    virtual ~PathProvider() = default;
    // The per-application support directory (it may not exist yet).
    [[nodiscard]] virtual QString applicationSupportDirectory() const = 0;
};

} // namespace qn
