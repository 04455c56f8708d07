#pragma once

// Each record and choice of the settings is described once, and from that one description it
// is written (the settings-file form and the generic form), read from a JSON value and shown
// on one line.
//
// A choice is an enumeration whose names, in declaration order, `names(E)` gives (found beside
// the enumeration). A record lists its members through a static `form()`:
//
//   static constexpr auto form() {
//     return record_form("AutoAdvance", json::UnknownKeys::Refuse,
//                        member("enabled", &AutoAdvance::enabled),
//                        member("dwell", &AutoAdvance::dwell));
//   }
//
// Members are booleans, integers, choices or records; a record member that is read starts from
// its own type's default, not from the enclosing record's.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "qel_core/json.h"

namespace qel_settings {

namespace json = qel_core::json;

// Success, or the sentence that tells the player what is wrong.
using Check = std::expected<void, std::string>;

template <class E>
concept Choice = std::is_enum_v<E> && requires(E e) {
  { names(e) } -> std::convertible_to<std::span<const std::string_view>>;
};

// The name of a choice's value as JSON and the diagnostic text write it.
template <Choice E>
constexpr std::string_view name(E value) {
  const std::span<const std::string_view> all = names(value);
  const auto k = static_cast<std::size_t>(value);
  return k < all.size() ? all[k] : std::string_view();
}

template <class R, class T>
struct Member {
  std::string_view key;
  T R::*value;
};

template <class R, class T>
constexpr Member<R, T> member(std::string_view key, T R::*value) {
  return {key, value};
}

template <class R, class... T>
struct RecordForm {
  std::string_view name;  // as messages ("struct Name") and the diagnostic text name the record
  json::UnknownKeys unknown_keys;
  std::tuple<Member<R, T>...> members;  // in declaration order
};

template <class R, class... T>
constexpr RecordForm<R, T...> record_form(std::string_view name, json::UnknownKeys unknown_keys,
                                          Member<R, T>... members) {
  return {name, unknown_keys, {members...}};
}

template <class R>
concept Record = requires {
  R::form();
};

// The settings-file form: keys in declaration order.
template <class T>
json::OrderedValue to_json(const T& value);
// The generic form: keys in ascending byte order at every depth.
template <class T>
json::Value to_generic(const T& value) {
  return json::generic(to_json(value));
}
// Reads a value; a record from an object (absent keys keep their defaults) or from an array
// of its values in declaration order.
template <class T>
json::Result<T> read(json::Node node);
// The one-line text: Name { key: value, … }, a choice by its bare name.
template <class T>
std::string diagnostic(const T& value);

// --- Templates -------------------------------------------------------------------------------

namespace detail {

template <class T>
json::Field field_into(std::string_view key, T& target) {
  return {key, [&target](json::Node node) -> json::Status {
            auto value = read<T>(node);
            if (!value) return std::unexpected(std::move(value.error()));
            target = *value;
            return {};
          }};
}

}  // namespace detail

template <class T>
json::OrderedValue to_json(const T& value) {
  if constexpr (std::same_as<T, bool>) {
    return value;
  } else if constexpr (std::signed_integral<T>) {
    return static_cast<std::int64_t>(value);
  } else if constexpr (std::unsigned_integral<T>) {
    return static_cast<std::uint64_t>(value);
  } else if constexpr (Choice<T>) {
    return std::string(name(value));
  } else {
    static_assert(Record<T>, "no settings form for this type");
    json::OrderedValue out = json::OrderedValue::object();
    std::apply(
        [&](const auto&... m) { ((out[std::string(m.key)] = to_json(value.*m.value)), ...); },
        T::form().members);
    return out;
  }
}

template <class T>
json::Result<T> read(json::Node node) {
  if constexpr (std::same_as<T, bool>) {
    return json::read_boolean(node);
  } else if constexpr (std::integral<T>) {
    return json::read_integer<T>(node);
  } else if constexpr (Choice<T>) {
    auto k = json::read_choice(node, names(T{}));
    if (!k) return std::unexpected(std::move(k.error()));
    return static_cast<T>(*k);
  } else {
    static_assert(Record<T>, "no settings form for this type");
    constexpr auto form = T::form();
    T out{};
    const json::Status read = std::apply(
        [&](const auto&... m) {
          return json::read_record(node, form.name, {detail::field_into(m.key, out.*m.value)...},
                                   form.unknown_keys);
        },
        form.members);
    if (!read) return std::unexpected(read.error());
    return out;
  }
}

template <class T>
std::string diagnostic(const T& value) {
  if constexpr (std::same_as<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::integral<T>) {
    return std::to_string(value);
  } else if constexpr (Choice<T>) {
    return std::string(name(value));
  } else {
    static_assert(Record<T>, "no settings form for this type");
    constexpr auto form = T::form();
    return std::apply(
        [&](const auto&... m) {
          return json::diagnostic::record(form.name, {{m.key, diagnostic(value.*m.value)}...});
        },
        form.members);
  }
}

}  // namespace qel_settings
