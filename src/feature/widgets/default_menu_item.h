#pragma once

#include "theme/metrics.h"

#include "feature/widgets/key_button.h"

#include <functional>

namespace qn {

// One tappable menu row: the icon in a grey circle, the title, and a chevron. Icon, title and
// chevron are accent yellow when the entry is selected, white otherwise.
class DefaultMenuItem final : public KeyButton {
    Q_OBJECT
public:
    DefaultMenuItem(QString title, QString iconPath, std::function<void()> action, bool selected = false, QWidget* parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] QString title() const { return text(); }
    [[nodiscard]] QSize sizeHint() const override { return {200, Metrics::iconButtonSize}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {120, Metrics::iconButtonSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconPath;
    std::function<void()> m_action;
    bool m_selected;
};

} // namespace qn
