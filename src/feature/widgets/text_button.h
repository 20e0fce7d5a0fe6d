#pragma once

#include "theme/textstyle.h"

#include "feature/widgets/key_button.h"

#include <functional>

namespace qn {

// A flat button that is only its text (for instance an underlined "Skip").
class TextButton final : public KeyButton {
    Q_OBJECT
public:
    TextButton(QString text, TextStyle style, std::function<void()> action, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextStyle m_style;
    std::function<void()> m_action;
};

} // namespace qn
