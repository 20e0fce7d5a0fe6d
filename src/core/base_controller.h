#pragma once

#include "core/base_state.h"

#include <QObject>

#include <functional>
#include <utility>

namespace qn {

// Non-template part of every state holder, so that Qt's signal machinery can carry the change.
class BaseControllerSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Emitted after the current state was replaced by a different one.
    void changed();
};

// Owns the current state and passes a new one to its listeners only when it differs from the
// current one, so listeners run once per change.
template <StateRecord State>
class BaseController : public BaseControllerSignals {
public:
    explicit BaseController(State initial)
        : m_state(std::move(initial))
    {
    }

    [[nodiscard]] const State& state() const { return m_state; }

    // Calls `listener` with every new state until `context` is destroyed or the connection is dropped.
    QMetaObject::Connection listen(QObject* context, std::function<void(const State&)> listener)
    {
        return connect(this, &BaseControllerSignals::changed, context,
                       [this, listener = std::move(listener)] { listener(m_state); });
    }

protected:
    // Replaces the current state; returns whether it differed (and listeners were told).
    bool emitState(State next)
    {
        if (next == m_state)
            return false;
        m_state = std::move(next);
        emit changed();
        return true;
    }
    // Changes the current state in place, for a member whose copy would cost as much as its size:
    // a copy-on-write member that only the current state holds is then changed without a copy.
    // `change` returns whether it changed anything; listeners are told only then.
    template <typename Change>
    bool changeState(Change&& change)
    {
        if (!std::forward<Change>(change)(m_state))
            return false;
        emit changed();
        return true;
    }

private:
    State m_state;
};

} // namespace qn
