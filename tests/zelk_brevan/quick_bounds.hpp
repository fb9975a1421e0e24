// The bounds of the program's test build (quick_main.cpp), shared with the
// tests that run it, so that they expect the figures it has.
#pragma once

#include <chrono>
#include <cstddef>

namespace zelk_brevan_test {

// A reply body larger than this is refused (the product's cap: 256 MiB).
inline constexpr std::size_t quick_max_body = std::size_t{4} << 20;
// How long one second of a lifecycle wait's limit lasts (product: 1 s).
inline constexpr std::chrono::milliseconds quick_limit_second{20};
// How often a lifecycle wait asks the supervisor (product: 500 ms).
inline constexpr std::chrono::milliseconds quick_poll_interval{10};

}  // namespace zelk_brevan_test
