#pragma once

#include "core/async/virtual_clock.h"
#include "memory_store.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

namespace qn::test {

// A fresh process state for one test: support directory in a temporary folder, a virtual clock
// at a fixed local time, an empty service registry and no crash hooks.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Local time the virtual clock starts at.
    [[nodiscard]] virtual QDateTime startTime() const;

    [[nodiscard]] QString supportDir() const { return m_dir.path(); }
    [[nodiscard]] QString logDir() const;
    // Text of a file in the log directory ("" when missing).
    [[nodiscard]] QString readLog(const QString& name) const;
    [[nodiscard]] bool logExists(const QString& name) const;
    // Lets queued events (deferred deletes, queued calls) run.
    static void processEvents();

    std::shared_ptr<VirtualClock> clock;
    // The platform's secure store for this test.
    std::shared_ptr<MemoryStore> store;

private:
    QTemporaryDir m_dir;
    std::shared_ptr<Clock> m_previousClock;
};

} // namespace qn::test
