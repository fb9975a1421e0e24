// The generic JSON value: the tree that holds any JSON text once it is read.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace json {

class Value;
struct Member;

using Array = std::vector<Value>;

// Object members, each key once, in ascending byte order of the keys.
// Build one with `make_object`, which establishes that order.
using Object = std::vector<Member>;

struct Null {
    friend bool operator==(Null, Null) = default;
};
inline constexpr Null null{};

// The kinds a value can hold; the order matches the alternatives of `Value::Storage`.
enum class Kind : std::uint8_t {
    Null,
    Bool,
    Unsigned,  // an integer from 0 to 2^64-1
    Negative,  // a negative integer down to -2^63 (never 0 or positive)
    Float,     // every other number, -0 included
    String,
    Array,
    Object,
};

class Value {
public:
    using Storage = std::variant<Null, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>;

    // Defined below `Member`: building the storage needs every alternative
    // complete, and an object's members hold values themselves.
    Value() noexcept;
    Value(Null) noexcept;
    Value(std::nullptr_t) noexcept;
    Value(bool b) noexcept;
    // Integers settle into the unsigned kind when they are not negative, so a
    // value's kind never depends on the C++ type it was built from.
    template <std::integral I>
    requires(!std::same_as<I, bool>) Value(I i)
    noexcept;
    Value(double d) noexcept;
    Value(std::string s) noexcept;
    Value(std::string_view s);
    Value(const char* s);
    Value(Array a) noexcept;
    Value(Object o) noexcept;

    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();

    Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
    bool is_null() const noexcept { return kind() == Kind::Null; }
    bool is_number() const noexcept {
        return kind() == Kind::Unsigned || kind() == Kind::Negative || kind() == Kind::Float;
    }

    // Typed access; the caller must have checked the kind.
    bool as_bool() const { return std::get<bool>(storage_); }
    std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(storage_); }
    std::int64_t as_negative() const { return std::get<std::int64_t>(storage_); }
    double as_float() const { return std::get<double>(storage_); }
    const std::string& as_string() const { return std::get<std::string>(storage_); }
    std::string& as_string() { return std::get<std::string>(storage_); }
    const Array& as_array() const { return std::get<Array>(storage_); }
    Array& as_array() { return std::get<Array>(storage_); }
    const Object& as_object() const { return std::get<Object>(storage_); }
    Object& as_object() { return std::get<Object>(storage_); }

    // Any number as a binary64, integers rounded to the nearest.
    double to_double() const;

    // The member of an object with this key, or nullptr (also for non-objects).
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);

    const Storage& storage() const noexcept { return storage_; }
    Storage& storage() noexcept { return storage_; }

    friend bool operator==(const Value&, const Value&);

private:
    Storage storage_;
};

struct Member {
    std::string key;
    Value value;
    friend bool operator==(const Member&, const Member&) = default;
};

inline Value::Value() noexcept = default;
inline Value::Value(Null) noexcept {}
inline Value::Value(std::nullptr_t) noexcept {}
inline Value::Value(bool b) noexcept : storage_(b) {}
template <std::integral I>
requires(!std::same_as<I, bool>) inline Value::Value(I i) noexcept {
    if constexpr (std::is_signed_v<I>) {
        if (i < 0) {
            storage_.emplace<std::int64_t>(i);
            return;
        }
    }
    storage_.emplace<std::uint64_t>(static_cast<std::uint64_t>(i));
}
inline Value::Value(double d) noexcept : storage_(d) {}
inline Value::Value(std::string s) noexcept : storage_(std::move(s)) {}
inline Value::Value(std::string_view s) : storage_(std::string(s)) {}
inline Value::Value(const char* s) : storage_(std::string(s)) {}
inline Value::Value(Array a) noexcept : storage_(std::move(a)) {}
inline Value::Value(Object o) noexcept : storage_(std::move(o)) {}

// Moving and destroying happen once per element whenever an array or object
// grows, so they are inline too.
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value::~Value() = default;

// Sorts members into ascending byte order of their keys; where a key repeats,
// the member that came last wins.
Object make_object(std::vector<Member> members);

namespace detail {
// `make_object` for members held elsewhere: sorts them in place and moves
// them out into an object of the exact size.
Object make_object_from(std::span<Member> members);
}  // namespace detail

}  // namespace json
