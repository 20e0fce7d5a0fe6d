#pragma once

#include "core/platform/system_events.h"

namespace qn {

// The system's events on Linux: logind's PrepareForSleep on the system bus (where there is one)
// and the clocks' jump tell a wake-up; Qt's network information (NetworkManager's backend) tells
// whether a network is there and whether it is metered; UPower's OnBattery whether the machine runs
// on battery. Either may be missing: a headless server without logind still has
// the clocks, and without a network backend the node counts as online. On macOS the same class
// runs on the clocks alone (no backend for sleep is written there yet).
class QtSystemEvents final : public SystemEvents {
    Q_OBJECT
public:
    explicit QtSystemEvents(QObject* parent = nullptr);

    [[nodiscard]] bool online() const override;
    [[nodiscard]] bool onBattery() const override { return m_onBattery; }
    [[nodiscard]] bool metered() const override;

private slots:
    void onPrepareForSleep(bool sleeping);
    void onPowerPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    ClockJumpWatcher* m_clocks;
    qint64 m_lastResumeMs = -1;
    bool m_onBattery = false;
    void reportResume();
    void readOnBattery();
    void setOnBattery(bool onBattery);
};

} // namespace qn
