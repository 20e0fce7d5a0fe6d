#pragma once

#include <QObject>

#include <coroutine>
#include <memory>

namespace qn {

// Lets a coroutine wait until something calls notify(). The waiter resumes on a later turn of the
// event loop, never inside notify() (which often runs inside a signal of an object the coroutine
// may then delete), and once however often notify() was called. A notify() with nobody waiting is
// kept for the next wait().
class Wakeup {
public:
    Wakeup()
        : m_context(std::make_unique<QObject>())
    {
    }

    void notify()
    {
        m_pending = true;
        if (m_waiter && !m_scheduled) {
            m_scheduled = true;
            QMetaObject::invokeMethod(
                m_context.get(),
                [this] {
                    m_scheduled = false;
                    m_pending = false;
                    if (auto h = std::exchange(m_waiter, {}))
                        h.resume();
                },
                Qt::QueuedConnection);
        }
    }

    [[nodiscard]] auto wait()
    {
        struct Awaiter {
            Wakeup* wakeup;
            bool await_ready() const noexcept
            {
                if (!wakeup->m_pending)
                    return false;
                wakeup->m_pending = false;
                return true;
            }
            void await_suspend(std::coroutine_handle<> h) noexcept { wakeup->m_waiter = h; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    std::unique_ptr<QObject> m_context; // queued resumptions die with it
    std::coroutine_handle<> m_waiter;
    bool m_pending = false;
    bool m_scheduled = false;
};

} // namespace qn
