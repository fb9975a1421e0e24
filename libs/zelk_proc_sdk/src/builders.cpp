/*
 * Turns a filled-in ServiceBuilder into the definition the supervisor takes: the service spec goes
 * inside the config, and the action specs are kept beside it.
 */
#include "zelk_proc_sdk/builders.hpp"

#include <optional>

namespace zelk_proc_sdk::builders {

namespace {

template <class T>
std::optional<T> unless_empty(T value) {
    // Empty means absent, so an unset field stays std::nullopt instead of holding an empty value.
    if (value.empty()) return std::nullopt;
    return value;
}

}  // namespace

// Rvalue-qualified because every field is moved out, leaving the builder unfit for further use.
ServiceBuildResult ServiceBuilder::build() && {
    ServiceBuildResult out;
    out.config.context_name = std::move(context);
    openrpc_client::ServiceSpec& service = out.config.service;
    service.name = std::move(name);
    service.description = unless_empty(std::move(description));
    service.status = unless_empty(std::move(status));
    service.class_ = unless_empty(std::move(class_));
    service.actions = unless_empty(std::move(action_names));
    // When critical is false, the field stays unset rather than becoming false.
    if (critical) service.critical = true;
    // The dependencies record exists only when one of its lists has entries. With only requires_
    // filled, after stays absent inside it.
    if (!requires_.empty() || !after.empty()) {
        service.dependencies.emplace();
        service.dependencies->requires_ = unless_empty(std::move(requires_));
        service.dependencies->after = unless_empty(std::move(after));
    }
    out.actions = std::move(actions);
    return out;
}

}  // namespace zelk_proc_sdk::builders
