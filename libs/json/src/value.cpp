#include "json/value.hpp"

#include <algorithm>

namespace json {

Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

double Value::to_double() const {
    switch (kind()) {
    case Kind::Unsigned:
        return static_cast<double>(as_unsigned());
    case Kind::Negative:
        return static_cast<double>(as_negative());
    case Kind::Float:
        return as_float();
    default:
        return 0.0;
    }
}

namespace {
template <class Obj>
auto find_in(Obj& object, std::string_view key) -> decltype(&object.front().value) {
    auto it = std::lower_bound(object.begin(), object.end(), key,
                               [](const Member& m, std::string_view k) { return m.key < k; });
    if (it == object.end() || it->key != key) return nullptr;
    return &it->value;
}
}  // namespace

const Value* Value::find(std::string_view key) const {
    if (kind() != Kind::Object) return nullptr;
    return find_in(as_object(), key);
}

Value* Value::find(std::string_view key) {
    if (kind() != Kind::Object) return nullptr;
    return find_in(as_object(), key);
}

bool operator==(const Value& a, const Value& b) { return a.storage_ == b.storage_; }

Object make_object(std::vector<Member> members) {
    auto by_key = [](const Member& x, const Member& y) { return x.key < y.key; };
    // Replies usually list their members in order already; keep that case cheap.
    if (!std::is_sorted(members.begin(), members.end(), by_key))
        std::stable_sort(members.begin(), members.end(), by_key);
    // Keep the last of each run of equal keys.
    auto out = members.begin();
    for (auto it = members.begin(); it != members.end(); ++it) {
        auto next = std::next(it);
        if (next != members.end() && next->key == it->key) continue;
        if (out != it) *out = std::move(*it);
        ++out;
    }
    members.erase(out, members.end());
    return members;
}

}  // namespace json
