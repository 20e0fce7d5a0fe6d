#include "core/shutdown.h"

#include "core/async/spawn.h"
#include "core/log/log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <map>
#include <memory>

namespace qn {

namespace {

struct ShutdownStep {
    QString name;
    Shutdown::Step step;
};

std::multimap<int, ShutdownStep>& shutdownSteps()
{
    static std::multimap<int, ShutdownStep> list;
    return list;
}

bool shutdownRan = false;

} // namespace

void Shutdown::add(int order, QString name, Step step) { shutdownSteps().emplace(order, ShutdownStep{std::move(name), std::move(step)}); }

bool Shutdown::hasRun() { return shutdownRan; }

void Shutdown::reset()
{
    shutdownSteps().clear();
    shutdownRan = false;
}

void Shutdown::run(std::chrono::milliseconds limit)
{
    if (std::exchange(shutdownRan, true))
        return;
    // A step may add another (a part made while the node stops): taken as they come, in order.
    while (!shutdownSteps().empty()) {
        const auto first = shutdownSteps().begin();
        const ShutdownStep entry = first->second;
        shutdownSteps().erase(first);
        struct Progress {
            bool done = false;
            QPointer<QEventLoop> loop;
        };
        auto progress = std::make_shared<Progress>();
        spawn([](Step step, std::shared_ptr<Progress> state) -> QCoro::Task<> {
            // However the step ends (a failure is recorded as any other), the way out goes on.
            const auto finish = qScopeGuard([state] {
                state->done = true;
                if (state->loop)
                    state->loop->quit();
            });
            co_await step();
        }(entry.step, progress));
        if (progress->done)
            continue;
        // The loop ends when the step does, or at the limit (a real timer: the program's clock may
        // have stopped with its event loop).
        QEventLoop loop;
        progress->loop = &loop;
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
        if (!progress->done)
            Log::warning(
                QStringLiteral("The way out goes on without the step \"%1\": it did not end within %2 ms").arg(entry.name).arg(limit.count()));
    }
    // What the steps let go of with deleteLater goes now, while the application object is there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace qn
