#pragma once

#include <QObject>

#include <coroutine>
#include <memory>
#include <vector>

namespace qn {

// Lets any number of coroutines wait for the end of something that is under way (a wait always
// suspends: the caller checks first whether there is anything to wait for). resumeAll() resumes
// every waiter of the moment on a later turn of the event loop, never inside the call itself.
class Waiters {
public:
    Waiters()
        : m_context(std::make_unique<QObject>())
    {
    }

    void resumeAll()
    {
        if (m_waiting.empty())
            return;
        QMetaObject::invokeMethod(
            m_context.get(),
            [handles = std::exchange(m_waiting, {})] {
                for (std::coroutine_handle<> h : handles)
                    h.resume();
            },
            Qt::QueuedConnection);
    }

    [[nodiscard]] auto wait()
    {
        struct Awaiter {
            Waiters* waiters;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) { waiters->m_waiting.push_back(h); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    std::unique_ptr<QObject> m_context; // queued resumptions die with it
    std::vector<std::coroutine_handle<>> m_waiting;
};

} // namespace qn
