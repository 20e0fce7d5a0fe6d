#include "feature/shell/home_view.h"

#include "feature/shell/home_desktop_view.h"
#include "feature/shell/home_mobile_view.h"
#include "feature/widgets/responsive.h"

#include <QResizeEvent>

namespace qn {

HomeView::HomeView(TwitterEntity twitter, std::function<void()> onLogout, QWidget* parent)
    : QWidget(parent)
    , m_twitter(std::move(twitter))
    , m_onLogout(std::move(onLogout))
{
    setObjectName(QStringLiteral("homeView"));
}

void HomeView::setTwitter(const TwitterEntity& twitter)
{
    m_twitter = twitter;
    if (m_desktop)
        m_desktop->setTwitter(twitter);
    if (m_mobile)
        m_mobile->setTwitter(twitter);
}

void HomeView::chooseLayout()
{
    const bool wide = isWideWindow(this);
    if (wide && !m_desktop) {
        delete m_mobile.data();
        m_desktop = new HomeDesktopView(m_twitter, m_onLogout, this);
        m_desktop->setGeometry(rect());
        m_desktop->show();
        setFocusProxy(m_desktop);
    } else if (!wide && !m_mobile) {
        delete m_desktop.data();
        m_mobile = new HomeMobileView(m_twitter, this);
        m_mobile->setGeometry(rect());
        m_mobile->show();
        setFocusProxy(m_mobile);
    }
}

void HomeView::resizeEvent(QResizeEvent* event)
{
    chooseLayout();
    if (m_desktop)
        m_desktop->setGeometry(QRect(QPoint(), event->size()));
    if (m_mobile)
        m_mobile->setGeometry(QRect(QPoint(), event->size()));
    QWidget::resizeEvent(event);
}

} // namespace qn
