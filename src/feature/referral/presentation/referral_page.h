#pragma once

#include <QWidget>

namespace qn {

// The referral page.
class ReferralPage final : public QWidget {
    Q_OBJECT
public:
    explicit ReferralPage(QWidget* parent = nullptr);
    static void push(QWidget* context);
};

} // namespace qn
