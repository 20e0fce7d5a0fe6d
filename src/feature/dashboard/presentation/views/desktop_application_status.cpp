#include "feature/dashboard/presentation/views/desktop_application_status.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/dashboard/presentation/views/row_text.h"
#include "feature/dashboard/presentation/views/paused_notice.h"
#include "feature/dashboard/presentation/views/ws_connect_container.h"
#include "feature/widgets/button_icon.h"
#include "feature/widgets/status_pill.h"
#include "feature/widgets/text_view.h"
#include "feature/widgets/twitter_status.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qn {

namespace {

constexpr int kBlockGap = 20; // between the card's four blocks

} // namespace

void DesktopApplicationStatus::statusFor(bool running, bool connecting, QString& text, QColor& fill)
{
    if (connecting) {
        text = QCoreApplication::translate("Dashboard", "Connecting...");
        fill = AppColors::color(AppColors::pendingOrange);
    } else if (running) {
        text = QCoreApplication::translate("Dashboard", "Connected");
        fill = AppColors::color(AppColors::successGreen);
    } else {
        text = QCoreApplication::translate("Dashboard", "Disconnected");
        fill = AppColors::color(AppColors::alertRed);
    }
}

DesktopApplicationStatus::DesktopApplicationStatus(QWidget* parent)
    : Panel(AppColors::color(AppColors::cardGrey), Metrics::cardRadius, parent)
{
    setObjectName(QStringLiteral("desktopApplicationStatus"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::wideCardPadding, Metrics::wideCardPadding, Metrics::wideCardPadding, Metrics::wideCardPadding);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(Metrics::listGap);
    top->addWidget(new ButtonIcon(QStringLiteral("assets/icons/ic_phone.svg"),
                                  {.background = AppColors::color(AppColors::iconCircleGrey),
                                   .width = Metrics::iconBoxSize,
                                   .height = Metrics::iconBoxSize,
                                   .padding = 8},
                                  {}, this));
    auto* title = new TextView(QCoreApplication::translate("Dashboard", "Connection Status"), urbanistSemiBold(TextSize::body), this);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    top->addWidget(title, 1);
    QString text;
    QColor fill;
    statusFor(false, false, text, fill);
    m_pill = new StatusPill(text, fill, this);
    m_pill->setObjectName(QStringLiteral("statusPill"));
    top->addWidget(m_pill);
    column->addLayout(top);
    column->addSpacing(kBlockGap);
    m_control = new WsConnectContainer(Metrics::compactControlHeight, this);
    column->addWidget(m_control);
    m_paused = new PausedNotice(this);
    column->addWidget(m_paused);
    m_offline = new PausedNotice(this, PausedNotice::Kind::offline);
    column->addWidget(m_offline);
    column->addSpacing(kBlockGap);
    auto* figures = new QHBoxLayout;
    m_quality = new RowText(QCoreApplication::translate("Dashboard", "Network Quality: "), networkQualityText(0), Qt::white, this);
    m_quality->setObjectName(QStringLiteral("networkQuality"));
    m_ping = new RowText(QCoreApplication::translate("Dashboard", "Ping: "), pingText(0), Qt::white, this);
    m_ping->setObjectName(QStringLiteral("ping"));
    figures->addWidget(m_quality);
    figures->addStretch(1);
    figures->addWidget(m_ping);
    column->addLayout(figures);
    column->addSpacing(Metrics::inlineGap);
    m_proxy = makeProxyLine(this);
    column->addWidget(m_proxy);
    column->addSpacing(kBlockGap);
    column->addWidget(new TwitterStatus(this));
}

void DesktopApplicationStatus::setState(const HomeState& state)
{
    QString text;
    QColor fill;
    statusFor(state.node.isConnected(), state.node.isConnecting(), text, fill);
    m_pill->set(text, fill);
    m_control->setStatus(state.node.isConnected(), state.node.isConnecting());
    m_paused->setReason(state.node.pausedBy());
    m_offline->setReason(state.node.offlineBy());
    m_quality->setValue(networkQualityText(state.internetSpeed));
    m_ping->setValue(pingText(state.internetPing));
}

void DesktopApplicationStatus::setControlHeight(int height) { m_control->setButtonHeight(height); }

} // namespace qn
