#include "feature/dashboard/presentation/views/balance_info.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/widgets/quenlo_points.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace qn {

BalanceInfo::BalanceInfo(QString title, QWidget* parent)
    : Panel(AppColors::color(AppColors::cardGrey), Metrics::cardRadius, parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::wideCardPadding, Metrics::wideCardPadding, Metrics::wideCardPadding, Metrics::wideCardPadding);
    column->setSpacing(0);
    column->addStretch(1);
    auto* heading = new TextView(title, urbanistSemiBold(TextSize::subtitle), this);
    column->addWidget(heading);
    column->addSpacing(Metrics::sectionGap);
    const QColor yellow = AppColors::color(AppColors::accentYellow);
    m_points = new QuenloPoints(0, {.valueSize = TextSize::heading, .textColor = yellow, .iconSize = Metrics::iconSize, .iconColor = yellow,
                                    .iconBackground = AppColors::color(AppColors::panelBlack), .alignment = Qt::AlignHCenter},
                                this);
    m_points->setAccessibleLabel(title);
    column->addWidget(m_points);
    column->addSpacing(Metrics::sectionGap);
    m_uptime = new TextView(QString(), urbanistRegular(TextSize::body), this);
    m_uptime->setObjectName(QStringLiteral("uptimeLine"));
    column->addWidget(m_uptime);
    column->addStretch(1);
}

void BalanceInfo::set(double value, const QString& uptime)
{
    m_points->setValue(value);
    m_uptime->setText(QCoreApplication::translate("Dashboard", "Uptime: ") + uptime);
}

} // namespace qn
