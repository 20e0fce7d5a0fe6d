#pragma once

#include <QObject>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <vector>

namespace qn::test {

// A door for the steps of a fake: while it is closed, every step that passes it waits; opening it
// lets them all go on (each on a later turn of the event loop, never inside open()).
class Gate {
public:
    void close() { m_open = false; }
    void open()
    {
        m_open = true;
        for (const std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
            QTimer::singleShot(0, m_context.get(), [waiter] { waiter.resume(); });
    }
    [[nodiscard]] bool isOpen() const { return m_open; }
    // How many steps wait at the door now.
    [[nodiscard]] int waiting() const { return static_cast<int>(m_waiters.size()); }

    [[nodiscard]] auto pass()
    {
        struct Awaiter {
            Gate* gate;
            bool await_ready() const noexcept { return gate->m_open; }
            void await_suspend(std::coroutine_handle<> h) const { gate->m_waiters.push_back(h); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    std::vector<std::coroutine_handle<>> m_waiters;
    bool m_open = true;
};

} // namespace qn::test
