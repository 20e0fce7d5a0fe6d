#pragma once

#include "feature/referral/presentation/referral_state.h"

#include <QWidget>

class QGridLayout;

namespace qn {

class DefaultButton;
class ReferralTiersPicture;
class QuenloPoints;
class TextView;

// The referral page's figures and code, wide or narrow; the wide form puts the four figures in one row
// (and shows the picture) from a window Metrics::referralOneRowFrom wide.
class ReferralView final : public QWidget {
    Q_OBJECT
public:
    // `narrow`: the pushed page's single column with its own header.
    explicit ReferralView(bool narrow, QWidget* parent = nullptr);

    void setState(const ReferralState& state);
    [[nodiscard]] bool isOneRow() const { return m_oneRow; }
    [[nodiscard]] TextView* codeText() const { return m_code; }
    [[nodiscard]] DefaultButton* copyButton() const { return m_copy; }
    [[nodiscard]] ReferralTiersPicture* picture() const { return m_picture; }
    [[nodiscard]] QString figureText(int index) const;

    // Copies the code and confirms; does nothing without a code.
    void copyCode();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    bool m_narrow;
    QGridLayout* m_grid = nullptr;
    QList<QWidget*> m_cards;
    QuenloPoints* m_total = nullptr;
    QuenloPoints* m_week = nullptr;
    TextView* m_qualified = nullptr;
    TextView* m_pending = nullptr;
    TextView* m_code = nullptr;
    DefaultButton* m_copy = nullptr;
    ReferralTiersPicture* m_picture = nullptr;
    std::optional<QString> m_codeValue;
    bool m_oneRow = false;
    bool m_arranged = false;
};

} // namespace qn
