#include "feature/activity/activity_controller.h"

#include "core/async/spawn.h"

namespace qn {

ActivityController::ActivityController(ActivityLog& log)
    : BaseController<ActivityState>(ActivityState{})
    , m_log(log)
{
    connect(&m_log, &ActivityLog::changed, this, [this] {
        if (state().status != RequestStatus::initial)
            spawn(load(state().currentPage, state().limit));
    });
}

QCoro::Task<> ActivityController::getInitialPage()
{
    emitState(ActivityState{});
    co_await load(1, 30);
}

QCoro::Task<> ActivityController::load(int page, int limit)
{
    const quint64 request = ++m_request;
    ActivityState loading = state();
    loading.currentPage = page;
    loading.limit = limit;
    if (loading.status == RequestStatus::initial)
        loading.status = RequestStatus::loading;
    emitState(loading);
    const ActivitySlice slice = co_await m_log.page(page, limit);
    if (request != m_request)
        co_return;
    ActivityState loaded = state();
    loaded.status = RequestStatus::success;
    loaded.slice = slice;
    loaded.currentPage = slice.currentPage;
    emitState(loaded);
}

QCoro::Task<bool> ActivityController::exportCsv(QString file) { co_return co_await m_log.exportCsv(std::move(file)); }

QCoro::Task<> ActivityController::clear()
{
    co_await m_log.clear();
    co_await load(1, state().limit);
}

} // namespace qn
