#include "feature/dashboard/presentation/views/earning_container.h"

#include "theme/palette.h"
#include "feature/dashboard/presentation/views/row_text.h"
#include "feature/dashboard/presentation/views/ws_connect_container.h"
#include "feature/utils/timer_utils.h"
#include "feature/widgets/panel.h"
#include "feature/widgets/quenlo_points.h"
#include "feature/widgets/text_view.h"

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
    auto* card = new Panel(AppColors::color(AppColors::panelBlack), 24, this);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(20, 20, 20, 20);
    inner->setSpacing(0);
    inner->addWidget(new TextView(QStringLiteral("Today's Earnings"), urbanistSemiBold(16), card));
    inner->addSpacing(8);
    auto* row = new QHBoxLayout;
    const QColor yellow = AppColors::color(AppColors::accentYellow);
    m_earnings = new QuenloPoints(0, {.valueSize = 16, .textColor = Qt::white, .iconSize = 24, .iconColor = yellow,
                                      .iconBackground = AppColors::color(AppColors::panelBlack)},
                                  card);
    m_earnings->setObjectName(QStringLiteral("todaysEarnings"));
    row->addWidget(m_earnings, 1);
    m_uptime = new RowText(QStringLiteral("Uptime: "), formatDuration(std::nullopt), Qt::white, card);
    row->addWidget(m_uptime, 0, Qt::AlignVCenter);
    inner->addLayout(row);
    column->addWidget(card);
    column->addSpacing(16);
    m_control = new WsConnectContainer(44, this);
    column->addWidget(m_control);
}

void EarningContainer::setState(const HomeScreenState& state)
{
    const std::optional<UserDataEntity>& user = state.userDataEntity;
    m_earnings->setValue(user ? user->todaysEarnings : 0);
    // The narrow home shows today's uptime in the day form.
    m_uptime->setValue(formatDuration(user ? std::optional<QString>(user->todayUptime) : std::nullopt));
    m_control->setStatus(state.isActive, state.wsStatus == RequestStatus::loading);
}

} // namespace qn
