#pragma once

#include "core/base_controller.h"
#include "core/base_state.h"
#include "core/request_status.h"
#include "feature/node/activity/activity_log.h"

#include <QCoroTask>

namespace qn {

// What the activity page shows: one page of records, the page asked for and its row count.
struct ActivityState : BaseState {
    RequestStatus status = RequestStatus::initial;
    ActivitySlice slice;
    int currentPage = 1;
    int limit = 30;

    bool operator==(const ActivityState&) const = default;
};

// The activity page's state holder: loads a page of the activity database, follows its changes
// (the page shown reloads when a job starts, ends or is credited), exports and clears it.
class ActivityController final : public BaseController<ActivityState> {
    Q_OBJECT
public:
    explicit ActivityController(ActivityLog& log);

    // Page 1 with 30 rows.
    QCoro::Task<> getInitialPage();
    QCoro::Task<> load(int page, int limit);
    QCoro::Task<bool> exportCsv(QString file);
    QCoro::Task<> clear();

private:
    ActivityLog& m_log;
    quint64 m_request = 0; // the latest load: an older answer is dropped
};

} // namespace qn
