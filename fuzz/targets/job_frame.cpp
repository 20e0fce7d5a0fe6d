// The job channel: one WebSocket frame through HomeController's frame handler, which decodes it and
// dispatches it (registration answers, "TWITTER_SCRAPE" jobs up to the job record and the scraper,
// "JobComplete"). Input: the frame's text.
#include "fuzz_support.h"

#include "await.h"
#include "home_fakes.h"
#include "memory_store.h"

#include "core/storage/secure_storage.h"
#include "feature/app/data/auth_local_data_source.h"
#include "feature/node/home_controller.h"

#include <limits>
#include <memory>
#include <stdexcept>

namespace {

struct Session {
    std::shared_ptr<qn::test::MemoryStore> store = std::make_shared<qn::test::MemoryStore>();
    qn::SecureStorage storage{store};
    qn::AuthLocalDataSource authLocal{storage};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    static Session session;
    test::FakeHomeRepository repository;
    UserDataEntity user;
    user.userPrincipalId = QStringLiteral("em77e-bvlzu-aq");
    repository.userData = user;
    test::FakeScrapService scraper;
    scraper.answerAtOnce = stoppedOutcome(); // a job's frame is handled whole: its task ends
    {
        HomeController controller(repository, scraper, session.authLocal, QStringLiteral("ws://127.0.0.1:9/ws"));
        try {
            test::await(controller.onFrame(fuzz::text(data, size)));
        } catch (const nlohmann::json::exception&) {
            // Not JSON, or a number the parser cannot hold (1e999): the caller records it as a crash
            // and the channel stays open.
        } catch (const std::invalid_argument&) {
            // JSON but not an object: likewise.
        }
        fuzz::drain();

        // Every job handed to the scraper is a sound record, and the controller keeps it (a stopped
        // job leaves the table only with the switch that stopped it).
        FUZZ_CHECK(scraper.jobs.size() <= 1);
        for (const ScrapJob& job : scraper.jobs) {
            FUZZ_CHECK(job.limit >= 1);
            FUZZ_CHECK(job.scrollPauseTime >= 1000);
            FUZZ_CHECK(job.baseWaitSeconds >= 3);
            FUZZ_CHECK(controller.jobs().contains(job.jobId));
        }
        FUZZ_CHECK(static_cast<size_t>(controller.jobs().size()) == scraper.jobs.size());
    }
    fuzz::drain();
    return 0;
}
