#pragma once

#include <QString>

namespace qn {

class AppInfo {
public:
    virtual ~AppInfo() = default;
    [[nodiscard]] virtual QString version() const = 0;
};

} // namespace qn
