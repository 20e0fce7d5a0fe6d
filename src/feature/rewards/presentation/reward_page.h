#pragma once

#include <QWidget>

namespace qn {

// The reward history page: starts again at page 1 with 30 rows on every visit; the wide table from a
// window Metrics::wideFrom wide, the narrow card list below that.
class RewardPage final : public QWidget {
    Q_OBJECT
public:
    explicit RewardPage(QWidget* parent = nullptr);
    // Pushes the page as a full-window route (narrow layout).
    static void push(QWidget* context);
};

} // namespace qn
