#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace qn {

class TextView;

// Under the On/Off control while one of the user's limits pauses the node: why, and what it means
// for the jobs. Takes no room while the node is not paused.
class PausedNotice final : public QWidget {
    Q_OBJECT
public:
    explicit PausedNotice(QWidget* parent = nullptr);

    void setReason(const std::optional<QString>& reason);
    [[nodiscard]] QString text() const;

    // "Paused on battery power. New jobs are declined until that changes."
    [[nodiscard]] static QString textFor(const QString& reason);

private:
    TextView* m_text;
};

} // namespace qn
