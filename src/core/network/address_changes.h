#pragma once

#include "core/async/clock.h"

#include <QObject>

#include <chrono>

class QSocketNotifier;

namespace qn {

// Tells when the machine's own addresses may have changed: an interface came up or went, got or
// lost an address, a new IPv6 prefix was announced. On Linux the kernel says so at once (its
// routing socket); elsewhere, or where that socket cannot be had, a look every half minute stands in.
class AddressChanges final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kLookEvery{30};

    explicit AddressChanges(QObject* parent = nullptr);
    ~AddressChanges() override;

signals:
    void changed();

private:
    void drain();

    int m_socket = -1;
    QSocketNotifier* m_notifier = nullptr;
    TimerHandle m_look;
};

} // namespace qn
