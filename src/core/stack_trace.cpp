#include "core/stack_trace.h"

#include <QStringList>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace qn {

namespace {

QString demangle(const char* symbol)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(symbol, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : symbol);
}

} // namespace

QString currentStackTrace(int skip)
{
    std::array<void*, 64> frames{};
    const int count = backtrace(frames.data(), static_cast<int>(frames.size()));
    QStringList lines;
    for (int i = skip; i < count; ++i) {
        Dl_info info{};
        QString function = QStringLiteral("??");
        QString module = QStringLiteral("??");
        qptrdiff offset = 0;
        if (dladdr(frames[static_cast<std::size_t>(i)], &info) != 0) {
            if (info.dli_sname) {
                function = demangle(info.dli_sname);
                offset = static_cast<const char*>(frames[static_cast<std::size_t>(i)]) - static_cast<const char*>(info.dli_saddr);
            }
            if (info.dli_fname)
                module = QString::fromUtf8(info.dli_fname).section(QLatin1Char('/'), -1);
        }
        lines << QStringLiteral("#%1 %2+0x%3 (%4)")
                     .arg(i - skip)
                     .arg(function, QString::number(offset, 16), module);
    }
    return lines.join(QLatin1Char('\n'));
}

QString exceptionText(const std::exception& error) { return QString::fromUtf8(error.what()); }

CaughtError CaughtError::of(const std::exception& error) { return {exceptionText(error), currentStackTrace(2)}; }

CaughtError CaughtError::current() { return {exceptionText(std::current_exception()), currentStackTrace(2)}; }

QString exceptionText(const std::exception_ptr& error)
{
    if (!error)
        return QStringLiteral("null");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return exceptionText(e);
    } catch (const QString& s) {
        return s;
    } catch (const char* s) {
        return QString::fromUtf8(s);
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

} // namespace qn
