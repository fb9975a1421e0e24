// Reading an HTTP/1.1 reply head, shared by both kinds of endpoint.
#pragma once

#include <cstdint>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include "openrpc/transport.hpp"

namespace openrpc {

using ReplyParser = boost::beast::http::response_parser<boost::beast::http::string_body>;

// The largest reply head (status line and headers) that is accepted.
inline constexpr std::uint32_t max_head_bytes = 64 * 1024;

// Reads heads until the final one: interim replies (1xx other than 101)
// carry no body and are followed by the real reply. The body limit applies
// from the head on, so that a declared length over it fails at once.
template <class Stream>
boost::asio::awaitable<boost::system::error_code> read_final_head(Stream& stream, boost::beast::flat_buffer& buffer,
                                                                  std::optional<ReplyParser>& parser,
                                                                  const Limits& limits) {
    for (;;) {
        parser.emplace();
        parser->header_limit(max_head_bytes);
        parser->body_limit(limits.max_body);
        auto [ec, n] = co_await boost::beast::http::async_read_header(
            stream, buffer, *parser, boost::asio::as_tuple(boost::asio::use_awaitable));
        (void)n;
        if (ec) co_return ec;
        unsigned status = parser->get().result_int();
        if (status < 100 || status >= 200 || status == 101) {
            // A body of unknown length grows as it arrives, and each growth
            // copies it: near the cap the old and the new copy would both be
            // resident, close to twice the cap. Reserving the cap costs only
            // address space; pages are touched as the body fills them.
            if (!parser->content_length() && !parser->is_done()) parser->get().body().reserve(limits.max_body);
            co_return ec;
        }
    }
}

// Reads the rest of the body, if there is one.
template <class Stream>
boost::asio::awaitable<boost::system::error_code> read_body(Stream& stream, boost::beast::flat_buffer& buffer,
                                                            ReplyParser& parser) {
    if (parser.is_done()) co_return boost::system::error_code{};
    auto [ec, n] = co_await boost::beast::http::async_read(stream, buffer, parser,
                                                           boost::asio::as_tuple(boost::asio::use_awaitable));
    (void)n;
    co_return ec;
}

}  // namespace openrpc
