// Feeds arbitrary argument vectors to the command-line parser; the checks
// are in cli_checks.hpp, shared with the replay of saved inputs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "cli_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const char* fault = zelk_fuzz::cli_fault(input)) {
        std::fprintf(stderr, "broken: %s\n", fault);
        __builtin_trap();
    }
    return 0;
}
