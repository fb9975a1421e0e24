// Commands described once, as the records they parse into. A command record
// names itself and lists its options next to its fields:
//
//   struct Get {
//       std::uint64_t id = 0;
//       static constexpr cmdline::Heading cli_heading{"get", "Get a workspace by ID"};
//       static constexpr auto cli_options() { return std::tuple{cmdline::option("id", &Get::id)}; }
//   };
//
// An option's kind and presence follow from its member's type: `bool` is a
// flag; a bare value is required unless it has a default; `std::optional<T>`
// is optional; `std::vector<T>` may be given many times. A group record has
// a `std::variant` member `op` of its operations. From these the parser's
// static tree (`definition_of<T>`) and the reading of its matches into the
// record (`read_record<T>`) are derived, so neither can drift from the other.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zelk_brevan/cmdline.hpp"

namespace zelk_brevan::cmdline {

struct Heading {
    std::string_view name;
    std::string_view about;
};

template <class Owner, class M>
struct Option {
    std::string_view id;
    M Owner::*member;
    std::string_view value_name{};
    std::string_view help{};
    Default fallback{};
    // Where the record notes whether the option was given at all, for a
    // caller that must tell a default from the same text typed out.
    bool Owner::*given_flag = nullptr;

    constexpr Option named(std::string_view v) const {
        Option o = *this;
        o.value_name = v;
        return o;
    }
    constexpr Option described(std::string_view h) const {
        Option o = *this;
        o.help = h;
        return o;
    }
    constexpr Option defaulting_to(std::string_view text) const {
        Option o = *this;
        o.fallback = Default{Default::Kind::Literal, text, nullptr};
        return o;
    }
    // The default is worked out when first needed, not at start-up.
    constexpr Option defaulting_to(std::string_view (*compute)()) const {
        Option o = *this;
        o.fallback = Default{Default::Kind::Computed, {}, compute};
        return o;
    }
    constexpr Option noting_given_in(bool Owner::*flag) const {
        Option o = *this;
        o.given_flag = flag;
        return o;
    }
};

template <class Owner, class M>
constexpr Option<Owner, M> option(std::string_view id, M Owner::*member) {
    return {id, member};
}

namespace detail {

template <class T>
struct ValueOf;
template <>
struct ValueOf<std::uint64_t> {
    static constexpr ValueKind kind = ValueKind::Id;
};
template <>
struct ValueOf<std::uint32_t> {
    static constexpr ValueKind kind = ValueKind::U32;
};
template <>
struct ValueOf<std::string> {
    static constexpr ValueKind kind = ValueKind::Text;
};
template <>
struct ValueOf<bool> {
    static constexpr ValueKind kind = ValueKind::Bool;
};

enum class Presence { Flag, Single, Optional, Many };

template <class M>
struct Shape {
    static constexpr Presence presence = Presence::Single;
    static constexpr ValueKind kind = ValueOf<M>::kind;
    using Element = M;
};
template <>
struct Shape<bool> {
    static constexpr Presence presence = Presence::Flag;
    static constexpr ValueKind kind = ValueKind::Flag;
    using Element = bool;
};
template <class T>
struct Shape<std::optional<T>> {
    static constexpr Presence presence = Presence::Optional;
    static constexpr ValueKind kind = ValueOf<T>::kind;
    using Element = T;
};
template <class T>
struct Shape<std::vector<T>> {
    static constexpr Presence presence = Presence::Many;
    static constexpr ValueKind kind = ValueOf<T>::kind;
    using Element = T;
};

template <class T>
constexpr auto options_of() {
    if constexpr (requires { T::cli_options(); })
        return T::cli_options();
    else
        return std::tuple<>{};
}

template <class Owner, class M>
constexpr OptionDef to_def(const Option<Owner, M>& o) {
    constexpr Presence presence = Shape<M>::presence;
    if (o.fallback.present() && presence != Presence::Single)
        throw "only a single-valued option can have a default";  // stops the build
    return OptionDef{
        .id = o.id,
        .value_name = o.value_name,
        .help = o.help,
        .kind = Shape<M>::kind,
        .required = presence == Presence::Single && !o.fallback.present(),
        .multiple = presence == Presence::Many,
        .fallback = o.fallback,
    };
}

template <class T>
constexpr auto make_option_defs() {
    return std::apply([](const auto&... o) { return std::array<OptionDef, sizeof...(o)>{to_def(o)...}; },
                      options_of<T>());
}

template <class T>
concept Group = requires(T t) {
    t.op;
};

template <class T>
inline constexpr auto option_defs = make_option_defs<T>();

template <class T>
struct Subcommands;

template <class T>
inline constexpr CommandDef leaf_definition{T::cli_heading.name, T::cli_heading.about, option_defs<T>, {}, false};

template <class T>
constexpr const CommandDef& definition_ref();

template <class... Ts>
struct Subcommands<std::variant<Ts...>> {
    static constexpr std::array<CommandDef, sizeof...(Ts)> defs{definition_ref<Ts>()...};
};

template <class T>
inline constexpr CommandDef group_definition{T::cli_heading.name, T::cli_heading.about, option_defs<T>,
                                             Subcommands<decltype(T::op)>::defs, true};

template <class T>
constexpr const CommandDef& definition_ref() {
    if constexpr (Group<T>)
        return group_definition<T>;
    else
        return leaf_definition<T>;
}

}  // namespace detail

// The static tree of a command record.
template <class T>
inline constexpr const CommandDef& definition_of = detail::definition_ref<T>();

// The tree of a root record whose subcommand variant is `Sub` and whose
// subcommand is optional.
template <class T, class Sub>
inline constexpr CommandDef root_definition{T::cli_heading.name, T::cli_heading.about, detail::option_defs<T>,
                                            detail::Subcommands<Sub>::defs, false};

namespace detail {

template <class Element>
Element value_as(const Value& v) {
    return std::get<Element>(v);
}

template <class Owner, class M>
std::expected<void, std::string> read_field(const Matches& m, const Option<Owner, M>& o, Owner& out) {
    const Matches::Option* given = m.find(o.id);
    if (o.given_flag) out.*o.given_flag = given && given->occurrences > 0;
    using S = Shape<M>;
    if constexpr (S::presence == Presence::Flag) {
        out.*o.member = given && given->occurrences > 0;
    } else if constexpr (S::presence == Presence::Many) {
        if (given)
            for (const Value& v : given->values) (out.*o.member).push_back(value_as<typename S::Element>(v));
    } else if constexpr (S::presence == Presence::Optional) {
        if (given && !given->values.empty()) out.*o.member = value_as<typename S::Element>(given->values.front());
    } else {
        if (!given || given->values.empty())
            return std::unexpected("the following required argument was not provided: " + std::string(o.id));
        out.*o.member = value_as<typename S::Element>(given->values.front());
    }
    return {};
}

}  // namespace detail

// Reads a leaf or group record from the matches of its own command. The
// first failure ends the reading; a half-read record is dropped.
template <class T>
std::expected<T, std::string> read_record(const Matches& m);

namespace detail {

template <class Variant, std::size_t I = 0>
std::expected<Variant, std::string> read_alternative(const Matches& chosen) {
    if constexpr (I == std::variant_size_v<Variant>) {
        return std::unexpected("the subcommand '" + std::string(chosen.command->name) + "' wasn't recognized");
    } else {
        using Alt = std::variant_alternative_t<I, Variant>;
        if (chosen.command->name != Alt::cli_heading.name) return read_alternative<Variant, I + 1>(chosen);
        auto alt = read_record<Alt>(chosen);
        if (!alt) return std::unexpected(std::move(alt.error()));
        return Variant(std::in_place_index<I>, std::move(*alt));
    }
}

}  // namespace detail

// Reads the subcommand chosen below `m` into the variant `Sub`.
template <class Sub>
std::expected<Sub, std::string> read_subcommand(const Matches& m) {
    if (!m.subcommand || !m.subcommand->command)
        return std::unexpected(std::string("a subcommand is required but one was not provided"));
    return detail::read_alternative<Sub>(*m.subcommand);
}

template <class T>
std::expected<T, std::string> read_record(const Matches& m) {
    if constexpr (detail::Group<T>) {
        // A group is its operation; it has no options of its own.
        static_assert(std::tuple_size_v<decltype(detail::options_of<T>())> == 0);
        auto op = read_subcommand<decltype(T::op)>(m);
        if (!op) return std::unexpected(std::move(op.error()));
        return T{std::move(*op)};
    } else {
        T out{};
        std::expected<void, std::string> status;
        std::apply([&](const auto&... o) { static_cast<void>(((status = detail::read_field(m, o, out)) && ...)); },
                   detail::options_of<T>());
        if (!status) return std::unexpected(std::move(status.error()));
        return out;
    }
}

}  // namespace zelk_brevan::cmdline
