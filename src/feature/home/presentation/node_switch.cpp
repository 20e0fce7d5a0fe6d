/*
 * Keeps one handler for the whole process together with its owner; set() calls it only while the
 * owner is alive and the handler non-empty, and otherwise returns false.
 */
#include "feature/home/presentation/node_switch.h"

namespace qn {

namespace {

struct Slot {
    QPointer<QObject> owner;
    std::function<void(bool)> handler;
};

Slot& slot()
{
    static Slot s;
    return s;
}

} // namespace

void NodeSwitch::setHandler(QObject* owner, std::function<void(bool)> handler) { slot() = Slot{owner, std::move(handler)}; }

bool NodeSwitch::set(bool on)
{
    if (!available())
        return false;
    slot().handler(on);
    return true;
}

bool NodeSwitch::available() { return slot().owner && slot().handler; }

} // namespace qn
