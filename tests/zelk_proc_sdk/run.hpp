// Runs one operation of the supervisor client to completion on a fresh
// runtime, the way the program's entry point does.
#pragma once

#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

namespace zelk_proc_sdk_test {

template <class T>
T run(boost::asio::awaitable<T> operation) {
    boost::asio::io_context io;
    std::optional<T> out;
    // The result lands in `out` from inside the coroutine, so T needs no
    // default constructor.
    boost::asio::co_spawn(
        io,
        [&out, op = std::move(operation)]() mutable -> boost::asio::awaitable<void> {
            out.emplace(co_await std::move(op));
        },
        [](std::exception_ptr e) {
            if (e) std::rethrow_exception(e);
        });
    io.run();
    return std::move(*out);
}

}  // namespace zelk_proc_sdk_test
