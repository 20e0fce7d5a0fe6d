#pragma once

#include "theme/metrics.h"

#include <QWidget>

namespace qn {

// Logical width of the window `widget` is shown in: the measure the layouts switch on.
[[nodiscard]] inline int windowWidth(const QWidget* widget)
{
    const QWidget* window = widget->window();
    return window ? window->width() : widget->width();
}

// Whether the window `widget` is shown in takes the wide layout (from Metrics::wideFrom).
[[nodiscard]] inline bool isWideWindow(const QWidget* widget) { return windowWidth(widget) >= Metrics::wideFrom; }

} // namespace qn
