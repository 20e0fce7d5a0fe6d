#pragma once

#include "feature/widgets/key_button.h"

namespace qn {

// An on/off switch: a rounded track with a round thumb; Space toggles it when focused.
class ToggleSwitch final : public KeyButton {
    Q_OBJECT
public:
    // `onDark`: drawn for a dark surface (yellow when on) instead of a light sheet.
    explicit ToggleSwitch(QWidget* parent = nullptr, bool onDark = false);

    [[nodiscard]] QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_onDark;
};

} // namespace qn
