#pragma once

#include "theme/metrics.h"

#include "feature/widgets/key_button.h"

#include <functional>

namespace qn {

// One tappable menu row: the icon in a grey circle, the title, and a chevron. Icon, title and
// chevron are accent yellow when the entry is selected, white otherwise; a wash under the pointer;
// a white ring while the keyboard has brought its focus there (a click gives the focus too, but the
// entry then shows only its selection, as the pointer is already on it).
class DefaultMenuItem final : public KeyButton {
    Q_OBJECT
public:
    DefaultMenuItem(QString title, QString iconPath, std::function<void()> action, bool selected = false, QWidget* parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] QString title() const { return text(); }
    // Whether the keyboard's focus ring shows.
    [[nodiscard]] bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }
    [[nodiscard]] QSize sizeHint() const override { return {200, Metrics::iconButtonSize}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {120, Metrics::iconButtonSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QString m_iconPath;
    std::function<void()> m_action;
    bool m_selected;
    bool m_keyboardFocus = false;
};

} // namespace qn
