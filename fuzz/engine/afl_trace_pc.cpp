// GCC's -fsanitize-coverage=trace-pc calls __sanitizer_cov_trace_pc() at the start of every basic
// block; AFL++'s runtime has no such entry (it implements the trace-pc-guard flavour of clang).
// This fills AFL++'s shared coverage map from the return address, as AFL's classic edge coverage
// does: the block's hashed address, XORed with the previous block's shifted one, counts one edge.
//
// It lives in the instrumented library itself and finds the map weakly: in a program without
// AFL++'s runtime (any executable of the fuzz tree other than a fuzz target) it does nothing.
#include <cstdint>

extern "C" {

extern std::uint8_t* __afl_area_ptr __attribute__((weak));

__attribute__((no_sanitize_coverage, no_sanitize("address", "undefined"), visibility("default"))) void __sanitizer_cov_trace_pc()
{
    // Not thread-local: a race between threads only blurs one edge, and the targets run on one thread.
    static std::uintptr_t previous = 0;
    if (&__afl_area_ptr == nullptr || __afl_area_ptr == nullptr)
        return;
    const std::uintptr_t pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    // 65536 entries: AFL++'s default map, which its runtime sets up when no guards announce a size.
    std::uintptr_t block = pc * 0x9E3779B97F4A7C15ull;
    block = (block >> 48) & 0xFFFF;
    __afl_area_ptr[(block ^ previous) & 0xFFFF]++;
    previous = block >> 1;
}

} // extern "C"
