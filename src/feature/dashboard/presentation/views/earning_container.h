#pragma once

#include "feature/node/home_state.h"

#include <QWidget>

#include <functional>

namespace qn {

class QuenloPoints;
class RowText;
class PausedNotice;
class WsConnectContainer;

// The narrow home's earnings card (today's earnings and uptime) with the On/Off control below it.
class EarningContainer final : public QWidget {
    Q_OBJECT
public:
    explicit EarningContainer(QWidget* parent = nullptr);

    void setState(const HomeState& state);
    [[nodiscard]] QuenloPoints* earnings() const { return m_earnings; }
    [[nodiscard]] RowText* uptime() const { return m_uptime; }
    [[nodiscard]] WsConnectContainer* control() const { return m_control; }
    [[nodiscard]] PausedNotice* pausedNotice() const { return m_paused; }
    [[nodiscard]] PausedNotice* offlineNotice() const { return m_offline; }
    // "Proxy: …": which proxy carries the node's connections (its login masked).
    [[nodiscard]] RowText* proxyLine() const { return m_proxy; }

private:
    QuenloPoints* m_earnings;
    RowText* m_uptime;
    WsConnectContainer* m_control;
    PausedNotice* m_paused;
    PausedNotice* m_offline;
    RowText* m_proxy;
};

} // namespace qn
