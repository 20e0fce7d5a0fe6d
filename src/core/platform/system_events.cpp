#include "core/platform/system_events.h"

namespace qn {

ClockJumpWatcher::ClockJumpWatcher(QObject* parent)
    : QObject(parent)
    , m_wallMs(Clock::current().now().toMSecsSinceEpoch())
    , m_steadyMs(Clock::current().steadyMs())
{
    m_timer = Clock::current().periodic(kCheckEvery, [this] { check(); });
}

void ClockJumpWatcher::check()
{
    const qint64 wall = Clock::current().now().toMSecsSinceEpoch();
    const qint64 steady = Clock::current().steadyMs();
    // Both move alike while the machine runs; during sleep only the wall clock does.
    const qint64 gap = (wall - m_wallMs) - (steady - m_steadyMs);
    m_wallMs = wall;
    m_steadyMs = steady;
    if (gap > qint64{std::chrono::milliseconds(kThreshold).count()})
        emit jumped();
}

} // namespace qn
