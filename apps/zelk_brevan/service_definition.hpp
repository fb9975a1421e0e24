// The platform as the supervisor sees it: the service "zelk_brevan" with the
// API server and the web UI as its two actions, both expected next to the
// running zelk_brevan executable.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "zelk/error.hpp"
#include "zelk_brevan/command_text.hpp"
#include "zelk_brevan/service_flags.hpp"
#include "zelk_proc_sdk/builders.hpp"

namespace zelk_brevan {

namespace platform {
inline constexpr std::string_view service = "zelk_brevan";
// Each action is named after the executable it runs.
inline constexpr std::string_view server = "zelk_brevan_server";
inline constexpr std::string_view ui = "zelk_brevan_ui";
}  // namespace platform

using DefinitionResult = zelk::Result<zelk_proc_sdk::builders::ServiceBuildResult>;

// What the definition depends on besides the flags.
struct DefinitionSite {
    std::filesystem::path executable;  // the running zelk_brevan
    std::string socket_base;           // `socket_base_dir()`, taken as text
};

// The definition for the running executable (/proc/self/exe) and the
// socket base directory of the environment.
DefinitionResult build_service_definition(const ServiceFlags& flags);

// The same for a given site. Fails, sending nothing anywhere, when the
// executable has no parent directory, when the executables' paths or a flag
// value could not stand unquoted in a command line.
DefinitionResult build_service_definition(const ServiceFlags& flags, const DefinitionSite& site);

}  // namespace zelk_brevan
