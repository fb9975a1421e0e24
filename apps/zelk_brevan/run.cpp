// The run of an API subcommand: connect, then the command's one call.
#include <utility>

#include "zelk_brevan/app.hpp"
#include "zelk_brevan/dispatch.hpp"
#include "zelk_brevan/socket_dir.hpp"
#include "zelk_brevan_sdk/client.hpp"

namespace zelk_brevan {

boost::asio::awaitable<zelk::Result<void>> run_subcommand(Cli& cli, openrpc::Limits limits) {
    // Connecting comes before the command is looked at, so every subcommand
    // fails the same way when no server listens on the socket.
    // A socket in the default place may have been made by another local
    // user (with HOME unset the place is under /tmp); one whose place the
    // user named, by --socket or ZELK_SOCKET_DIR, is theirs to trust.
    const bool named = cli.socket_given || socket_dir_named();
    auto client = co_await zelk_brevan_sdk::ZelkBrevanClient::connect_socket(
        cli.socket, named ? openrpc::PeerCheck::None : openrpc::PeerCheck::OwnUserOrRoot);
    if (!client) co_return std::unexpected(zelk::Error(client.error().text()));
    client->set_limits(limits);
    co_return co_await dispatch(*client, std::move(*cli.command));
}

}  // namespace zelk_brevan
