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

// Where a field's value stands in well-formed text. A text's end and its
// escapes are noted when it is first stepped over, so that printing it
// does not scan it again.
struct Place {
    std::size_t at = absent;
    std::size_t end = 0;
    bool escaped = false;
};

// Steps over the value at the cursor, noting in `place` (when there is one)
// where it ends.
inline void step_over(Scanner& s, Place* place) {
    if (!place) {
        s.skip_value();
        return;
    }
    place->escaped = false;
    if (s.peek() == '"')
        place->escaped = s.string().escaped;
    else
        s.skip_value();
    place->end = s.offset();
}

// Each of these takes the value at the cursor of a scanner over well-formed
// text and leaves the cursor just after it.
template <class T>
std::optional<Error> decide(Scanner& s);
template <class T>
void print(Scanner& s, Printer& p);
template <class T>
T read(Scanner& s);

// One field's value by its presence: null is absent where that is allowed.
template <class M>
std::optional<Error> decide_member(std::string_view text, const Place& place) {
    if constexpr (!Presence<M>::required) {
        if (text[place.at] == 'n') return std::nullopt;
    }
    using Inner = typename Presence<M>::Inner;
    // The common cases are decided from the token alone: a text by its first
    // byte, an integer by its digits.
    if constexpr (std::is_same_v<Inner, std::string>) {
        if (text[place.at] == '"') return std::nullopt;
    } else if constexpr (std::is_same_v<Inner, std::int64_t> || std::is_same_v<Inner, std::uint64_t>) {
        if (place.end > place.at &&
            short_integer(text.substr(place.at, place.end - place.at), std::is_same_v<Inner, std::int64_t>))
            return std::nullopt;
    }
    Scanner s(text, place.at);
    return decide<Inner>(s);
}

template <class M>
void print_member(std::string_view name, std::string_view text, const Place& place, Printer& p) {
    if constexpr (!Presence<M>::required) {
        // Reading never gives a nullable field its null state, so null is
        // left out like an absent field.
        if (text[place.at] == 'n') return;
    }
    using Inner = typename Presence<M>::Inner;
    if constexpr (std::is_same_v<Inner, std::string>) {
        const std::string_view body = text.substr(place.at + 1, place.end - place.at - 2);
        if (!place.escaped) {
            p.w.raw_member(name, body, true);
            return;
        }
        p.w.raw_key(name);
        p.w.escaped_string(body);
    } else if constexpr (std::is_same_v<Inner, std::int64_t> || std::is_same_v<Inner, std::uint64_t>) {
        // A JSON integer in range is already in its written form.
        p.w.raw_member(name, text.substr(place.at, place.end - place.at), false);
    } else {
        p.w.raw_key(name);
        Scanner s(text, place.at);
        print<Inner>(s, p);
    }
}

template <class M>
void read_member(M& member, std::string_view text, const Place& place) {
    if constexpr (!Presence<M>::required) {
        if (text[place.at] == 'n') {
            member = M{};
            return;
        }
    }
    Scanner s(text, place.at);
    member = read<typename Presence<M>::Inner>(s);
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

    // Names are written as they are, and compared in place, so they must
    // need no escaping.
    static_assert([] {
        for (std::string_view name : names)
            for (char c : name)
                if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
        return true;
    }());

    using Decide = std::optional<Error> (*)(std::string_view, const Place&);
    using Print = void (*)(std::string_view, const Place&, Printer&);
    using Read = void (*)(T&, std::string_view, const Place&);

    static constexpr std::array<Decide, count> deciders = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Decide, count>{&decide_member<Member<I>>...};
    }
    (std::make_index_sequence<count>{});

    static constexpr std::array<Print, count> printers = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Print, count>{[](std::string_view text, const Place& place, Printer& p) {
            print_member<Member<I>>(names[I], text, place, p);
        }...};
    }
    (std::make_index_sequence<count>{});

    static constexpr std::array<Read, count> readers = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Read, count>{[](T& out, std::string_view text, const Place& place) {
            read_member(out.*(std::get<I>(fields).member), text, place);
        }...};
    }
    (std::make_index_sequence<count>{});

    // The field that replies usually list after field `last`: they list
    // fields in declaration order.
    static constexpr std::size_t after(std::size_t last) { return last + 1 < count ? last + 1 : 0; }

    // The field whose name is `key`, or `absent`; the search starts with the
    // field after `last`.
    static std::size_t find(std::string_view key, std::size_t last) {
        for (std::size_t k = 0, i = after(last); k < count; ++k, i = after(i))
            if (names[i].size() == key.size() && same_bytes(names[i].data(), key.data(), key.size())) return i;
        return absent;
    }
    static std::size_t find(const RawString& key, std::size_t last) {
        if (!key.escaped) return find(key.body, last);  // the usual case, without a string
        std::string decoded;
        return find(unescaped(key, decoded), last);
    }
};

// Where each field's value stands in a record's text: its last occurrence in
// the object form, its position in the array form.
template <Record T>
struct FieldPlaces {
    using Table = FieldTable<T>;

    std::array<Place, Table::count> places{};
    bool object = true;
    std::size_t elements = 0;             // the array form's length
    std::size_t last = Table::count - 1;  // the field whose member came last

    // Notes one member or element whose value starts at `at`; gives its
    // place, where the value's end is to be noted, or nullptr for a member
    // the record does not know.
    Place* member(std::size_t field, std::size_t at) {
        if (field == absent) return nullptr;
        places[field].at = at;
        last = field;
        return &places[field];
    }
    Place* member(const RawString& key, std::size_t at) { return member(Table::find(key, last), at); }
    Place* element(std::size_t at) {
        Place* place = elements < Table::count ? &places[elements] : nullptr;
        if (place) place->at = at;
        ++elements;
        return place;
    }

    // The record at the cursor of a scanner over well-formed text.
    static FieldPlaces scan(Scanner& s) {
        FieldPlaces out;
        out.object = s.peek() == '{';
        s.enter();
        if (out.object) {
            for (bool first = true; s.next_member(first); first = false) {
                const std::size_t expected = Table::after(out.last);
                const std::size_t field =
                    Table::count > 0 && s.skip_key(Table::names[expected]) ? expected : Table::find(s.key(), out.last);
                step_over(s, out.member(field, s.peek() ? s.offset() : absent));
            }
        } else {
            for (bool first = true; s.next_element(first); first = false) step_over(s, out.element(s.offset()));
        }
        return out;
    }

    // What the tree's reading of the record says of these places.
    std::optional<Error> decide(std::string_view text) const {
        if (object) {
            for (std::size_t i : Table::by_name)
                if (places[i].at != absent)
                    if (std::optional<Error> e = Table::deciders[i](text, places[i])) return e;
            for (std::size_t i = 0; i < Table::count; ++i)
                if (Table::required[i] && places[i].at == absent) return missing_field(Table::names[i]);
            return std::nullopt;
        }
        for (std::size_t i = 0; i < Table::count && i < elements; ++i)
            if (std::optional<Error> e = Table::deciders[i](text, places[i])) return e;
        if (elements < Table::count)
            return invalid_length(elements, struct_length_expectation(T::json_name, Table::count));
        if (elements > Table::count) return invalid_length(elements, fewer_elements);
        return std::nullopt;
    }
};

// The value of a type with a codec of its own, through its tree.
template <class T>
std::expected<T, Error> read_through_tree(Scanner& s) {
    const std::size_t at = s.peek() ? s.offset() : s.text().size();
    s.skip_value();
    Reader r(s.text().substr(at, s.offset() - at), Utf8::Valid);
    auto v = r.value();
    if (!v) return std::unexpected(std::move(v.error()));
    return Codec<T>::read(std::move(*v));
}

template <class T>
std::optional<Error> decide(Scanner& s) {
    const unsigned char first = s.peek();
    const std::size_t at = s.offset();
    if (first == 0) return Error{std::string(msg::eof_value), {}};
    if constexpr (std::is_same_v<T, Value>) {
        s.skip_value();
        return std::nullopt;
    } else if constexpr (is_scalar_codec<T>) {
        s.skip_value();
        if constexpr (std::is_same_v<T, std::string>) {
            if (first == '"') return std::nullopt;
        }
        auto r = Codec<T>::read(scalar_at(s.text(), at));
        if (!r) return std::move(r.error());
        return std::nullopt;
    } else if constexpr (is_list<T>) {
        if (first != '[') {
            s.skip_value();
            return invalid_type(scalar_at(s.text(), at), sequence_expectation);
        }
        s.enter();
        std::optional<Error> fault;
        for (bool more = s.next_element(true); more; more = s.next_element(false)) {
            if (fault)
                s.skip_value();
            else
                fault = decide<typename T::value_type>(s);
        }
        return fault;
    } else if constexpr (Record<T>) {
        if (first != '{' && first != '[') {
            s.skip_value();
            return invalid_type(scalar_at(s.text(), at), struct_expectation(T::json_name));
        }
        return FieldPlaces<T>::scan(s).decide(s.text());
    } else {
        auto r = read_through_tree<T>(s);
        if (!r) return std::move(r.error());
        return std::nullopt;
    }
}

template <class T>
void print(Scanner& s, Printer& p) {
    s.peek();
    if constexpr (std::is_same_v<T, std::string>) {
        RawString raw = s.string();
        p.w.string_body(raw.body, raw.escaped);
    } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
        // A JSON integer in range is already in its written form.
        p.w.raw_scalar(s.scalar());
    } else if constexpr (std::is_same_v<T, bool>) {
        p.w.boolean(s.scalar() == "true");
    } else if constexpr (std::is_same_v<T, double>) {
        const std::size_t at = s.offset();
        s.skip_value();
        p.w.floating(scalar_at(s.text(), at).to_double());
    } else if constexpr (std::is_same_v<T, Value>) {
        s = Scanner(s.text(), write_value_text(s.text(), s.offset(), p.w, p.scratch));
    } else if constexpr (is_list<T>) {
        s.enter();
        p.w.begin_array();
        for (bool more = s.next_element(true); more; more = s.next_element(false)) print<typename T::value_type>(s, p);
        p.w.end_array();
    } else if constexpr (Record<T>) {
        using Table = FieldTable<T>;
        const FieldPlaces<T> places = FieldPlaces<T>::scan(s);
        p.w.begin_object();
        for (std::size_t i = 0; i < Table::count; ++i)
            if (places.places[i].at != absent) Table::printers[i](s.text(), places.places[i], p);
        p.w.end_object();
    } else {
        Codec<T>::write(*read_through_tree<T>(s), p.w);
    }
}

template <class T>
T read(Scanner& s) {
    s.peek();
    if constexpr (is_scalar_codec<T>) {
        const std::size_t at = s.offset();
        s.skip_value();
        return *Codec<T>::read(scalar_at(s.text(), at));
    } else if constexpr (std::is_same_v<T, Value>) {
        const std::size_t at = s.offset();
        s.skip_value();
        Reader r(s.text().substr(at, s.offset() - at), Utf8::Valid);
        return *r.value();
    } else if constexpr (is_list<T>) {
        T out;
        s.enter();
        for (bool more = s.next_element(true); more; more = s.next_element(false))
            out.push_back(read<typename T::value_type>(s));
        return out;
    } else if constexpr (Record<T>) {
        using Table = FieldTable<T>;
        const FieldPlaces<T> places = FieldPlaces<T>::scan(s);
        T out{};
        for (std::size_t i = 0; i < Table::count; ++i)
            if (places.places[i].at != absent) Table::readers[i](out, s.text(), places.places[i]);
        return out;
    } else {
        return *read_through_tree<T>(s);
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
    // A generic value takes whatever is well-formed.
    if (fault || std::is_same_v<T, Value>) return skip();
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
            using Table = detail::FieldTable<T>;
            detail::FieldPlaces<T> places;
            if (next == '{') {
                if (auto entered = r.enter_object(); !entered) return entered;
                for (bool first = true;; first = false) {
                    const std::string_view expected = Table::count > 0 ? Table::names[Table::after(places.last)] : "";
                    auto key = r.next_raw_key(first, expected);
                    if (!key) return std::unexpected(std::move(key.error()));
                    if (!*key) break;
                    if (auto colon = r.colon(); !colon) return colon;
                    r.peek_token();
                    detail::Place* place = places.member(**key, r.offset());
                    if (auto v = skip(); !v) return v;
                    if (place) place->end = r.offset();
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
                    detail::Place* place = places.element(r.offset());
                    if (auto v = skip(); !v) return v;
                    if (place) place->end = r.offset();
                }
                if (auto left = r.leave_array(); !left) return left;
            }
            fault = places.decide(r.text());
            return {};
        }
    }
    if (auto v = skip(); !v) return v;
    detail::Scanner s(r.text(), start);
    fault = detail::decide<T>(s);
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
    detail::print<T>(s, p);
}

// Reads T from a text already known to hold one well-formed value (a reader
// has checked it), giving what `from_value` gives for the parsed value.
template <class T>
std::expected<T, Error> from_checked_text(std::string_view text) {
    detail::Scanner decided(text);
    if (std::optional<Error> e = detail::decide<T>(decided)) return std::unexpected(std::move(*e));
    detail::Scanner s(text);
    return detail::read<T>(s);
}

}  // namespace json
