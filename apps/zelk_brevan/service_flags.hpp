// The options that --start forwards to the services it starts.
#pragma once

#include <optional>
#include <string>

namespace zelk_brevan {

struct ServiceFlags {
    std::string auth_mode{};            // --auth-mode, unchanged (possibly empty)
    std::optional<std::string> dist{};  // --dist, when given
    bool seed_dev_users = false;        // --seed-dev-users

    bool operator==(const ServiceFlags&) const = default;
};

}  // namespace zelk_brevan
