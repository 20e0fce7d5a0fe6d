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

} // namespace qn
