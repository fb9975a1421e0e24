// zelk_brevan built with small bounds (quick_bounds.hpp), so that tests reach
// a bound first whatever the speed of the machine: the lifecycle's waits are
// short (the limits themselves, 30 and 15 s, and so their messages stay as
// they are, but their seconds are short), and a reply body is capped at a
// few MiB. The deadline of an exchange stays the real 30 s. Everything else
// is the program's own run. Built only with the test suites.
#include <string_view>
#include <vector>

#include "quick_bounds.hpp"
#include "zelk_brevan/program.hpp"

int main(int argc, char** argv) {
    zelk_brevan::Settings quick;
    quick.flows.poll_interval = zelk_brevan_test::quick_poll_interval;
    quick.flows.limit_second = zelk_brevan_test::quick_limit_second;
    quick.limits.max_body = zelk_brevan_test::quick_max_body;
    std::vector<std::string_view> args(argv, argv + argc);
    return zelk_brevan::output::deliver(zelk_brevan::run_program(args, quick));
}
