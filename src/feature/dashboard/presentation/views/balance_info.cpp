#include "feature/dashboard/presentation/views/balance_info.h"

#include "theme/palette.h"
#include "feature/widgets/quenlo_points.h"
#include "feature/widgets/text_view.h"

#include <QVBoxLayout>

namespace qn {

BalanceInfo::BalanceInfo(QString title, QWidget* parent)
    : Panel(AppColors::color(AppColors::cardGrey), 30, parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    auto* heading = new TextView(std::move(title), urbanistSemiBold(16), this);
    column->addWidget(heading);
    column->addSpacing(16);
    const QColor yellow = AppColors::color(AppColors::accentYellow);
    m_points = new QuenloPoints(0, {.valueSize = 18, .textColor = yellow, .iconSize = 24, .iconColor = yellow,
                                    .iconBackground = AppColors::color(AppColors::panelBlack), .alignment = Qt::AlignHCenter},
                                this);
    column->addWidget(m_points);
    column->addSpacing(16);
    m_uptime = new TextView(QString(), urbanistRegular(14), this);
    m_uptime->setObjectName(QStringLiteral("uptimeLine"));
    column->addWidget(m_uptime);
    column->addStretch(1);
}

void BalanceInfo::set(double value, const QString& uptime)
{
    m_points->setValue(value);
    m_uptime->setText(QStringLiteral("Uptime: ") + uptime);
}

} // namespace qn
