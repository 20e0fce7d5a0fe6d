#pragma once

#include <QWidget>

namespace qn {

class TextView;

// The two-tier picture of the wide referral page ("assets/images/referral_info_2.png", 298 by 75)
// with its three labels ("You", "Tier 1", "Tier 2") drawn over it in the user's language, centred
// under the picture's three columns.
class ReferralTiersPicture final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 298;
    static constexpr int kHeight = 75;

    explicit ReferralTiersPicture(QWidget* parent = nullptr);

    [[nodiscard]] QList<TextView*> labels() const { return m_labels; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLabels();

    QList<TextView*> m_labels;
};

} // namespace qn
