// The socket targets of `ZelkProcFactoryBuilder::connect`, shared by
// `zelk_proc_factory` (which the program calls) and the builder (which lives
// with the URL transport in zelk_proc_sdk_url).
#pragma once

#include <string>

#include "zelk_proc_sdk/factory.hpp"

namespace zelk_proc_sdk::factory::detail {

// "failed to connect to default socket <path>: <transport error>" on failure.
Awaitable<Result<ZelkProcFactory>> connect_default_socket();

// "failed to connect to socket <path>: <transport error>" on failure.
Awaitable<Result<ZelkProcFactory>> connect_socket_path(std::string path);

}  // namespace zelk_proc_sdk::factory::detail
