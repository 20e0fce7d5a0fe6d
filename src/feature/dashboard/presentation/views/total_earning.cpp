#include "feature/dashboard/presentation/views/total_earning.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/dashboard/presentation/views/row_text.h"
#include "feature/utils/timer_utils.h"
#include "feature/widgets/quenlo_points.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qn {

TotalEarning::TotalEarning(QWidget* parent)
    : Panel(AppColors::color(AppColors::accentYellow), Metrics::narrowCardRadius, parent)
{
    setObjectName(QStringLiteral("totalEarning"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding);
    column->setSpacing(0);
    column->addWidget(new TextView(QCoreApplication::translate("Dashboard", "Total Balance"), urbanistSemiBold(TextSize::subtitle, {.color = Qt::black}), this));
    column->addSpacing(Metrics::inlineGap);
    const QColor yellow = AppColors::color(AppColors::accentYellow);
    m_balance = new QuenloPoints(0, {.valueSize = TextSize::figure, .textColor = Qt::black, .iconSize = Metrics::iconSize, .iconColor = yellow,
                                     .iconBackground = AppColors::color(AppColors::panelBlack), .alignment = Qt::AlignHCenter},
                                 this);
    m_balance->setObjectName(QStringLiteral("totalBalance"));
    m_balance->setAccessibleLabel(QCoreApplication::translate("Dashboard", "Total Balance"));
    column->addWidget(m_balance);
    column->addSpacing(Metrics::sectionGap);
    auto* row = new QHBoxLayout;
    row->setSpacing(Metrics::inlineGap);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(Metrics::tightGap);
    m_quality = new RowText(QCoreApplication::translate("Dashboard", "Network Quality: "), networkQualityText(0), Qt::black, this);
    m_ping = new RowText(QCoreApplication::translate("Dashboard", "Ping: "), pingText(0), Qt::black, this);
    figures->addWidget(m_quality);
    figures->addWidget(m_ping);
    row->addLayout(figures);
    row->addStretch(1);
    m_uptime = new RowText(QCoreApplication::translate("Dashboard", "Uptime: "), formatDuration(std::nullopt), Qt::black, this);
    row->addWidget(m_uptime, 0, Qt::AlignBottom);
    column->addLayout(row);
}

void TotalEarning::setState(const HomeState& state)
{
    const std::optional<UserDataEntity>& user = state.userDataEntity;
    m_balance->setValue(user ? user->balance : 0);
    m_quality->setValue(networkQualityText(state.internetSpeed));
    m_ping->setValue(pingText(state.internetPing));
    m_uptime->setValue(formatDuration(user ? std::optional<QString>(user->totalUptime) : std::nullopt));
}

} // namespace qn
