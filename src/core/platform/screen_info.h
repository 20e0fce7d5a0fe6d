#pragma once

#include <QSize>

namespace qn {

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    // Full size of the primary display in logical pixels (not the area left by panels and docks).
    [[nodiscard]] virtual QSize primaryDisplaySize() const = 0;
};

} // namespace qn
