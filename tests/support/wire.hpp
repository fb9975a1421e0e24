// Exact bytes that suites on both sides of the transport expect on the wire.
#pragma once

#include <string>
#include <string_view>

namespace zelk_test {

// A successful reply whose result is {"ok":true}.
inline const std::string ok_reply = R"({"jsonrpc":"2.0","result":{"ok":true},"id":1})";

// The whole first request of a transport calling "channel.get" with
// {"id":7}: the request line, the headers in their order, and the body.
inline constexpr std::string_view channel_get_id_7_request =
    "POST /rpc HTTP/1.1\r\n"
    "content-type: application/json\r\n"
    "host: localhost\r\n"
    "content-length: 65\r\n"
    "\r\n"
    R"({"jsonrpc":"2.0","method":"channel.get","params":{"id":7},"id":1})";

}  // namespace zelk_test
