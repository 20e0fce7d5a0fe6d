#pragma once

// Shared by every fuzz target: the process set-up done once, the input as the application receives
// it, and checks that end the run when a property does not hold.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace qn::fuzz {

// Once per process (LLVMFuzzerInitialize calls it): an application object drawing offscreen, a
// virtual clock at a fixed local time, a support directory that cannot be created (so the file logs
// drop their records instead of growing for as long as the fuzzer runs) and a silent console.
void initialize(int* argc, char*** argv);

// Lets queued work (deferred deletes, queued calls, spawned tasks) run.
void drain();

[[nodiscard]] inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The bytes as text the way the network layers decode it (UTF-8, invalid sequences replaced).
[[nodiscard]] inline QString text(const uint8_t* data, size_t size) { return QString::fromUtf8(bytes(data, size)); }

// Reports a property that does not hold and aborts, so the engine keeps the input as a crash.
[[noreturn]] void fail(const char* file, int line, const char* condition, const QString& details = {});

} // namespace qn::fuzz

#define FUZZ_CHECK(condition)                                                                                                    \
    do {                                                                                                                         \
        if (!(condition))                                                                                                        \
            ::qn::fuzz::fail(__FILE__, __LINE__, #condition);                                                                    \
    } while (false)

#define FUZZ_CHECK_MSG(condition, details)                                                                                       \
    do {                                                                                                                         \
        if (!(condition))                                                                                                        \
            ::qn::fuzz::fail(__FILE__, __LINE__, #condition, (details));                                                         \
    } while (false)
