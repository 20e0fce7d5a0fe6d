#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace qn {

class TextView;

// Under the On/Off control while one of the user's limits pauses the node, or while the node is
// offline for a reason (no network, a proxy that cannot be reached): why, and what it means. Takes
// no room otherwise. Named "pausedNotice" and "offlineNotice".
class PausedNotice final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { paused, offline };
    explicit PausedNotice(QWidget* parent = nullptr, Kind kind = Kind::paused);

    void setReason(const std::optional<QString>& reason);
    [[nodiscard]] QString text() const;

    // "Paused on battery power. New jobs are declined until that changes." for a limit, else
    // "Paused: the node is stopping. New jobs are declined until that changes."
    [[nodiscard]] static QString textFor(const QString& reason);
    // "Offline: proxy unreachable. The node tries again on its own."
    [[nodiscard]] static QString offlineTextFor(const QString& reason);

private:
    Kind m_kind;
    TextView* m_text;
};

} // namespace qn
