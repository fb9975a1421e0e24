// The entry point: the program's run with the product's bounds, whose
// outcome is written once and becomes the exit status.
#include <string_view>
#include <vector>

#include "zelk_brevan/program.hpp"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv, argv + argc);
    return zelk_brevan::output::deliver(zelk_brevan::run_program(args, zelk_brevan::Settings{}));
}
