#include "feature/dashboard/presentation/views/paused_notice.h"

#include "feature/node/node_status.h"
#include "feature/widgets/text_view.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace qn {

PausedNotice::PausedNotice(QWidget* parent, Kind kind)
    : QWidget(parent)
    , m_kind(kind)
{
    setObjectName(kind == Kind::paused ? QStringLiteral("pausedNotice") : QStringLiteral("offlineNotice"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, Metrics::inlineGap, 0, 0);
    const QColor colour = AppColors::color(kind == Kind::paused ? AppColors::pendingOrange : AppColors::alertRed);
    m_text = new TextView(QString(), urbanistSemiBold(TextSize::caption, {.color = colour}), this);
    m_text->setMaxLines(0);
    column->addWidget(m_text);
    hide();
}

QString PausedNotice::textFor(const QString& reason)
{
    const QByteArray key = reason.toUtf8();
    const QString why = QCoreApplication::translate("Reasons", key.constData());
    // A limit of the user's reads as part of the sentence ("Paused on battery power."), any other
    // reason after a colon ("Paused: the node is stopping.").
    const bool limit = reason == QLatin1String(nodeReason::onBattery) || reason == QLatin1String(nodeReason::metered);
    return (limit ? QCoreApplication::translate("Dashboard", "Paused %1. New jobs are declined until that changes.")
                  : QCoreApplication::translate("Dashboard", "Paused: %1. New jobs are declined until that changes."))
        .arg(why);
}

QString PausedNotice::offlineTextFor(const QString& reason)
{
    const QByteArray key = reason.toUtf8();
    return QCoreApplication::translate("Dashboard", "Offline: %1. The node tries again on its own.").arg(QCoreApplication::translate("Reasons", key.constData()));
}

void PausedNotice::setReason(const std::optional<QString>& reason)
{
    m_text->setText(reason ? (m_kind == Kind::paused ? textFor(*reason) : offlineTextFor(*reason)) : QString());
    m_text->setAccessibleName(m_text->text());
    setVisible(reason.has_value());
}

QString PausedNotice::text() const { return m_text->text(); }

} // namespace qn
