#pragma once

#include "feature/app/data/twitter_entity.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace qn {

class HomePage;

// The first route of the window: the sign-in screens while no complete session exists, the home
// frame once there is one. Shows the session flow's messages and returns to the root on sign-out.
class AppPage final : public QWidget {
    Q_OBJECT
public:
    explicit AppPage(QWidget* parent = nullptr);

    // The content shown now: the sign-in screen or the home frame.
    [[nodiscard]] QWidget* content() const { return m_content; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showContent(bool signedIn, const std::optional<TwitterEntity>& twitter);

    QPointer<QWidget> m_content;
    QPointer<HomePage> m_home;
    bool m_started = false;
};

} // namespace qn
