#pragma once

#include "feature/node/home_state.h"
#include "feature/widgets/panel.h"

#include <functional>

namespace qn {

class RowText;
class StatusPill;
class PausedNotice;
class WsConnectContainer;

// The connection status card: the status pill, the On/Off control, network quality and ping, and
// the linked X account.
class DesktopApplicationStatus final : public Panel {
    Q_OBJECT
public:
    explicit DesktopApplicationStatus(QWidget* parent = nullptr);

    void setState(const HomeState& state);
    // 30 high in windows wider than 1400, else 44.
    void setControlHeight(int height);

    [[nodiscard]] StatusPill* pill() const { return m_pill; }
    [[nodiscard]] WsConnectContainer* control() const { return m_control; }
    [[nodiscard]] PausedNotice* pausedNotice() const { return m_paused; }
    [[nodiscard]] PausedNotice* offlineNotice() const { return m_offline; }
    // "Proxy: …": which proxy carries the node's connections (its login masked).
    [[nodiscard]] RowText* proxyLine() const { return m_proxy; }
    [[nodiscard]] RowText* networkQuality() const { return m_quality; }
    [[nodiscard]] RowText* ping() const { return m_ping; }

    // The pill's text and colour for a node state.
    static void statusFor(bool running, bool connecting, QString& text, QColor& fill);

private:
    StatusPill* m_pill;
    WsConnectContainer* m_control;
    PausedNotice* m_paused;
    PausedNotice* m_offline;
    RowText* m_proxy;
    RowText* m_quality;
    RowText* m_ping;
};

} // namespace qn
