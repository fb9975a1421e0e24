// Reading an HTTP/1.1 reply within one deadline, shared by both kinds of
// endpoint. The parser is fed by hand from a buffer of fixed size, so that
// neither the time nor the memory an exchange takes is the server's choice:
// every read races the exchange's deadline, the bytes the parser has not
// taken yet never outgrow a reply head and one read, and the body's memory
// grows with the bytes that have arrived, whatever length was declared.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/optional/optional.hpp>

#include "openrpc/reply_body.hpp"
#include "openrpc/transport.hpp"

namespace openrpc {

// The body of a reply without a declared length, as the parser puts it
// together: a ReplyBody that grows with each piece, up to the body limit.
struct GrowingBody {
    struct value_type {
        ReplyBody bytes;
        std::size_t limit = 0;
    };

    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(const boost::optional<std::uint64_t>&, boost::system::error_code& ec) { ec = {}; }

        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, boost::system::error_code& ec) {
            std::size_t n = 0;
            for (boost::asio::const_buffer b : boost::beast::buffers_range_ref(buffers)) {
                body_.bytes.append({static_cast<const char*>(b.data()), b.size()}, body_.limit);
                n += b.size();
            }
            ec = {};
            return n;
        }

        void finish(boost::system::error_code& ec) { ec = {}; }

    private:
        value_type& body_;
    };
};

using ReplyParser = boost::beast::http::response_parser<GrowingBody>;

// The largest reply head (status line and headers) that is accepted.
inline constexpr std::uint32_t max_head_bytes = 64 * 1024;

// What one read asks the connection for, at most.
inline constexpr std::size_t read_size = 64 * 1024;

// How one step of the exchange ended, and what it moved.
struct IoStep {
    boost::system::error_code ec;
    std::size_t bytes = 0;
};

// The one deadline of an exchange. Every step that can wait (connecting,
// writing, each read) races the same timer, so that no step, and no number
// of steps, can hold the exchange past it.
class Deadline {
public:
    Deadline(const boost::asio::any_io_executor& executor, std::chrono::milliseconds limit)
        : at_(std::chrono::steady_clock::now() + limit), timer_(executor, at_) {}

    bool passed() const noexcept { return std::chrono::steady_clock::now() >= at_; }

    // Runs one deferred operation (completing with an error code, and maybe a
    // byte count) against the timer: the first to finish wins, the other is
    // cancelled. A step that finished after the deadline is late as well:
    // when every read completes at once, as under a flood, the timer's
    // completion would always queue behind the read's and never win.
    template <class Operation>
    boost::asio::awaitable<IoStep> run(Operation operation) {
        namespace experimental = boost::asio::experimental;
        if (passed()) co_return IoStep{boost::beast::error::timeout, 0};
        auto done =
            co_await experimental::make_parallel_group(std::move(operation), timer_.async_wait(boost::asio::deferred))
                .async_wait(experimental::wait_for_one(), boost::asio::use_awaitable);
        IoStep step{std::get<1>(done), 0};
        if constexpr (std::is_same_v<std::tuple_element_t<2, decltype(done)>, std::size_t>)
            step.bytes = std::get<2>(done);
        if (std::get<0>(done)[0] == 1 || passed()) step.ec = boost::beast::error::timeout;
        co_return step;
    }

private:
    std::chrono::steady_clock::time_point at_;
    boost::asio::steady_timer timer_;
};

// Bytes read from the connection that the parser has not taken yet. The
// parser takes whole elements only (a head, a chunk's size line with its
// extensions, the trailer block), so an element that never ends would grow
// a buffer without bound; this one holds a head and one read, and is full
// when such an element has outgrown it.
class ReadBuffer {
public:
    static constexpr std::size_t capacity = max_head_bytes + read_size;

    boost::asio::const_buffer unparsed() const noexcept { return {bytes_.get() + begin_, end_ - begin_}; }
    void consume(std::size_t n) noexcept { begin_ += n; }

    // Room for the next read, behind what is left; empty when full.
    boost::asio::mutable_buffer room() noexcept {
        if (begin_ > 0) {
            std::memmove(bytes_.get(), bytes_.get() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        return {bytes_.get() + end_, std::min(capacity - end_, read_size)};
    }
    void commit(std::size_t n) noexcept { end_ += n; }

private:
    std::unique_ptr<char[]> bytes_ = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// Reads one reply on a connected stream: its final head, then its body.
template <class Stream>
class ReplyReader {
public:
    ReplyReader(Stream& stream, Deadline& deadline, const Limits& limits)
        : stream_(stream), deadline_(deadline), limits_(limits) {}

    // Reads heads until the final one: interim replies (1xx other than 101)
    // carry no body and are followed by the real reply. The body limit
    // applies from the head on, so that a declared length over it fails at
    // once. A status below 100 is malformed, as one of four digits is.
    boost::asio::awaitable<boost::system::error_code> read_head() {
        for (;;) {
            parser_.emplace();
            parser_->header_limit(max_head_bytes);
            parser_->body_limit(limits_.max_body);
            auto ec = co_await parse_until([this] { return parser_->is_header_done(); });
            if (ec) co_return ec;
            unsigned status = status_code();
            if (status < 100) co_return boost::beast::http::error::bad_status;
            if (status >= 200 || status == 101) co_return ec;
        }
    }

    unsigned status_code() const { return parser_->get().result_int(); }

    // Reads the body, if there is one, into `body`. A chunk's metadata that
    // outgrows the read buffer fails with `buffer_overflow`.
    boost::asio::awaitable<boost::system::error_code> read_body(ReplyBody& body) {
        ReplyParser& parser = *parser_;
        if (auto length = parser.content_length(); length && !parser.is_done())
            co_return co_await read_sized_body(static_cast<std::size_t>(*length), body);
        if (!parser.is_done()) {
            parser.get().body().limit = limits_.max_body;
            // Whole chunks at a time, rather than one element per call.
            parser.eager(true);
            auto ec = co_await parse_until([&parser] { return parser.is_done(); });
            if (ec) co_return ec;
        }
        body = std::move(parser.get().body().bytes);
        body.fit();
        co_return boost::system::error_code{};
    }

private:
    // Gives the parser what the buffer holds, and reads more while it asks
    // for more, until `enough` holds.
    template <class Enough>
    boost::asio::awaitable<boost::system::error_code> parse_until(Enough enough) {
        namespace http = boost::beast::http;
        for (;;) {
            while (!enough() && buffer_.unparsed().size() > 0) {
                boost::system::error_code ec;
                std::size_t used = parser_->put(buffer_.unparsed(), ec);
                buffer_.consume(used);
                if (ec == http::error::need_more || (!ec && used == 0)) break;
                if (ec) co_return ec;
            }
            if (enough()) co_return boost::system::error_code{};

            boost::asio::mutable_buffer room = buffer_.room();
            if (room.size() == 0) co_return http::error::buffer_overflow;
            IoStep read = co_await deadline_.run(stream_.async_read_some(room, boost::asio::deferred));
            buffer_.commit(read.bytes);
            if (read.ec == boost::asio::error::eof) {
                // The close ends a body without a length; anything else it
                // cuts short.
                if (!parser_->got_some()) co_return http::error::end_of_stream;
                boost::system::error_code ec;
                parser_->put_eof(ec);
                if (ec) co_return ec;
                continue;
            }
            if (read.ec) co_return read.ec;
        }
    }

    // The body of a reply that declares its length, read straight into the
    // body's memory: the parser would copy it through the buffer piece by
    // piece, which on a large reply cost more than the reading itself. The
    // declared length only caps the body; its memory grows with what has
    // arrived, so a peer that declares far more than it sends is not given
    // memory for it. The bytes that came with the head go first, then each
    // read fills what the last growth gave.
    boost::asio::awaitable<boost::system::error_code> read_sized_body(std::size_t length, ReplyBody& body) {
        boost::asio::const_buffer with_head = buffer_.unparsed();
        std::size_t have = std::min(length, with_head.size());
        body.append({static_cast<const char*>(with_head.data()), have}, length);
        buffer_.consume(have);
        while (body.size() < length) {
            std::span<char> room = body.room(length - body.size());
            IoStep read = co_await deadline_.run(
                boost::asio::async_read(stream_, boost::asio::buffer(room.data(), room.size()), boost::asio::deferred));
            body.commit(read.bytes);
            if (read.ec) co_return read.ec;
        }
        co_return boost::system::error_code{};
    }

    Stream& stream_;
    Deadline& deadline_;
    const Limits& limits_;
    ReadBuffer buffer_;
    std::optional<ReplyParser> parser_;
};

}  // namespace openrpc
