#include "feature/shell/home_mobile_view.h"

#include "core/injection/service_registry.h"
#include "feature/dashboard/presentation/views/earning_container.h"
#include "feature/dashboard/presentation/views/total_earning.h"
#include "feature/node/home_controller.h"
#include "feature/widgets/home_mobile_header.h"
#include "feature/widgets/scroll_column.h"

#include <QVBoxLayout>

namespace qn {

HomeMobileView::HomeMobileView(TwitterEntity twitter, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeMobileView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ScrollColumn(QMargins(16, 16, 16, 16), this);
    layout->addWidget(scroll);
    QVBoxLayout* column = scroll->column();
    m_header = new HomeMobileHeader(HomeMobileHeader::Form::normal, twitter, scroll->body());
    column->addWidget(m_header);
    column->addSpacing(32);
    m_total = new TotalEarning(scroll->body());
    column->addWidget(m_total);
    column->addSpacing(32);
    m_earning = new EarningContainer(scroll->body());
    column->addWidget(m_earning);
    column->addSpacing(16);
    column->addSpacing(200);
    column->addStretch(1);

    HomeController& controller = ServiceRegistry::instance().get<HomeController>();
    auto apply = [this](const HomeScreenState& state) {
        m_total->setState(state);
        m_earning->setState(state);
    };
    apply(controller.screenState());
    controller.listenScreen(this, apply);
}

void HomeMobileView::setTwitter(const TwitterEntity& twitter) { m_header->setTwitter(twitter); }

} // namespace qn
