#pragma once

#include <QWidget>

#include <functional>

namespace qn {

class DefaultButton;
class ToggleSwitch;

// The developer settings sheet: "Enable Browser View" and "Enable Browser Console", read from the
// secure store when it opens and written there (without waiting) when turned; and "Save
// diagnostics…", which writes the logs, settings and versions into one archive the user picks.
class BrowserSettingModal final : public QWidget {
    Q_OBJECT
public:
    explicit BrowserSettingModal(QWidget* parent = nullptr);

    [[nodiscard]] ToggleSwitch* browserViewSwitch() const { return m_view; }
    [[nodiscard]] ToggleSwitch* browserConsoleSwitch() const { return m_console; }
    // Whether the stored values have been read.
    [[nodiscard]] bool isLoaded() const { return m_loaded; }

    [[nodiscard]] DefaultButton* diagnosticsButton() const { return m_diagnostics; }

    [[nodiscard]] QSize sizeHint() const override;

signals:
    void loaded();
    // The diagnostics archive was written (or could not be).
    void diagnosticsSaved(bool ok);

private:
    void saveDiagnostics();

    ToggleSwitch* m_view;
    ToggleSwitch* m_console;
    DefaultButton* m_diagnostics = nullptr;
    bool m_loaded = false;
};

} // namespace qn
