#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace qn {

// The node's On/Off for places outside the home frame (the tray, the headless mode): the home frame
// (or the headless runner) registers how it switches the node; the same setActive path as the
// dashboard's control.
class NodeSwitch {
public:
    // `owner`: the switch is dropped when it goes away.
    static void setHandler(QObject* owner, std::function<void(bool)> handler);
    // Switches the node; false when there is nothing to switch (nobody signed in).
    static bool set(bool on);
    [[nodiscard]] static bool available();
};

} // namespace qn
