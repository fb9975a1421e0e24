// The floor for `zelk_brevan message list` with a large reply: the same
// exchange and the same printed bytes, with simdjson doing the JSON work and
// nothing else in the way. It connects once and closes (the probe),
// connects again, POSTs the same request, reads the whole body into one
// buffer, checks it is UTF-8, reads the envelope, walks the result's
// messages and writes them pretty-printed exactly as zelk_brevan does, in
// writes of about 1 MiB.
//
//   reply_floor SOCKET_PATH            the whole job
//   reply_floor --read-only SOCKET_PATH  the exchange alone: the body is read and dropped
//
// Only for the benchmarks (bench/large_reply.sh); the program never links
// simdjson. It uses simdjson's On Demand front end, compiled for the
// processor it is built on (the build gives it -march=native), which reads
// the body in place and allocates least. It knows the one record it prints
// and refuses anything unusual with status 1, where zelk_brevan would report
// the fault (this simdjson has no test for text after the envelope, which
// zelk_brevan makes; the floor's replies have none).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <emmintrin.h>
#include <simdjson.h>

namespace {

namespace od = simdjson::ondemand;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "reply_floor: %s\n", what);
    std::exit(1);
}

int connect_to(const sockaddr_un& addr) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) < 0) fail("connect");
    return fd;
}

void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) fail("write");
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The reply body, read whole into one buffer with simdjson's padding after it.
struct Body {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

Body exchange(const char* socket_path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (std::strlen(socket_path) >= sizeof addr.sun_path) fail("socket path too long");
    std::strcpy(addr.sun_path, socket_path);
    ::close(connect_to(addr));
    int fd = connect_to(addr);

    static constexpr std::string_view request_body =
        R"({"jsonrpc":"2.0","method":"message.list","params":{"channel_id":1},"id":1})";
    std::string request =
        "POST /rpc HTTP/1.1\r\ncontent-type: application/json\r\nhost: localhost\r\ncontent-length: " +
        std::to_string(request_body.size()) + "\r\n\r\n" + std::string(request_body);
    write_all(fd, request.data(), request.size());

    // The head, and whatever of the body came with it.
    char head[65536];
    std::size_t have = 0;
    const char* end = nullptr;
    while (!end) {
        if (have == sizeof head) fail("head too large");
        ssize_t n = ::read(fd, head + have, sizeof head - have);
        if (n <= 0) fail("read head");
        have += static_cast<std::size_t>(n);
        end = static_cast<const char*>(memmem(head, have, "\r\n\r\n", 4));
    }
    std::size_t length = 0;
    bool found = false;
    for (const char* line = head; line < end; line = std::strstr(line, "\r\n") + 2) {
        if (strncasecmp(line, "content-length:", 15) == 0) {
            length = std::strtoull(line + 15, nullptr, 10);
            found = true;
        }
    }
    if (!found) fail("no content-length");

    Body body;
    body.size = length;
    body.data.reset(new char[length + simdjson::SIMDJSON_PADDING]);
    const std::size_t head_size = static_cast<std::size_t>(end - head) + 4;
    std::size_t got = std::min(have - head_size, length);
    std::memcpy(body.data.get(), head + head_size, got);
    while (got < length) {
        ssize_t n = ::read(fd, body.data.get() + got, length - got);
        if (n <= 0) fail("read body");
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    std::memset(body.data.get() + length, 0, simdjson::SIMDJSON_PADDING);
    return body;
}

// Pretty output in one buffer, handed to standard output about 1 MiB at a time.
class Out {
public:
    static constexpr std::size_t flush_at = std::size_t{1} << 20;

    Out() : buffer_(new char[capacity]) {}

    void append(std::string_view s) {
        if (size_ + s.size() > capacity) flush();
        if (s.size() > capacity) {
            write_all(STDOUT_FILENO, s.data(), s.size());
            return;
        }
        std::memcpy(buffer_.get() + size_, s.data(), s.size());
        size_ += s.size();
    }
    void put(char c) {
        if (size_ == capacity) flush();
        buffer_[size_++] = c;
    }
    void maybe_flush() {
        if (size_ >= flush_at) flush();
    }
    void flush() {
        write_all(STDOUT_FILENO, buffer_.get(), size_);
        size_ = 0;
    }

    // A JSON string, escaped as zelk_brevan escapes it.
    void quoted(std::string_view s) {
        static constexpr char hex[] = "0123456789abcdef";
        put('"');
        std::size_t run = 0;
        for (std::size_t i = next_escaped(s, 0); i < s.size(); i = next_escaped(s, i + 1)) {
            const auto c = static_cast<unsigned char>(s[i]);
            append(s.substr(run, i - run));
            run = i + 1;
            switch (c) {
            case '"': append("\\\""); break;
            case '\\': append("\\\\"); break;
            case '\b': append("\\b"); break;
            case '\f': append("\\f"); break;
            case '\n': append("\\n"); break;
            case '\r': append("\\r"); break;
            case '\t': append("\\t"); break;
            default: {
                const char seq[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
                append(std::string_view(seq, sizeof seq));
            }
            }
        }
        append(s.substr(run));
        put('"');
    }
    void integer(std::int64_t i) {
        char digits[24];
        auto r = std::to_chars(digits, digits + sizeof digits, i);
        append(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
    }

private:
    // The first byte at or after `i` that needs an escape, sixteen at a time.
    static std::size_t next_escaped(std::string_view s, std::size_t i) {
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i last_control = _mm_set1_epi8(0x1f);
        for (; i + 16 <= s.size(); i += 16) {
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
            __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, backslash)),
                                        _mm_cmpeq_epi8(_mm_min_epu8(b, last_control), b));
            if (int mask = _mm_movemask_epi8(hits)) return i + static_cast<std::size_t>(__builtin_ctz(mask));
        }
        for (; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c < 0x20 || c == '"' || c == '\\') return i;
        }
        return i;
    }

    static constexpr std::size_t capacity = flush_at + (std::size_t{64} << 10);
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0;
};

// A message's fields in the order they are written; the last occurrence of
// a key wins, and null or absent fields are left out.
enum Field { channel_id, content, created_at, deleted_at, edited_at, id, thread_id, updated_at, user_id, fields };
constexpr std::string_view names[fields] = {"channel_id", "content",   "created_at", "deleted_at", "edited_at",
                                            "id",         "thread_id", "updated_at", "user_id"};
constexpr bool is_text[fields] = {false, true, true, true, true, false, false, true, false};

struct Slot {
    bool present = false;
    std::string_view text;
    std::int64_t number = 0;
};

void print_message(od::object message, Out& out) {
    Slot slots[fields];
    for (auto member : message) {
        std::string_view key;
        if (member.unescaped_key().get(key)) fail("a malformed key");
        int f = 0;
        while (f < fields && names[f] != key) ++f;
        od::value value;
        if (member.value().get(value)) fail("a malformed value");
        if (f == fields) continue;
        Slot& slot = slots[f];
        if (value.is_null()) {
            slot.present = false;
            continue;
        }
        slot.present = true;
        if (is_text[f]) {
            if (value.get_string().get(slot.text)) fail("a text field is not a string");
        } else if (value.get_int64().get(slot.number)) {
            fail("an integer field is not an i64");
        }
    }
    bool first = true;
    out.append("  {");
    for (int f = 0; f < fields; ++f) {
        if (!slots[f].present) continue;
        out.append(first ? "\n    \"" : ",\n    \"");
        first = false;
        out.append(names[f]);
        out.append("\": ");
        if (is_text[f])
            out.quoted(slots[f].text);
        else
            out.integer(slots[f].number);
    }
    out.append(first ? "}" : "\n  }");
}

}  // namespace

int main(int argc, char** argv) {
    const bool read_only = argc == 3 && std::string_view(argv[1]) == "--read-only";
    if (argc != 2 && !read_only) {
        std::fprintf(stderr, "usage: %s [--read-only] SOCKET_PATH\n", argv[0]);
        return 2;
    }
    Body body = exchange(argv[argc - 1]);
    if (read_only) return 0;
    if (!simdjson::validate_utf8(body.data.get(), body.size)) fail("not UTF-8");

    od::parser parser;
    od::document doc;
    if (parser.iterate(body.data.get(), body.size, body.size + simdjson::SIMDJSON_PADDING).get(doc)) fail("not JSON");
    od::object envelope;
    if (doc.get_object().get(envelope)) fail("not a JSON object");
    bool have_id = false;
    bool have_jsonrpc = false;
    bool have_result = false;
    Out out;
    for (auto member : envelope) {
        std::string_view key;
        od::value value;
        if (member.unescaped_key().get(key) || member.value().get(value)) fail("a malformed member");
        if (key == "error") {
            if (!value.is_null()) fail("an error member");
        } else if (key == "jsonrpc") {
            std::string_view text;
            if (value.get_string().get(text)) fail("jsonrpc is not a string");
            have_jsonrpc = true;
        } else if (key == "id") {
            std::uint64_t id;
            if (value.get_uint64().get(id)) fail("id is not a u64");
            have_id = true;
        } else if (key == "result") {
            // Printed as it is walked: the floor's replies have nothing after
            // the result that could still refuse them, and it never holds
            // the output whole.
            od::array messages;
            if (value.get_array().get(messages)) fail("the result is not an array");
            bool first = true;
            out.put('[');
            for (auto element : messages) {
                od::object message;
                if (element.get_object().get(message)) fail("an element is not an object");
                out.append(first ? "\n" : ",\n");
                first = false;
                print_message(message, out);
                out.maybe_flush();
            }
            out.append(first ? "]" : "\n]");
            have_result = true;
        }
    }
    if (!have_result || !have_id || !have_jsonrpc) fail("an incomplete envelope");
    out.put('\n');
    out.flush();
    return 0;
}
