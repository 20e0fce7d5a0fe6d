#include "feature/dashboard/presentation/views/ws_connect_container.h"

#include "core/injection/service_registry.h"
#include "core/log/log.h"
#include "feature/node/node_switch.h"
#include "feature/widgets/default_button.h"
#include "theme/palette.h"
#include "theme/textstyle.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace qn {

namespace {

constexpr int kInset = 4; // around and between the two buttons

} // namespace

WsConnectContainer::WsConnectContainer(int height, QWidget* parent)
    : QWidget(parent)
    , m_height(height)
{
    setObjectName(QStringLiteral("wsConnectContainer"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, kInset, kInset, kInset);
    row->setSpacing(kInset);
    m_on = new DefaultButton(QCoreApplication::translate("Dashboard", "On"), {}, [this] {
        // A press that switches nothing says why in the log (the node already on or connecting, or
        // no frame holding the switch).
        if (m_running || m_connecting)
            Log::info(QStringLiteral("On pressed while the node is %1: nothing to do").arg(m_running ? QStringLiteral("on") : QStringLiteral("connecting")));
        else if (!ServiceRegistry::instance().get<NodeSwitch>().set(true))
            Log::warning(QStringLiteral("On pressed, but no frame holds the node's switch: nothing was switched"));
    }, this);
    m_on->setObjectName(QStringLiteral("onButton"));
    m_off = new DefaultButton(QCoreApplication::translate("Dashboard", "Off"), {}, [this] {
        if (m_running || m_connecting)
            ServiceRegistry::instance().get<NodeSwitch>().set(false);
    }, this);
    m_off->setObjectName(QStringLiteral("offButton"));
    row->addWidget(m_on, 1);
    row->addWidget(m_off, 1);
    restyle();
}

void WsConnectContainer::setStatus(bool running, bool connecting)
{
    if (running == m_running && connecting == m_connecting)
        return;
    m_running = running;
    m_connecting = connecting;
    restyle();
}

void WsConnectContainer::setButtonHeight(int height)
{
    if (height == m_height)
        return;
    m_height = height;
    restyle();
}

void WsConnectContainer::restyle()
{
    const QColor black = AppColors::color(AppColors::panelBlack);
    const QColor green = AppColors::color(AppColors::successGreen);
    const QColor red = AppColors::color(AppColors::alertRed);
    const bool onHighlighted = m_running || m_connecting;
    m_on->setButtonStyle({.textSize = TextSize::caption,
                          .textColor = onHighlighted ? black : green,
                          .fillColor = onHighlighted ? green : black,
                          .borderColor = black,
                          .height = m_height,
                          .loading = m_connecting});
    m_off->setButtonStyle({.textSize = TextSize::caption,
                           .textColor = onHighlighted ? red : black,
                           .fillColor = onHighlighted ? black : red,
                           .borderColor = black,
                           .height = m_height,
                           .loading = false});
    // The highlighted button shows the state; it is not something to press.
    m_on->setCursor(onHighlighted ? Qt::ArrowCursor : Qt::PointingHandCursor);
    m_off->setCursor(onHighlighted ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFixedHeight(m_height + 2 * kInset);
}

void WsConnectContainer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal radius = height() / 2.0;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(path, AppColors::color(AppColors::panelBlack));
}

} // namespace qn
