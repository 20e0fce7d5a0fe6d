#pragma once

#include <QAbstractButton>

namespace qn {

// The app's buttons: Enter works them as well as Space, as people expect of a focused button.
class KeyButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace qn
