#pragma once

#include <QPointer>
#include <QWidget>

#include "core/async/clock.h"

#include <optional>

namespace qn {

class BottomSheet;
class TextView;

// The version line: a short notice and "Version: …". Five quick taps (each within 2 seconds of the
// previous one, on either line) open a developer sheet: the settings sheet when the fifth tap was
// on the notice, the error log when it was on the version.
class AppVersion final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTaps = 5;
    static constexpr std::chrono::milliseconds kResetAfter{2000};

    explicit AppVersion(QWidget* parent = nullptr);

    [[nodiscard]] std::optional<QString> version() const { return m_version; }
    [[nodiscard]] int tapCount() const { return m_taps; }
    [[nodiscard]] TextView* noticeLine() const { return m_notice; }
    [[nodiscard]] TextView* versionLine() const { return m_versionLine; }

    // One tap on the notice line (true) or the version line (false).
    void tap(bool onNotice);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openSheet(bool settings);

    TextView* m_notice;
    TextView* m_versionLine;
    std::optional<QString> m_version;
    int m_taps = 0;
    TimerHandle m_reset;
};

} // namespace qn
