#include "feature/dashboard/presentation/views/row_text.h"

#include "core/env/app_env.h"
#include "core/network/proxy_config.h"
#include "feature/widgets/text_view.h"
#include "theme/textstyle.h"

#include <QCoreApplication>
#include <QHBoxLayout>

#include <cmath>

namespace qn {

RowText::RowText(QString label, QString value, QColor color, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_label = new TextView(std::move(label), urbanistRegular(TextSize::caption, color), this);
    m_value = new TextView(std::move(value), urbanistSemiBold(TextSize::body, {.color = color}), this);
    m_value->setObjectName(QStringLiteral("rowTextValue"));
    row->addWidget(m_label, 0, Qt::AlignBaseline);
    row->addWidget(m_value, 0, Qt::AlignBaseline);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void RowText::setValue(const QString& value) { m_value->setText(value); }

QString RowText::value() const { return m_value->text(); }

QString RowText::label() const { return m_label->text(); }

QString networkQualityText(double megabitsPerSecond)
{
    const double value = std::isfinite(megabitsPerSecond) ? megabitsPerSecond : 0.0;
    return QString::number(value, 'f', 2) + QStringLiteral("Mbps");
}

QString pingText(qint64 milliseconds) { return QString::number(milliseconds) + QStringLiteral("ms"); }

QString proxyInUseText() { return ProxyConfig::current().routeFor(QUrl(appEnv().baseUrl())).describe(); }

RowText* makeProxyLine(QWidget* parent)
{
    auto* line = new RowText(QCoreApplication::translate("Dashboard", "Proxy: "), proxyInUseText(), Qt::white, parent);
    line->setObjectName(QStringLiteral("proxyInUse"));
    QObject::connect(&ProxyConfig::current(), &ProxyConfig::changed, line, [line] { line->setValue(proxyInUseText()); });
    return line;
}

} // namespace qn
