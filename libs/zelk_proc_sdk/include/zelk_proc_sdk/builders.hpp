// Builders of a service definition: `ActionBuilder` prepares one action,
// `ServiceBuilder` collects the actions and the service's own settings, and
// `ServiceBuilder::build` turns them into what the registration sends.
// Operations consume the builder and return it changed, so calls chain; none
// checks a value (the supervisor judges them).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zelk_proc_sdk/openrpc_client/service_specs.hpp"

namespace zelk_proc_sdk::builders {

using openrpc_client::ActionSpec;
using openrpc_client::ServiceConfig;

// A whole definition: "action.set" for each action in order, then
// "service.set" for the config.
struct ServiceBuildResult {
    ServiceConfig config;
    std::vector<ActionSpec> actions;
    friend bool operator==(const ServiceBuildResult&, const ServiceBuildResult&) = default;
};

class ActionBuilder {
public:
    // Callers may read and set any field directly, and take it out when done.
    ActionSpec spec;

    ActionBuilder(std::string name, std::string script) {
        spec.name = std::move(name);
        spec.script = std::move(script);
    }

    ActionBuilder interpreter(std::string text) && {
        spec.interpreter = std::move(text);
        return std::move(*this);
    }
    ActionBuilder stop_signal(std::string signal) && {
        spec.stop_signal = std::move(signal);
        return std::move(*this);
    }
    // A key given again takes the new value.
    ActionBuilder env(std::string key, std::string value) && {
        if (!spec.env) spec.env.emplace();
        spec.env->insert_or_assign(std::move(key), std::move(value));
        return std::move(*this);
    }
};

class ServiceBuilder {
public:
    // Callers may set any of these between construction and `build`.
    std::string context = "core";
    std::string name;
    std::string description;
    std::string status = "start";
    std::string class_ = "user";
    std::vector<std::string> action_names;
    std::vector<ActionSpec> actions;
    std::vector<std::string> requires_;
    std::vector<std::string> after;
    bool critical = false;

    explicit ServiceBuilder(std::string service_name) : name(std::move(service_name)) {}

    // Two actions of the same name are both kept.
    ServiceBuilder action(ActionSpec spec) && {
        action_names.push_back(spec.name);
        actions.push_back(std::move(spec));
        return std::move(*this);
    }

    // Empty texts and lists, and a false `critical`, become absent fields.
    ServiceBuildResult build() &&;
};

}  // namespace zelk_proc_sdk::builders
