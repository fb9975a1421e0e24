// Every type that `Codec` reads from a tree, read instead straight from its
// JSON text, with the same outcome: the same value, or the same error text.
//
//   check<T>(text)             reads the text once, refusing malformed JSON
//                              with the reader's positioned errors, and
//                              decides whether the value reads as T;
//   print<T>(checked, writer)  writes what `Codec<T>::write` would write for
//                              the T that the checked text reads as;
//   from_checked_text<T>(text) builds that T from well-formed text.
//
// No tree is built except for a generic `Value` (which is one) or a type
// with a codec of its own. A record is decided from where the last
// occurrence of each of its fields stands in the text, which is all the
// tree's reading depends on: members are judged in ascending key order with
// the last of a repeated key winning, then required fields are looked for in
// declaration order; the array form is judged by position. The same
// positions drive the printing and the building of records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/error.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/scan.hpp"
#include "json/value.hpp"
#include "json/value_text.hpp"
#include "json/writer.hpp"

namespace json {

namespace detail {

// Codecs whose values are scalars: a container in their place is refused
// without being looked into.
template <class T>
inline constexpr bool is_scalar_codec =
    std::is_same_v<T, std::string> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t> ||
    std::is_same_v<T, bool> || std::is_same_v<T, double>;

template <class T>
inline constexpr bool is_list = IsList<T>::value;

inline constexpr std::size_t absent = std::numeric_limits<std::size_t>::max();

// What a text printer carries from one value to the next.
struct Printer {
    Writer& w;
    ValueTextScratch scratch;
};

template <class T>
std::optional<Error> decide_at(std::string_view text, std::size_t at);
template <class T>
void print_at(std::string_view text, std::size_t at, Printer& p);
template <class T>
T read_at(std::string_view text, std::size_t at);

// One field's value by its presence: null is absent where that is allowed.
template <class M>
std::optional<Error> decide_member(std::string_view text, std::size_t at) {
    if constexpr (!Presence<M>::required) {
        if (text[at] == 'n') return std::nullopt;
    }
    return decide_at<typename Presence<M>::Inner>(text, at);
}

template <class M>
void print_member(std::string_view name, std::string_view text, std::size_t at, Printer& p) {
    if constexpr (!Presence<M>::required) {
        // Reading never gives a nullable field its null state, so null is
        // left out like an absent field.
        if (text[at] == 'n') return;
    }
    p.w.raw_key(name);
    print_at<typename Presence<M>::Inner>(text, at, p);
}

template <class M>
void read_member_at(M& member, std::string_view text, std::size_t at) {
    if constexpr (!Presence<M>::required) {
        if (text[at] == 'n') {
            member = M{};
            return;
        }
    }
    member = read_at<typename Presence<M>::Inner>(text, at);
}

// A record's field list as tables, so that a field found by its key at run
// time reaches the code of its own type.
template <Record T>
struct FieldTable {
    static constexpr auto& fields = Codec<T>::fields;
    static constexpr std::size_t count = Codec<T>::field_count;

    template <std::size_t I>
    using Member = std::remove_cvref_t<decltype(std::declval<T&>().*(std::get<I>(fields).member))>;

    static constexpr std::array<std::string_view, count> names = [] {
        std::array<std::string_view, count> out{};
        std::size_t i = 0;
        std::apply([&](const auto&... f) { ((out[i++] = f.name), ...); }, fields);
        return out;
    }();

    // Field indices in ascending byte order of their names: the order in
    // which the tree holds an object's members.
    static constexpr std::array<std::size_t, count> by_name = [] {
        std::array<std::size_t, count> out{};
        for (std::size_t i = 0; i < count; ++i) out[i] = i;
        for (std::size_t i = 1; i < count; ++i)
            for (std::size_t j = i; j > 0 && names[out[j]] < names[out[j - 1]]; --j) std::swap(out[j], out[j - 1]);
        return out;
    }();

    static constexpr std::array<bool, count> required = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<bool, count>{Presence<Member<I>>::required...};
    }
    (std::make_index_sequence<count>{});

    // Names are written as they are, so they must need no escaping.
    static_assert([] {
        for (std::string_view name : names)
            for (char c : name)
                if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
        return true;
    }());

    using Decide = std::optional<Error> (*)(std::string_view, std::size_t);
    using Print = void (*)(std::string_view, std::size_t, Printer&);
    using Read = void (*)(T&, std::string_view, std::size_t);

    static constexpr std::array<Decide, count> deciders = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Decide, count>{&decide_member<Member<I>>...};
    }
    (std::make_index_sequence<count>{});

    static constexpr std::array<Print, count> printers = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Print, count>{[](std::string_view text, std::size_t at, Printer& p) {
            print_member<Member<I>>(names[I], text, at, p);
        }...};
    }
    (std::make_index_sequence<count>{});

    static constexpr std::array<Read, count> readers = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Read, count>{[](T& out, std::string_view text, std::size_t at) {
            read_member_at(out.*(std::get<I>(fields).member), text, at);
        }...};
    }
    (std::make_index_sequence<count>{});

    // The field whose name is `key`, or `absent`. Replies usually list the
    // fields in declaration order, so the search starts after the last one.
    static std::size_t find(std::string_view key, std::size_t after) {
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t i = after + 1 + k;
            if (i >= count) i -= count;
            if (names[i] == key) return i;
        }
        return absent;
    }
    static std::size_t find(const RawString& key, std::size_t after) {
        if (!key.escaped) return find(key.body, after);
        std::string decoded;
        append_unescaped(decoded, key.body);
        return find(decoded, after);
    }
};

// Where each field's value stands in a record's text: its last occurrence in
// the object form, its position in the array form.
template <Record T>
struct FieldPlaces {
    std::array<std::size_t, FieldTable<T>::count> at;
    bool object = true;
    std::size_t elements = 0;  // the array form's length

    FieldPlaces() { at.fill(absent); }

    // Records one member or element whose value starts at `value_at`.
    void member(const RawString& key, std::size_t value_at, std::size_t& last) {
        std::size_t i = FieldTable<T>::find(key, last);
        if (i == absent) return;
        at[i] = value_at;
        last = i;
    }
    void element(std::size_t value_at) {
        if (elements < at.size()) at[elements] = value_at;
        ++elements;
    }

    // In well-formed text.
    static FieldPlaces scan(std::string_view text, std::size_t pos) {
        FieldPlaces out;
        Scanner s(text, pos);
        out.object = s.peek() == '{';
        s.enter();
        if (out.object) {
            RawString key;
            std::size_t last = FieldTable<T>::count - 1;
            for (bool first = true; s.next_key(first, key); first = false) {
                out.member(key, s.offset(), last);
                s.skip_value();
            }
        } else {
            for (bool first = true; s.next_element(first); first = false) {
                out.element(s.offset());
                s.skip_value();
            }
        }
        return out;
    }

    // What the tree's reading of the record says of these places.
    std::optional<Error> decide(std::string_view text) const {
        using Table = FieldTable<T>;
        if (object) {
            for (std::size_t i : Table::by_name)
                if (at[i] != absent)
                    if (std::optional<Error> e = Table::deciders[i](text, at[i])) return e;
            for (std::size_t i = 0; i < Table::count; ++i)
                if (Table::required[i] && at[i] == absent) return missing_field(Table::names[i]);
            return std::nullopt;
        }
        for (std::size_t i = 0; i < Table::count && i < elements; ++i)
            if (std::optional<Error> e = Table::deciders[i](text, at[i])) return e;
        if (elements < Table::count)
            return invalid_length(elements, struct_length_expectation(T::json_name, Table::count));
        if (elements > Table::count) return invalid_length(elements, fewer_elements);
        return std::nullopt;
    }
};

// The value of a type with a codec of its own, through its tree.
template <class T>
std::expected<T, Error> read_through_tree(std::string_view text, std::size_t at) {
    Reader r(text.substr(at), Utf8::Valid);
    auto v = r.value();
    if (!v) return std::unexpected(std::move(v.error()));
    return Codec<T>::read(std::move(*v));
}

template <class T>
std::optional<Error> decide_at(std::string_view text, std::size_t at) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (text[at] == '"') return std::nullopt;
        return invalid_type(scalar_at(text, at), "a string");
    } else if constexpr (is_scalar_codec<T>) {
        auto r = Codec<T>::read(scalar_at(text, at));
        if (!r) return std::move(r.error());
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, Value>) {
        return std::nullopt;
    } else if constexpr (is_list<T>) {
        if (text[at] != '[') return invalid_type(scalar_at(text, at), sequence_expectation);
        Scanner s(text, at);
        s.enter();
        for (bool first = true; s.next_element(first); first = false) {
            if (std::optional<Error> e = decide_at<typename T::value_type>(text, s.offset())) return e;
            s.skip_value();
        }
        return std::nullopt;
    } else if constexpr (Record<T>) {
        if (text[at] != '{' && text[at] != '[')
            return invalid_type(scalar_at(text, at), struct_expectation(T::json_name));
        return FieldPlaces<T>::scan(text, at).decide(text);
    } else {
        auto r = read_through_tree<T>(text, at);
        if (!r) return std::move(r.error());
        return std::nullopt;
    }
}

template <class T>
void print_at(std::string_view text, std::size_t at, Printer& p) {
    if constexpr (std::is_same_v<T, std::string>) {
        RawString raw = Scanner(text, at).string();
        if (!raw.escaped) {
            p.w.raw_string(raw.body);
            return;
        }
        p.scratch.text.clear();
        append_unescaped(p.scratch.text, raw.body);
        p.w.string(p.scratch.text);
    } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
        // A JSON integer in range is already in its written form.
        p.w.raw_scalar(text.substr(at, scan_number(text, at).end - at));
    } else if constexpr (std::is_same_v<T, bool>) {
        p.w.boolean(text[at] == 't');
    } else if constexpr (std::is_same_v<T, double>) {
        p.w.floating(scalar_at(text, at).to_double());
    } else if constexpr (std::is_same_v<T, Value>) {
        write_value_text(text, at, p.w, p.scratch);
    } else if constexpr (is_list<T>) {
        Scanner s(text, at);
        s.enter();
        p.w.begin_array();
        for (bool first = true; s.next_element(first); first = false) {
            print_at<typename T::value_type>(text, s.offset(), p);
            s.skip_value();
        }
        p.w.end_array();
    } else if constexpr (Record<T>) {
        using Table = FieldTable<T>;
        const FieldPlaces<T> places = FieldPlaces<T>::scan(text, at);
        p.w.begin_object();
        for (std::size_t i = 0; i < Table::count; ++i)
            if (places.at[i] != absent) Table::printers[i](text, places.at[i], p);
        p.w.end_object();
    } else {
        Codec<T>::write(*read_through_tree<T>(text, at), p.w);
    }
}

template <class T>
T read_at(std::string_view text, std::size_t at) {
    if constexpr (is_scalar_codec<T>) {
        return *Codec<T>::read(scalar_at(text, at));
    } else if constexpr (std::is_same_v<T, Value>) {
        Reader r(text.substr(at), Utf8::Valid);
        return *r.value();
    } else if constexpr (is_list<T>) {
        T out;
        Scanner s(text, at);
        s.enter();
        for (bool first = true; s.next_element(first); first = false) {
            out.push_back(read_at<typename T::value_type>(text, s.offset()));
            s.skip_value();
        }
        return out;
    } else if constexpr (Record<T>) {
        using Table = FieldTable<T>;
        const FieldPlaces<T> places = FieldPlaces<T>::scan(text, at);
        T out{};
        for (std::size_t i = 0; i < Table::count; ++i)
            if (places.at[i] != absent) Table::readers[i](out, text, places.at[i]);
        return out;
    } else {
        return *read_through_tree<T>(text, at);
    }
}

}  // namespace detail

// Reads the value at the reader's cursor, refusing malformed text with the
// reader's own error, and decides whether it reads as T. The first reason it
// does not goes to `fault` (without a position, as the tree's reading gives
// it), and the rest of the value is then only checked to be well-formed; a
// `fault` already set on entry has the value only checked.
template <class T>
std::expected<void, Error> check_in(Reader& r, std::optional<Error>& fault) {
    auto skip = [&]() -> std::expected<void, Error> {
        if (auto v = r.skip_value(); !v) return std::unexpected(std::move(v.error()));
        return {};
    };
    if (fault) return skip();
    const std::optional<unsigned char> next = r.peek_token();
    const std::size_t start = r.offset();
    if constexpr (detail::is_list<T>) {
        if (next == '[') {
            if (auto entered = r.enter_array(); !entered) return entered;
            for (bool first = true;; first = false) {
                auto more = r.next_element(first);
                if (!more) return std::unexpected(std::move(more.error()));
                if (!*more) break;
                if (auto e = check_in<typename T::value_type>(r, fault); !e) return e;
            }
            return r.leave_array();
        }
    } else if constexpr (Record<T>) {
        // The record's own text, read once: each member checked to be
        // well-formed and its place noted, then the record decided from the
        // places.
        if (next == '{' || next == '[') {
            detail::FieldPlaces<T> places;
            if (next == '{') {
                if (auto entered = r.enter_object(); !entered) return entered;
                std::size_t last = detail::FieldTable<T>::count - 1;
                for (bool first = true;; first = false) {
                    auto key = r.next_raw_key(first);
                    if (!key) return std::unexpected(std::move(key.error()));
                    if (!*key) break;
                    if (auto colon = r.colon(); !colon) return colon;
                    r.peek_token();
                    places.member(**key, r.offset(), last);
                    if (auto v = skip(); !v) return v;
                }
                if (auto left = r.leave_object(); !left) return left;
            } else {
                places.object = false;
                if (auto entered = r.enter_array(); !entered) return entered;
                for (bool first = true;; first = false) {
                    auto more = r.next_element(first);
                    if (!more) return std::unexpected(std::move(more.error()));
                    if (!*more) break;
                    r.peek_token();
                    places.element(r.offset());
                    if (auto v = skip(); !v) return v;
                }
                if (auto left = r.leave_array(); !left) return left;
            }
            fault = places.decide(r.text());
            return {};
        }
    }
    if (auto v = skip(); !v) return v;
    fault = detail::decide_at<T>(r.text(), start);
    return {};
}

// `check_in` for one type, as a plain function.
using CheckIn = std::expected<void, Error> (*)(Reader&, std::optional<Error>&);

// Reads a whole text holding one value (white space around it allowed):
// malformed text gives the reader's positioned error, well-formed text that
// does not read as T the reason, without position.
template <class T>
std::expected<void, Error> check(std::string_view text, Utf8 utf8 = Utf8::Unchecked) {
    Reader r(text, utf8);
    std::optional<Error> fault;
    if (auto v = check_in<T>(r, fault); !v) return v;
    if (auto end = r.finish(); !end) return end;
    if (fault) return std::unexpected(std::move(*fault));
    return {};
}

// Writes the T that `checked` reads as; `check<T>` must have accepted the
// text (any other text gives meaningless output, though it is never read
// outside its bounds).
template <class T>
void print(std::string_view checked, Writer& w) {
    detail::Printer p{w, {}};
    detail::Scanner s(checked);
    s.peek();
    detail::print_at<T>(checked, s.offset(), p);
}

// Reads T from a text already known to hold one well-formed value (a reader
// has checked it), giving what `from_value` gives for the parsed value.
template <class T>
std::expected<T, Error> from_checked_text(std::string_view text) {
    detail::Scanner s(text);
    s.peek();
    if (s.offset() == text.size()) return std::unexpected(Error{std::string(msg::eof_value), {}});
    if (std::optional<Error> e = detail::decide_at<T>(text, s.offset())) return std::unexpected(std::move(*e));
    return detail::read_at<T>(text, s.offset());
}

}  // namespace json
