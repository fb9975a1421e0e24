// Records described once: a record type lists its fields (name and member)
// and its JSON reader and writer follow from that list.
//
//   struct Workspace {
//       std::optional<std::int64_t> id;
//       std::optional<std::string> name;
//       static constexpr std::string_view json_name = "Workspace";
//       static constexpr auto json_fields() {
//           return std::tuple{json::field("id", &Workspace::id),
//                             json::field("name", &Workspace::name)};
//       }
//   };
//
// A field's presence follows from its member's type: `std::optional<T>` is
// optional, `json::Nullable<T>` is nullable, and a bare `T` is required.
// Its kind follows from `json::Codec<T>`, which any type can specialise.
#pragma once

#include <bitset>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/error.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace json {

// A field with three states: absent (left out), null (written as null) or a
// value. Reading never gives the null state.
template <class T>
class Nullable {
public:
    Nullable() = default;
    Nullable(T v) : value_(std::move(v)) {}
    Nullable(Null) : null_(true) {}

    bool absent() const noexcept { return !value_ && !null_; }
    bool is_null() const noexcept { return null_; }
    bool has_value() const noexcept { return value_.has_value(); }
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    const std::optional<T>& as_optional() const noexcept { return value_; }

    Nullable& operator=(T v) {
        value_ = std::move(v);
        null_ = false;
        return *this;
    }
    friend bool operator==(const Nullable&, const Nullable&) = default;

private:
    std::optional<T> value_;
    bool null_ = false;
};

template <class Owner, class M>
struct Field {
    std::string_view name;
    M Owner::*member;
};

template <class Owner, class M>
constexpr Field<Owner, M> field(std::string_view name, M Owner::*member) {
    return {name, member};
}

// The JSON form of one C++ type: `read` consumes a value, `write` appends.
template <class T>
struct Codec;

template <class T>
concept Record = requires {
    { T::json_name } -> std::convertible_to<std::string_view>;
    T::json_fields();
};

template <>
struct Codec<std::string> {
    static std::expected<std::string, Error> read(Value&& v) {
        if (v.kind() != Kind::String) return std::unexpected(invalid_type(v, "a string"));
        return std::move(v.as_string());
    }
    static void write(const std::string& s, Writer& w) { w.string(s); }
};

template <>
struct Codec<std::int64_t> {
    static std::expected<std::int64_t, Error> read(Value&& v) {
        switch (v.kind()) {
        case Kind::Negative: return v.as_negative();
        case Kind::Unsigned:
            if (v.as_unsigned() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return std::unexpected(invalid_value(v, "i64"));
            return static_cast<std::int64_t>(v.as_unsigned());
        default: return std::unexpected(invalid_type(v, "i64"));
        }
    }
    static void write(std::int64_t i, Writer& w) { w.integer(i); }
};

template <>
struct Codec<std::uint64_t> {
    static std::expected<std::uint64_t, Error> read(Value&& v) {
        switch (v.kind()) {
        case Kind::Unsigned: return v.as_unsigned();
        case Kind::Negative: return std::unexpected(invalid_value(v, "u64"));
        default: return std::unexpected(invalid_type(v, "u64"));
        }
    }
    static void write(std::uint64_t u, Writer& w) { w.unsigned_integer(u); }
};

template <>
struct Codec<bool> {
    static std::expected<bool, Error> read(Value&& v) {
        if (v.kind() != Kind::Bool) return std::unexpected(invalid_type(v, "a boolean"));
        return v.as_bool();
    }
    static void write(bool b, Writer& w) { w.boolean(b); }
};

template <>
struct Codec<double> {
    static std::expected<double, Error> read(Value&& v) {
        if (!v.is_number()) return std::unexpected(invalid_type(v, "f64"));
        return v.to_double();
    }
    static void write(double d, Writer& w) { w.floating(d); }
};

template <>
struct Codec<Value> {
    static std::expected<Value, Error> read(Value&& v) { return std::move(v); }
    static void write(const Value& v, Writer& w) { w.value(v); }
};

namespace detail {
inline constexpr std::string_view sequence_expectation = "a sequence";
}

// A list: the bare JSON array of its elements.
template <class E>
struct Codec<std::vector<E>> {
    static std::expected<std::vector<E>, Error> read(Value&& v) {
        if (v.kind() != Kind::Array) return std::unexpected(invalid_type(v, detail::sequence_expectation));
        std::vector<E> out;
        out.reserve(v.as_array().size());
        for (Value& element : v.as_array()) {
            auto e = Codec<E>::read(std::move(element));
            if (!e) return std::unexpected(std::move(e.error()));
            out.push_back(std::move(*e));
        }
        return out;
    }
    static void write(const std::vector<E>& list, Writer& w) {
        w.begin_array();
        for (const E& e : list) Codec<E>::write(e, w);
        w.end_array();
    }
};

// A map keyed by text: a JSON object with one member per entry. Keys come
// out in ascending order, so the same map is always written the same way.
template <class V>
struct Codec<std::map<std::string, V>> {
    static std::expected<std::map<std::string, V>, Error> read(Value&& v) {
        if (v.kind() != Kind::Object) return std::unexpected(invalid_type(v, "a map"));
        std::map<std::string, V> out;
        for (Member& m : v.as_object()) {
            auto value = Codec<V>::read(std::move(m.value));
            if (!value) return std::unexpected(std::move(value.error()));
            out.insert_or_assign(std::move(m.key), std::move(*value));
        }
        return out;
    }
    static void write(const std::map<std::string, V>& map, Writer& w) {
        w.begin_object();
        for (const auto& [key, value] : map) {
            w.key(key);
            Codec<V>::write(value, w);
        }
        w.end_object();
    }
};

namespace detail {

template <class M>
struct Presence {
    using Inner = M;
    static constexpr bool required = true;
};
template <class T>
struct Presence<std::optional<T>> {
    using Inner = T;
    static constexpr bool required = false;
};
template <class T>
struct Presence<Nullable<T>> {
    using Inner = T;
    static constexpr bool required = false;
};

// Reads one field's value into its member; null gives absent where allowed.
template <class M>
std::expected<void, Error> read_member(M& member, Value&& v) {
    using P = Presence<M>;
    if constexpr (!P::required) {
        if (v.is_null()) {
            member = M{};
            return {};
        }
    }
    auto r = Codec<typename P::Inner>::read(std::move(v));
    if (!r) return std::unexpected(std::move(r.error()));
    member = std::move(*r);
    return {};
}

template <class M>
void write_member(std::string_view name, const M& member, Writer& w) {
    if constexpr (requires {
                      member.is_null();
                      member.absent();
                  }) {
        if (member.absent()) return;
        w.key(name);
        if (member.is_null())
            w.null();
        else
            Codec<typename Presence<M>::Inner>::write(member.value(), w);
    } else if constexpr (!Presence<M>::required) {
        if (!member) return;
        w.key(name);
        Codec<typename Presence<M>::Inner>::write(*member, w);
    } else {
        w.key(name);
        Codec<M>::write(member, w);
    }
}

// Calls fn(field, index) for each field in declaration order until it
// returns false.
template <class Fields, class Fn>
void visit_fields(const Fields& fields, Fn&& fn) {
    std::apply(
        [&](const auto&... f) {
            std::size_t index = 0;
            (void)(fn(f, index++) && ...);
        },
        fields);
}

std::string struct_expectation(std::string_view name);
std::string struct_length_expectation(std::string_view name, std::size_t fields);
inline constexpr std::string_view fewer_elements = "fewer elements in array";

}  // namespace detail

template <Record T>
struct Codec<T> {
    static constexpr auto fields = T::json_fields();
    static constexpr std::size_t field_count = std::tuple_size_v<decltype(fields)>;
    static_assert(field_count <= 64);

    static std::expected<T, Error> read(Value&& v) {
        switch (v.kind()) {
        case Kind::Object: return read_object(std::move(v.as_object()));
        case Kind::Array: return read_array(std::move(v.as_array()));
        default: return std::unexpected(invalid_type(v, detail::struct_expectation(T::json_name)));
        }
    }

    static void write(const T& value, Writer& w) {
        w.begin_object();
        std::apply([&](const auto&... f) { (detail::write_member(f.name, value.*(f.member), w), ...); }, fields);
        w.end_object();
    }

private:
    // Members come in ascending key order, so the first failing member is the
    // one whose key sorts first.
    static std::expected<T, Error> read_object(Object&& members) {
        T out{};
        std::bitset<64> seen;
        for (Member& m : members) {
            std::expected<void, Error> r;
            detail::visit_fields(fields, [&](const auto& f, std::size_t i) {
                if (f.name != m.key) return true;
                seen.set(i);
                r = detail::read_member(out.*(f.member), std::move(m.value));
                return false;
            });
            if (!r) return std::unexpected(std::move(r.error()));
        }
        std::optional<Error> missing;
        detail::visit_fields(fields, [&](const auto& f, std::size_t i) {
            using M = std::remove_cvref_t<decltype(out.*(f.member))>;
            if (!detail::Presence<M>::required || seen.test(i)) return true;
            missing = missing_field(f.name);
            return false;
        });
        if (missing) return std::unexpected(std::move(*missing));
        return out;
    }

    // Elements are read by position; an element that fails ends the reading
    // before the length is judged.
    static std::expected<T, Error> read_array(Array&& elements) {
        T out{};
        std::expected<void, Error> r;
        detail::visit_fields(fields, [&](const auto& f, std::size_t i) {
            if (i >= elements.size()) return false;
            r = detail::read_member(out.*(f.member), std::move(elements[i]));
            return r.has_value();
        });
        if (!r) return std::unexpected(std::move(r.error()));
        if (elements.size() < field_count)
            return std::unexpected(
                invalid_length(elements.size(), detail::struct_length_expectation(T::json_name, field_count)));
        if (elements.size() > field_count)
            return std::unexpected(invalid_length(elements.size(), detail::fewer_elements));
        return out;
    }
};

// Reads a value of any type that has a codec, consuming the value.
template <class T>
std::expected<T, Error> from_value(Value&& v) {
    return Codec<T>::read(std::move(v));
}

namespace detail {
template <class T>
struct IsList : std::false_type {};
template <class E>
struct IsList<std::vector<E>> : std::true_type {};
}  // namespace detail

template <class T>
void write(const T& value, Layout layout, std::string& out) {
    Writer w(out, layout);
    Codec<T>::write(value, w);
}

template <class T>
std::string to_json(const T& value, Layout layout) {
    std::string out;
    write(value, layout, out);
    return out;
}

}  // namespace json
