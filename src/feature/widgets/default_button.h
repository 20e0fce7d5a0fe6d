#pragma once

#include "theme/metrics.h"
#include "theme/textstyle.h"

#include "feature/widgets/key_button.h"

#include <QColor>

#include <functional>

class QVariantAnimation;

namespace qn {

// The application's button: fills the available width at a fixed height, fully rounded ends, a
// one-pixel border, the label in Urbanist SemiBold, or a spinner of the label's size while loading.
// Every click runs the action, also while loading. Enter, Return and Space click it when focused.
class DefaultButton : public KeyButton {
    Q_OBJECT
public:
    struct Style {
        qreal textSize = TextSize::body;
        QColor textColor = Qt::black;
        QColor fillColor = Qt::black;
        QColor borderColor = Qt::black;
        int height = Metrics::controlHeight;
        bool loading = false;
    };

    DefaultButton(QString label, Style style, std::function<void()> action = {}, QWidget* parent = nullptr);

    void setButtonStyle(const Style& style);
    [[nodiscard]] const Style& buttonStyle() const { return m_style; }
    void setLoading(bool loading);
    [[nodiscard]] bool isLoading() const { return m_style.loading; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    Style m_style;
    std::function<void()> m_action;
    QVariantAnimation* m_spinner = nullptr;
    qreal m_angle = 0;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

} // namespace qn
