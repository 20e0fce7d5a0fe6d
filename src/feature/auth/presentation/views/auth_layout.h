#pragma once

#include <QWidget>

class QVBoxLayout;

namespace qn {

// The frame the sign-in screens share: a black screen with a centred column at most
// Metrics::signInColumnMaxWidth wide, the screen's pictures and texts in the middle and its actions
// at the bottom.
class AuthLayout : public QWidget {
    Q_OBJECT
public:
    explicit AuthLayout(QWidget* parent = nullptr);

    // Where the screen puts its headline, pictures and fields (centred vertically).
    [[nodiscard]] QVBoxLayout* body() const { return m_body; }
    // Where the screen puts its buttons (at the bottom).
    [[nodiscard]] QVBoxLayout* actions() const { return m_actions; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_body;
    QVBoxLayout* m_actions;
};

} // namespace qn
