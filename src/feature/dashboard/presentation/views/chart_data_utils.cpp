#include "feature/dashboard/presentation/views/chart_data_utils.h"

#include <cmath>

namespace qn {

QString formatNumber(double value)
{
    if (!(value > 0))
        return QStringLiteral("0");
    if (std::isinf(value))
        return QStringLiteral("∞");
    if (value >= 1000) {
        const double thousands = value / 1000;
        QString text = QString::number(thousands, 'f', 2);
        if (text.endsWith(QLatin1String(".00")))
            text = QString::number(thousands, 'f', 0);
        else if (text.endsWith(QLatin1Char('0')))
            text = QString::number(thousands, 'f', 1);
        return text + QLatin1Char('k');
    }
    const QString text = QString::number(value, 'f', 2);
    return text.endsWith(QLatin1String(".00")) ? QString::number(value, 'f', 0) : text;
}

QString tooltipItem(const QString& label, const QString& value, bool isNewLine)
{
    return label + QStringLiteral(": ") + value + (isNewLine ? QStringLiteral("\n") : QString());
}

} // namespace qn
