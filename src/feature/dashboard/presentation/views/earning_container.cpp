#include "feature/dashboard/presentation/views/earning_container.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/dashboard/presentation/views/row_text.h"
#include "feature/dashboard/presentation/views/paused_notice.h"
#include "feature/dashboard/presentation/views/ws_connect_container.h"
#include "feature/utils/timer_utils.h"
#include "feature/widgets/panel.h"
#include "feature/widgets/quenlo_points.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qn {

EarningContainer::EarningContainer(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("earningContainer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* card = new Panel(AppColors::color(AppColors::panelBlack), Metrics::narrowCardRadius, this);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding);
    inner->setSpacing(0);
    inner->addWidget(new TextView(QCoreApplication::translate("Dashboard", "Today's Earnings"), urbanistSemiBold(TextSize::subtitle), card));
    inner->addSpacing(Metrics::inlineGap);
    auto* row = new QHBoxLayout;
    const QColor yellow = AppColors::color(AppColors::accentYellow);
    m_earnings = new QuenloPoints(0, {.valueSize = TextSize::subtitle, .textColor = Qt::white, .iconSize = Metrics::iconSize, .iconColor = yellow,
                                      .iconBackground = AppColors::color(AppColors::panelBlack)},
                                  card);
    m_earnings->setObjectName(QStringLiteral("todaysEarnings"));
    row->addWidget(m_earnings, 1);
    m_uptime = new RowText(QCoreApplication::translate("Dashboard", "Uptime: "), formatDuration(std::nullopt), Qt::white, card);
    row->addWidget(m_uptime, 0, Qt::AlignVCenter);
    inner->addLayout(row);
    column->addWidget(card);
    column->addSpacing(Metrics::sectionGap);
    m_control = new WsConnectContainer(Metrics::compactControlHeight, this);
    column->addWidget(m_control);
    m_paused = new PausedNotice(this);
    column->addWidget(m_paused);
    m_offline = new PausedNotice(this, PausedNotice::Kind::offline);
    column->addWidget(m_offline);
    column->addSpacing(Metrics::inlineGap);
    m_proxy = makeProxyLine(this);
    column->addWidget(m_proxy);
}

void EarningContainer::setState(const HomeState& state)
{
    const std::optional<UserDataEntity>& user = state.userDataEntity;
    m_earnings->setValue(user ? user->todaysEarnings : 0);
    // The narrow home shows today's uptime in the day form.
    m_uptime->setValue(formatDuration(user ? std::optional<QString>(user->todayUptime) : std::nullopt));
    m_control->setStatus(state.node.isConnected(), state.node.isConnecting());
    m_paused->setReason(state.node.pausedBy());
    m_offline->setReason(state.node.offlineBy());
}

} // namespace qn
