// Runs a coroutine to completion on an io_context of its own and gives its
// result, for tests that call asynchronous code from plain test bodies.
#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

namespace zelk_test {

namespace detail {
// Stores the result itself, so that T need not be default-constructible.
template <class T>
boost::asio::awaitable<void> store_result(boost::asio::awaitable<T> task, std::optional<T>& out) {
    out.emplace(co_await std::move(task));
}
}  // namespace detail

// A task that has not ended after `limit` fails the test with an exception
// instead of stalling the whole suite. The limit only proves that the task
// ends; tests bound their own waits far below it.
template <class T>
T run(boost::asio::awaitable<T> task, std::chrono::seconds limit = std::chrono::seconds(120)) {
    boost::asio::io_context context;
    std::optional<T> out;
    std::exception_ptr failure;
    bool done = false;
    boost::asio::co_spawn(context, detail::store_result(std::move(task), out), [&](std::exception_ptr e) {
        failure = e;
        done = true;
    });
    context.run_for(limit);
    if (failure) std::rethrow_exception(failure);
    if (!done) throw std::runtime_error("the operation did not end within " + std::to_string(limit.count()) + " s");
    return std::move(*out);
}

}  // namespace zelk_test
