#include "feature/widgets/quenlo_points.h"

#include "feature/widgets/button_icon.h"
#include "feature/widgets/text_view.h"
#include "theme/metrics.h"

#include <QCoreApplication>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace qn {

QString QuenloPoints::format(double value)
{
    if (!(value > 0))
        return QStringLiteral("0");
    if (std::isinf(value))
        return QStringLiteral("∞");
    // Thousandths, rounded half away from zero.
    const long double thousandths = std::round(static_cast<long double>(value) * 1000.0L);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0Lf", thousandths);
    QString digits = QString::fromLatin1(buffer);
    while (digits.size() < 4)
        digits.prepend(QLatin1Char('0'));
    const QString integer = digits.left(digits.size() - 3);
    QString fraction = digits.right(3);
    if (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString grouped;
    for (int i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += integer[i];
    }
    return grouped + QLatin1Char('.') + fraction;
}

QuenloPoints::QuenloPoints(double value, Style style, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (style.title)
        m_label = *style.title;
    if (style.title) {
        auto* title = new TextView(*style.title, labelRegular(TextSize::body, style.textColor), this);
        title->setObjectName(QStringLiteral("pointsTitle"));
        column->addWidget(title);
        column->addSpacing(Metrics::sectionGap);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(Metrics::tightGap);
    row->setContentsMargins(0, 0, 0, 0);
    auto* icon = new ButtonIcon(QStringLiteral("assets/icons/ic_quenlo.svg"),
                                {.background = style.iconBackground, .tint = style.iconColor, .width = style.iconSize, .height = style.iconSize, .padding = 4},
                                {}, this);
    TextStyle valueStyle = urbanistSemiBold(style.valueSize, {.color = style.textColor, .lineHeight = 1.25});
    m_text = new TextView(format(value), valueStyle, this);
    m_text->setObjectName(QStringLiteral("pointsValue"));
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (style.alignment & Qt::AlignHCenter)
        row->addStretch(1);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);
    updateAccessibleName();
}

void QuenloPoints::setValue(double value)
{
    m_value = value;
    m_text->setText(format(value));
    updateAccessibleName();
}

void QuenloPoints::setAccessibleLabel(const QString& label)
{
    m_label = label;
    updateAccessibleName();
}

void QuenloPoints::updateAccessibleName()
{
    const QString figure = valueText() + QCoreApplication::translate("Widgets", " points");
    setAccessibleName(m_label.isEmpty() ? figure : m_label + QStringLiteral(": ") + figure);
}

void QuenloPoints::installAccessibility()
{
    QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
        if (className == QLatin1String("qn::QuenloPoints") && object && object->isWidgetType())
            return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
        return nullptr;
    });
}

QString QuenloPoints::valueText() const { return m_text->text(); }

} // namespace qn
