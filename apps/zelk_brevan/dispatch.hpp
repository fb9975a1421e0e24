// From a parsed subcommand to its one API call and the printed result.
#pragma once

#include <boost/asio/awaitable.hpp>

#include "zelk_brevan/app.hpp"
#include "zelk_brevan/cli.hpp"
#include "zelk_brevan_sdk/client.hpp"

namespace zelk_brevan {

// Builds the params of `command`'s row, makes the row's one call on `client`
// and prints its result with `print_json_text`. The transport's error comes back
// as the program's error with the same text and no causes. Options that the
// server's API cannot carry are named on standard error, one warning line
// each, before the call. `client` must outlive the returned task.
boost::asio::awaitable<zelk::Result<void>> dispatch(const zelk_brevan_sdk::ZelkBrevanClient& client, Command command);

}  // namespace zelk_brevan
