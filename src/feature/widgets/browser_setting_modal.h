#pragma once

#include <QWidget>

namespace qn {

class ToggleSwitch;

// The developer settings sheet: "Enable Browser View" and "Enable Browser Console", read from the
// secure store when it opens and written there (without waiting) when turned.
class BrowserSettingModal final : public QWidget {
    Q_OBJECT
public:
    explicit BrowserSettingModal(QWidget* parent = nullptr);

    [[nodiscard]] ToggleSwitch* browserViewSwitch() const { return m_view; }
    [[nodiscard]] ToggleSwitch* browserConsoleSwitch() const { return m_console; }
    // Whether the stored values have been read.
    [[nodiscard]] bool isLoaded() const { return m_loaded; }

    [[nodiscard]] QSize sizeHint() const override;

signals:
    void loaded();

private:
    ToggleSwitch* m_view;
    ToggleSwitch* m_console;
    bool m_loaded = false;
};

} // namespace qn
