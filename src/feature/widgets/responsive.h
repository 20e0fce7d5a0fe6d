#pragma once

#include <QWidget>

namespace qn {

// Logical width of the window `widget` is shown in: the measure the layouts switch on.
[[nodiscard]] inline int windowWidth(const QWidget* widget)
{
    const QWidget* window = widget->window();
    return window ? window->width() : widget->width();
}

} // namespace qn
