#pragma once

#include <QAbstractButton>

namespace qn {

// An on/off switch: a rounded track with a round thumb; Space toggles it when focused.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qn
