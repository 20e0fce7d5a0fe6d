#include "feature/widgets/app_version.h"

#include "core/navigation/navigator.h"
#include "core/platform/app_info.h"
#include "core/platform/platform.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/widgets/browser_setting_modal.h"
#include "feature/widgets/error_log_modal.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qn {

AppVersion::AppVersion(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appVersion"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_notice = new TextView(QCoreApplication::translate("Widgets", "Keep the node on to earn rewards"), urbanistSemiBold(TextSize::body), this);
    m_notice->setObjectName(QStringLiteral("versionNotice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_notice);
    column->addSpacing(Metrics::sectionGap);
    m_versionLine = new TextView(QCoreApplication::translate("Widgets", "Version: "), urbanistRegular(TextSize::caption, AppColors::color(AppColors::mutedGrey)), this);
    m_versionLine->setObjectName(QStringLiteral("versionLine"));
    m_versionLine->setAlignment(Qt::AlignCenter);
    m_versionLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_versionLine);
    m_notice->installEventFilter(this);
    m_versionLine->installEventFilter(this);

    // The platform answers at once here; the line shows "Version: " until it has.
    m_version = Platform::appInfo().version();
    m_versionLine->setText(QCoreApplication::translate("Widgets", "Version: ") + m_version.value_or(QString()));
}

bool AppVersion::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_notice)
            tap(true);
        else if (watched == m_versionLine)
            tap(false);
    }
    return QWidget::eventFilter(watched, event);
}

void AppVersion::tap(bool onNotice)
{
    m_reset.cancel();
    ++m_taps;
    if (m_taps < kTaps) {
        // Restart the count unless the next tap comes within 2 seconds.
        m_reset = Clock::current().periodic(kResetAfter, [this] {
            m_taps = 0;
            m_reset.cancel();
        });
        return;
    }
    m_taps = 0;
    openSheet(onNotice);
}

void AppVersion::openSheet(bool settings)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    if (settings)
        navigator->showBottomSheet(new BrowserSettingModal, {});
    else
        navigator->showBottomSheet(new ErrorLogModal, {.heightFactor = 0.8});
}

} // namespace qn
