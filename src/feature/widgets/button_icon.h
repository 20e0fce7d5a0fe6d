#pragma once

#include "theme/metrics.h"

#include "feature/widgets/key_button.h"

#include <QColor>

#include <functional>
#include <optional>

namespace qn {

// A rounded box (radius 48: a circle at square sizes) in a background colour holding an asset icon
// inside the inner padding, optionally tinted. A click runs the action when one is given.
class ButtonIcon final : public KeyButton {
    Q_OBJECT
public:
    struct Style {
        QColor background = Qt::transparent;
        std::optional<QColor> tint = std::nullopt;
        int width = Metrics::iconButtonSize;
        int height = Metrics::iconButtonSize;
        int padding = 8;
        bool mirrored = false; // the icon turned around left to right
    };

    ButtonIcon(QString iconPath, Style style, std::function<void()> action = {}, QWidget* parent = nullptr);

    void setTint(std::optional<QColor> tint);
    [[nodiscard]] QString iconPath() const { return m_iconPath; }
    [[nodiscard]] const Style& iconStyle() const { return m_style; }
    [[nodiscard]] QSize sizeHint() const override { return {m_style.width, m_style.height}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconPath;
    Style m_style;
    std::function<void()> m_action;
};

} // namespace qn
