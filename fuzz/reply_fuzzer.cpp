// Feeds arbitrary bytes to the reading of JSON-RPC replies; the checks are
// in reply_checks.hpp, shared with the replay of saved inputs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "reply_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    if (const char* fault = zelk_fuzz::reply_fault(body)) {
        std::fprintf(stderr, "broken: %s\n", fault);
        __builtin_trap();
    }
    return 0;
}
