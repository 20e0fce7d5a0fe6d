#pragma once

#include <QWidget>

namespace qn {

// The reward history page.
class RewardPage final : public QWidget {
    Q_OBJECT
public:
    explicit RewardPage(QWidget* parent = nullptr);
    static void push(QWidget* context);
};

} // namespace qn
