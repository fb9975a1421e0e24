// The root help page up to its option list: the part that reads the same
// wherever the program runs, shared by the in-process and the whole-program
// help tests.
#pragma once

#include <string>

namespace zelk_brevan_test {

inline const std::string root_help_head =
    "CLI for the Zelk Brevan service\n"
    "\n"
    "Usage: zelk_brevan [OPTIONS] [COMMAND]\n"
    "\n"
    "Commands:\n"
    "  health     Check service health\n"
    "  discover   Get OpenRPC spec\n"
    "  metrics    Get system metrics\n"
    "  workspace  Workspace operations\n"
    "  user       User operations\n"
    "  channel    Channel operations\n"
    "  message    Message operations\n"
    "  document   Document operations\n"
    "  group      Group operations\n"
    "  help       Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n";

}  // namespace zelk_brevan_test
