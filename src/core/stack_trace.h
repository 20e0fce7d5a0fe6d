#pragma once

#include <QString>

#include <exception>

namespace qn {

// The calling thread's call stack as text, one frame a line ("#0 function+offset (module)"),
// leaving out the innermost `skip` frames.
[[nodiscard]] QString currentStackTrace(int skip = 1);

// The ordinary text form of an exception: what() for standard exceptions.
[[nodiscard]] QString exceptionText(const std::exception_ptr& error);
[[nodiscard]] QString exceptionText(const std::exception& error);

// An exception caught where what is done about it has to wait: a coroutine cannot co_await inside
// a catch block, so the block keeps the error's text and the stack where it was caught, and the
// code after the block acts on them.
//     std::optional<CaughtError> caught;
//     try { ... } catch (const std::exception& e) { caught = CaughtError::of(e); }
//     if (caught) { co_await ...; Log::error(QStringLiteral("What failed ") + caught->text, caught->trace); }
struct CaughtError {
    QString text;
    QString trace;

    // Called inside the catch block: the trace starts at its caller.
    [[nodiscard]] static CaughtError of(const std::exception& error);
    // The same for whatever is being caught (inside `catch (...)`): its text as exceptionText gives it.
    [[nodiscard]] static CaughtError current();
};

} // namespace qn
