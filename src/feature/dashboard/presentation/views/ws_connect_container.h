#pragma once

#include <QWidget>

#include <functional>

namespace qn {

class DefaultButton;

// The node's On/Off control: two buttons on a panel-black bar. The highlighted one shows the
// node's state and ignores taps: "On" while running or connecting, "Off" while stopped. A tap
// switches the node through its one switch.
class WsConnectContainer final : public QWidget {
    Q_OBJECT
public:
    explicit WsConnectContainer(int height, QWidget* parent = nullptr);

    void setStatus(bool running, bool connecting);
    void setButtonHeight(int height);
    [[nodiscard]] DefaultButton* onButton() const { return m_on; }
    [[nodiscard]] DefaultButton* offButton() const { return m_off; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    DefaultButton* m_on;
    DefaultButton* m_off;
    int m_height;
    bool m_running = false;
    bool m_connecting = false;
};

} // namespace qn
