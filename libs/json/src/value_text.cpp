#include "json/value_text.hpp"

#include <algorithm>
#include <limits>

#include "json/reader.hpp"
#include "json/scan.hpp"

namespace json {

namespace detail {

namespace {

// Indexes the value at `at` into `tape`, in one pass; gives the offset just
// after the value.
std::size_t build_tape(std::string_view text, std::size_t at, std::vector<std::uint32_t>& tape) {
    tape.clear();
    // At most two entries per three bytes ("[]," or "{},"), so the tape never
    // grows by copying itself: growth would hold the old and the new tape at
    // once. Capacity that is never written costs no memory.
    tape.reserve((text.size() - at) / 3 * 2 + 4);
    Scanner s(text, at);
    std::vector<std::uint32_t> open;  // the entries of the containers not yet closed
    // Adds the value at the cursor; gives whether it opened a container.
    auto add_value = [&] {
        const unsigned char c = s.peek();
        tape.push_back(static_cast<std::uint32_t>(s.offset()));
        if (c == '[' || c == '{') {
            open.push_back(static_cast<std::uint32_t>(tape.size() - 1));
            tape.push_back(0);
            s.enter();
            return true;
        }
        s.skip_value();
        return false;
    };
    bool first = add_value();
    while (!open.empty()) {
        const std::uint32_t container = open.back();
        bool more;
        if (text[tape[container]] == '{') {
            RawString key;
            more = s.next_key(first, key);
            // The key's opening quote.
            if (more) tape.push_back(static_cast<std::uint32_t>(key.body.data() - text.data() - 1));
        } else {
            more = s.next_element(first);
        }
        if (!more) {
            tape[container + 1] = static_cast<std::uint32_t>(tape.size());
            open.pop_back();
            first = false;
            continue;
        }
        first = add_value();
    }
    return s.offset();
}

class TapeWriter {
public:
    TapeWriter(std::string_view text, Writer& w, ValueTextScratch& scratch)
        : text_(text), w_(w), scratch_(scratch), tape_(scratch.tape) {}

    // Writes the value at tape entry `i`; gives the entry after it.
    std::uint32_t write(std::uint32_t i) {
        const std::size_t at = tape_[i];
        switch (text_[at]) {
        case '[': {
            const std::uint32_t end = tape_[i + 1];
            w_.begin_array();
            for (std::uint32_t j = i + 2; j < end;) j = write(j);
            w_.end_array();
            return end;
        }
        case '{': return write_object(i);
        case '"': write_string(at); return i + 1;
        case 't': w_.boolean(true); return i + 1;
        case 'f': w_.boolean(false); return i + 1;
        case 'n': w_.null(); return i + 1;
        default: write_number(at); return i + 1;
        }
    }

private:
    std::uint32_t after(std::uint32_t i) const {
        const char c = text_[tape_[i]];
        return c == '[' || c == '{' ? tape_[i + 1] : i + 1;
    }

    std::string_view key_of(const MemberRef& m) const {
        return (m.decoded ? std::string_view(scratch_.keys) : text_).substr(m.key_at, m.key_size);
    }

    void write_string(std::size_t at) {
        RawString raw = Scanner(text_, at).string();
        w_.string_body(raw.body, raw.escaped);
    }

    // Integers keep their text, which is already the written form (no
    // leading zeros, no plus sign); every other number is a float.
    void write_number(std::size_t at) {
        NumberScan scan = scan_number(text_, at);
        if (scan.number.kind == Kind::Float)
            w_.floating(scan.number.float_value);
        else
            w_.raw_scalar(text_.substr(at, scan.end - at));
    }

    std::uint32_t write_object(std::uint32_t i) {
        const std::uint32_t end = tape_[i + 1];
        std::vector<MemberRef>& members = scratch_.members;
        const std::size_t base = members.size();
        const std::size_t keys_base = scratch_.keys.size();
        std::size_t count = 0;
        for (std::uint32_t j = i + 2; j < end; j = after(j + 1)) ++count;
        // Geometric growth still: inner objects that each ask for a little
        // more must not move the outer object's members every time.
        if (members.capacity() < base + count) members.reserve(std::max(base + count, 2 * members.capacity()));
        for (std::uint32_t j = i + 2; j < end; j = after(j + 1)) {
            RawString raw = Scanner(text_, tape_[j]).string();
            MemberRef m{0, 0, j + 1, raw.escaped};
            if (raw.escaped) {
                m.key_at = static_cast<std::uint32_t>(scratch_.keys.size());
                append_unescaped(scratch_.keys, raw.body);
                m.key_size = static_cast<std::uint32_t>(scratch_.keys.size() - m.key_at);
            } else {
                m.key_at = static_cast<std::uint32_t>(raw.body.data() - text_.data());
                m.key_size = static_cast<std::uint32_t>(raw.body.size());
            }
            members.push_back(m);
        }
        const auto first = members.begin() + static_cast<std::ptrdiff_t>(base);
        const auto ascending = [&](const MemberRef& a, const MemberRef& b) { return key_of(a) < key_of(b); };
        // Replies usually list their members in order, each once.
        std::size_t kept = members.size() - base;
        if (std::adjacent_find(first, members.end(), [&](const MemberRef& a, const MemberRef& b) {
                return !ascending(a, b);
            }) != members.end()) {
            // By key, and by position among equal keys, so that the last of
            // each key ends its run and is the one kept.
            std::sort(first, members.end(), [&](const MemberRef& a, const MemberRef& b) {
                const int order = key_of(a).compare(key_of(b));
                return order != 0 ? order < 0 : a.value < b.value;
            });
            auto out = first;
            for (auto it = first; it != members.end(); ++it) {
                auto next = std::next(it);
                if (next != members.end() && key_of(*next) == key_of(*it)) continue;
                *out++ = *it;
            }
            kept = static_cast<std::size_t>(out - first);
        }
        w_.begin_object();
        // By index: writing a member's value may add members of inner objects
        // and move the vector.
        for (std::size_t k = base; k < base + kept; ++k) {
            const MemberRef m = members[k];
            if (m.decoded)
                w_.key(key_of(m));
            else
                w_.raw_key(key_of(m));
            write(m.value);
        }
        w_.end_object();
        members.resize(base);
        scratch_.keys.resize(keys_base);
        return end;
    }

    std::string_view text_;
    Writer& w_;
    ValueTextScratch& scratch_;
    const std::vector<std::uint32_t>& tape_;
};

}  // namespace

std::size_t write_value_text(std::string_view text, std::size_t at, Writer& w, ValueTextScratch& scratch) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        // Beyond what the tape's offsets reach (far beyond any reply the
        // transport accepts): through the tree.
        Reader r(text.substr(at), Utf8::Valid);
        if (auto v = r.value()) w.value(*v);
        return at + r.offset();
    }
    const std::size_t end = build_tape(text, at, scratch.tape);
    TapeWriter(text, w, scratch).write(0);
    return end;
}

}  // namespace detail

std::string canonical_text(std::string_view text, Layout layout) {
    std::string out;
    // Usually about the size of the text it comes from.
    out.reserve(text.size());
    Writer w(out, layout);
    detail::ValueTextScratch scratch;
    detail::Scanner s(text);
    s.peek();
    detail::write_value_text(text, s.offset(), w, scratch);
    return out;
}

}  // namespace json
