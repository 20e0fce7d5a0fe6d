#include "feature/dashboard/presentation/views/desktop_balance_container.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/utils/timer_utils.h"
#include "feature/widgets/quenlo_points.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace qn {

namespace {

QuenloPoints* figure(const QString& title, QWidget* parent)
{
    return new QuenloPoints(0,
                            {.title = title, .valueSize = TextSize::display, .textColor = Qt::white, .iconSize = Metrics::iconButtonSize,
                             .iconColor = AppColors::color(AppColors::accentYellow), .iconBackground = AppColors::color(AppColors::panelBlack)},
                            parent);
}

} // namespace

DesktopBalanceContainer::DesktopBalanceContainer(QWidget* parent)
    : Panel(AppColors::color(AppColors::cardGrey), Metrics::narrowCardRadius, parent)
{
    setObjectName(QStringLiteral("desktopBalanceContainer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding);
    column->setSpacing(0);
    column->addWidget(new TextView(QCoreApplication::translate("Dashboard", "Balance"), labelSemiBold(TextSize::heading), this));
    column->addSpacing(Metrics::blockGap);
    const TextStyle uptime = labelRegular(TextSize::caption, AppColors::color(AppColors::mutedGrey));
    m_total = figure(QCoreApplication::translate("Dashboard", "Total Balance"), this);
    column->addWidget(m_total);
    column->addSpacing(Metrics::sectionGap);
    m_totalUptime = new TextView(QString(), uptime, this);
    column->addWidget(m_totalUptime);
    column->addSpacing(Metrics::blockGap);
    m_today = figure(QCoreApplication::translate("Dashboard", "Today's Earnings"), this);
    column->addWidget(m_today);
    column->addSpacing(Metrics::sectionGap);
    m_todayUptime = new TextView(QString(), uptime, this);
    column->addWidget(m_todayUptime);
    setState(HomeState{});
}

void DesktopBalanceContainer::setState(const HomeState& state)
{
    const std::optional<UserDataEntity>& user = state.userDataEntity;
    m_total->setValue(user ? user->balance : 0);
    m_today->setValue(user ? user->todaysEarnings : 0);
    m_totalUptime->setText(QCoreApplication::translate("Dashboard", "Uptime: ") + formatDurationHumanReadable(user ? std::optional<QString>(user->totalUptime) : std::nullopt));
    m_todayUptime->setText(QCoreApplication::translate("Dashboard", "Uptime: ") + formatDurationHumanReadable(user ? std::optional<QString>(user->todayUptime) : std::nullopt));
}

} // namespace qn
