#include "json/value.hpp"

#include <algorithm>
#include <iterator>

namespace json {

Value::Value(const Value&) = default;
Value& Value::operator=(const Value&) = default;

double Value::to_double() const {
    switch (kind()) {
    case Kind::Unsigned: return static_cast<double>(as_unsigned());
    case Kind::Negative: return static_cast<double>(as_negative());
    case Kind::Float: return as_float();
    default: return 0.0;
    }
}

namespace {
template <class Obj>
auto find_in(Obj& object, std::string_view key) -> decltype(&object.front().value) {
    auto it = std::lower_bound(object.begin(), object.end(), key,
                               [](const Member& m, std::string_view k) { return m.key.compare(k) < 0; });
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

namespace {

// Sorts by key, keeping equal keys in their order of arrival, then moves the
// last member of each key to the front; gives the number of members kept.
std::size_t sort_members(std::span<Member> members) {
    auto by_key = [](const Member& x, const Member& y) { return x.key < y.key; };
    // Replies usually list their members in order already; keep that case cheap.
    if (!std::is_sorted(members.begin(), members.end(), by_key))
        std::stable_sort(members.begin(), members.end(), by_key);
    auto out = members.begin();
    for (auto it = members.begin(); it != members.end(); ++it) {
        auto next = std::next(it);
        if (next != members.end() && next->key == it->key) continue;
        if (out != it) *out = std::move(*it);
        ++out;
    }
    return static_cast<std::size_t>(out - members.begin());
}

}  // namespace

Object make_object(std::vector<Member> members) {
    members.resize(sort_members(members));
    return members;
}

Object detail::make_object_from(std::span<Member> members) {
    auto kept = members.first(sort_members(members));
    return Object(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
}

}  // namespace json
