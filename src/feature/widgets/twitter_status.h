#pragma once

#include <QWidget>

namespace qn {

// The linked X account's row: the X mark, "X (Twitter)", the verified badge and a green
// "Connected" pill. It reads no state: an account shown here is connected.
class TwitterStatus final : public QWidget {
    Q_OBJECT
public:
    explicit TwitterStatus(QWidget* parent = nullptr);
};

} // namespace qn
