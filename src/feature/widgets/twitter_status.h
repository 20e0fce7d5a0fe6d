#pragma once

#include <QWidget>

namespace qn {

// The linked X account's row: the X mark, "X (Twitter)", the verified badge and a green
// "Connected" pill; an orange "Signed out" while the X session on this computer has ended.
class TwitterStatus final : public QWidget {
    Q_OBJECT
public:
    explicit TwitterStatus(QWidget* parent = nullptr);
};

} // namespace qn
