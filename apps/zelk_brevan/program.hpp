// The whole run of the program, from its arguments to its outcome: the
// runtime, the main body's choice between --start, --stop and a subcommand,
// and every way the run can end. Both the program and its test build
// (tests/zelk_brevan/quick_main.cpp) are this function and a `main` that
// writes its outcome.
#pragma once

#include <span>
#include <string_view>

#include "zelk_brevan/app.hpp"
#include "zelk_brevan/output.hpp"

namespace zelk_brevan {

// Runs the program on `args` (args[0] names it). Returns once the runtime
// and everything the run made are gone; nothing but the returned outcome
// remains to be written. Help, usage errors and an allocation that fails
// anywhere end the run here as well, never the process.
output::Outcome run_program(std::span<const std::string_view> args, const Settings& settings);

}  // namespace zelk_brevan
