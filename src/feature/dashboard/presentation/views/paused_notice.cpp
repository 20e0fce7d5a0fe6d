#include "feature/dashboard/presentation/views/paused_notice.h"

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

namespace {

// The reasons the node gives, for the translator; a reason not among them is shown as given.
[[maybe_unused]] constexpr const char* kReasons[] = {
    QT_TRANSLATE_NOOP("Dashboard", "on battery power"),
    QT_TRANSLATE_NOOP("Dashboard", "on a metered connection"),
};

} // namespace

QString PausedNotice::textFor(const QString& reason)
{
    const QByteArray key = reason.toUtf8();
    return QCoreApplication::translate("Dashboard", "Paused %1. New jobs are declined until that changes.")
        .arg(QCoreApplication::translate("Dashboard", key.constData()));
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
