#pragma once

#include <QWidget>

#include <functional>

namespace qn {

class DefaultButton;
class TextView;

// The notice that the X session on this computer has ended: a card at the top of the home frame
// with the message, "Sign in to X" (which runs `onSignIn`) and "Later" (which closes the notice).
// The home page shows it once per lapse and hides it when the session is back.
class XSessionNotice final : public QWidget {
    Q_OBJECT
public:
    XSessionNotice(std::function<void()> onSignIn, QWidget* parent);

    // Lays the card out across the top of its parent.
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TextView* m_text = nullptr;
};

} // namespace qn
