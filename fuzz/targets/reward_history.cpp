// The REST reader of the reward history: a "/node/user/reward-history" body as the network layer
// decodes it, the page RewardResponse reads from it, and what the reward screens make of that page
// (the rows shown, their texts, the page navigation for the page numbers the server sent).
// Input: the response body (served as application/json).
#include "fuzz_support.h"

#include "core/network/json_reader.h"
#include "core/network/network.h"
#include "feature/node/data/reward_history.h"
#include "feature/rewards/presentation/reward_rows.h"
#include "feature/widgets/page_navigation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    const nlohmann::ordered_json body = Network::decodeBody(fuzz::bytes(data, size), "application/json");
    RewardResponse page;
    try {
        page = RewardResponse::fromJson(body);
    } catch (const ResponseShapeError&) {
        return 0;
    }
    const QList<RewardHistoryEntity> shown = visibleRewards(page.rewards);
    FUZZ_CHECK(shown.size() <= page.rewards.size());
    for (const RewardHistoryEntity& row : shown) {
        FUZZ_CHECK(row.amount > 0);
        const RewardRowTexts texts = rewardRowTexts(row);
        FUZZ_CHECK(!texts.type.isEmpty());
    }
    const HistoryPagination& p = page.pagination;
    // Both reward views hand the page numbers over as ints.
    const QList<PageNavItem> items = pageNavigation(static_cast<int>(p.currentPage), static_cast<int>(p.totalPages));
    FUZZ_CHECK(items.size() <= 11);
    for (const PageNavItem& item : items) {
        if (item.kind == PageNavItem::Kind::page)
            FUZZ_CHECK(item.page >= 1 && item.page <= static_cast<int>(p.totalPages));
        if (item.kind == PageNavItem::Kind::previous)
            FUZZ_CHECK(item.page >= 1);
        if (item.kind == PageNavItem::Kind::first)
            FUZZ_CHECK(item.page == 1);
    }
    return 0;
}
