#include "feature/activity/activity_page.h"

#include "core/async/spawn.h"
#include "core/injection/service_registry.h"
#include "core/navigation/navigator.h"
#include "feature/activity/activity_controller.h"
#include "feature/activity/activity_views.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/save_location.h"
#include "feature/widgets/width_chooser.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>

namespace qn {

ActivityPage::ActivityPage(QWidget* parent)
    : QWidget(parent)
    , m_controller(std::make_unique<ActivityController>(ServiceRegistry::instance().get<ActivityLog>()))
{
    setObjectName(QStringLiteral("activityPage"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    ActivityController& controller = *m_controller;
    const ActivityActions actions{
        .pageChange = [&controller](int page, int rows) { spawn(controller.load(page, rows)); },
        .exportCsv = [this] { exportCsv(); },
        .clear = [&controller] { spawn(controller.clear()); },
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* wide = new ActivityView(actions, this);
    auto* narrow = new MobileActivityView(actions, this);
    layout->addWidget(new WidthChooser(wide, narrow, this));
    controller.listen(this, [wide, narrow](const ActivityState& state) {
        wide->setState(state);
        narrow->setState(state);
    });
    spawn(controller.getInitialPage());
}

ActivityPage::~ActivityPage() = default;

void ActivityPage::push(QWidget* context)
{
    if (Navigator* navigator = Navigator::of(context))
        navigator->push(new ActivityPage);
}

void ActivityPage::exportCsv()
{
    const QString name = QStringLiteral("quenlo-activity-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate));
    const QString path = saveLocationChooser()(this, {.title = QCoreApplication::translate("Activity", "Export activity"),
                                                      .suggested = suggestedSavePath(name),
                                                      .filter = QCoreApplication::translate("Activity", "CSV files (*.csv)")});
    if (path.isEmpty())
        return;
    spawn([](QPointer<ActivityPage> self, QString target) -> QCoro::Task<> {
        const bool ok = co_await self->m_controller->exportCsv(target);
        if (!self)
            co_return;
        if (ok)
            showSnackBar(self, QCoreApplication::translate("Activity", "Activity exported to ") + QDir::toNativeSeparators(target));
        else
            showSnackBar(self, QCoreApplication::translate("Activity", "The activity could not be exported to ") + QDir::toNativeSeparators(target), true);
        emit self->exported(ok);
    }(QPointer<ActivityPage>(this), path));
}

} // namespace qn
