#include "feature/shell/home_mobile_view.h"

#include "core/injection/service_registry.h"
#include "feature/dashboard/presentation/views/earning_container.h"
#include "feature/dashboard/presentation/views/total_earning.h"
#include "feature/node/home_controller.h"
#include "feature/widgets/narrow_page.h"
#include "theme/metrics.h"

#include <QVBoxLayout>

namespace qn {

namespace {

constexpr int kFootRoom = 200; // empty room under the cards, at the foot of the column

} // namespace

HomeMobileView::HomeMobileView(TwitterEntity twitter, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeMobileView"));
    const NarrowPage frame(this, {.form = HomeMobileHeader::Form::normal, .twitter = std::move(twitter)});
    m_header = frame.header();
    QVBoxLayout* column = frame.column();
    m_total = new TotalEarning(frame.body());
    column->addWidget(m_total);
    column->addSpacing(Metrics::blockGap);
    m_earning = new EarningContainer(frame.body());
    column->addWidget(m_earning);
    column->addSpacing(Metrics::sectionGap);
    column->addSpacing(kFootRoom);
    column->addStretch(1);

    HomeController& controller = ServiceRegistry::instance().get<HomeController>();
    auto apply = [this](const HomeState& state) {
        m_total->setState(state);
        m_earning->setState(state);
    };
    apply(controller.state());
    controller.listen(this, apply);
}

void HomeMobileView::setTwitter(const TwitterEntity& twitter) { m_header->setTwitter(twitter); }

} // namespace qn
