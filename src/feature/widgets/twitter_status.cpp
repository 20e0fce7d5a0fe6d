#include "feature/widgets/twitter_status.h"

#include "core/injection/service_registry.h"
#include "feature/node/home_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/widgets/button_icon.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/status_pill.h"
#include "feature/widgets/text_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>

namespace qn {

TwitterStatus::TwitterStatus(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("twitterStatus"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new ButtonIcon(QStringLiteral("assets/icons/ic_x.svg"),
                                  {.background = Qt::white,
                                   .tint = QColor(Qt::black),
                                   .width = Metrics::iconSize,
                                   .height = Metrics::iconSize,
                                   .padding = 4},
                                  {}, this));
    row->addSpacing(Metrics::inlineGap);
    row->addWidget(new TextView(QCoreApplication::translate("Widgets", "X (Twitter)"), urbanistSemiBold(TextSize::body), this));
    row->addSpacing(Metrics::inlineGap);
    row->addWidget(new DefaultImage(QStringLiteral("assets/icons/ic_xverified.svg"), Metrics::iconSize, Metrics::iconSize, std::nullopt, this));
    row->addStretch(1);
    auto* pill = new StatusPill(QCoreApplication::translate("Widgets", "Connected"), AppColors::color(AppColors::successGreen), this);
    pill->setObjectName(QStringLiteral("twitterConnectedPill"));
    row->addWidget(pill);
    // While X shows this computer its login wall, the link stands but the node cannot read X.
    if (ServiceRegistry::instance().isInstantiated<HomeController>()) {
        HomeController& node = ServiceRegistry::instance().get<HomeController>();
        const auto show = [pill](const HomeState& state) {
            if (state.xSessionLapsed)
                pill->set(QCoreApplication::translate("Widgets", "Signed out"), AppColors::color(AppColors::pendingOrange));
            else
                pill->set(QCoreApplication::translate("Widgets", "Connected"), AppColors::color(AppColors::successGreen));
        };
        show(node.state());
        node.listen(this, show);
    }
}

} // namespace qn
