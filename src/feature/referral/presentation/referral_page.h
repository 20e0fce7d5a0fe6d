#pragma once

#include <QWidget>

namespace qn {

// The referral page: loads the figures on every visit; wide from a window Metrics::wideFrom wide,
// narrow below.
class ReferralPage final : public QWidget {
    Q_OBJECT
public:
    explicit ReferralPage(QWidget* parent = nullptr);
    // Pushes the page as a full-window route (narrow layout).
    static void push(QWidget* context);
};

} // namespace qn
