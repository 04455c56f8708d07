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
// Members are booleans, integers, strings, choices, records (of this layer or, through
// `OutsideForm`, of another component), lists of these (a JSON array) and
// maps keyed by a choice (a JSON object keyed by the choice's names, of two equal keys the later
// winning); a record member that is read starts from its own type's default, not from the
// enclosing record's. A member is optional (absent, it keeps its default) unless it is made with
// `required_member`.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "qel_core/json/json.h"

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
  bool required = false;
};

template <class R, class T>
constexpr Member<R, T> member(std::string_view key, T R::*value) {
  return {key, value};
}

// A member that reading refuses to miss ("missing field `key`").
template <class R, class T>
constexpr Member<R, T> required_member(std::string_view key, T R::*value) {
  return {key, value, true};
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

// A record or choice of another component gives its forms through a specialisation of this
// with static `to_json` (the settings-file form), `read` and `diagnostic`, and may say with a
// static `nesting` how deep objects nest at most in a value `read` takes (the tolerant reader
// then refuses deeper candidates unread).
template <class T>
struct OutsideForm {};
template <class T>
concept Outside = requires(const T& value, json::Node node) {
  { OutsideForm<T>::to_json(value) } -> std::same_as<json::OrderedValue>;
  { OutsideForm<T>::read(node) } -> std::same_as<json::Result<T>>;
  { OutsideForm<T>::diagnostic(value) } -> std::same_as<std::string>;
};

namespace detail {
template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};
template <class T>
struct IsChoiceMap : std::false_type {};
template <Choice K, class V>
struct IsChoiceMap<std::map<K, V>> : std::true_type {};
}  // namespace detail

template <class T>
concept List = detail::IsList<T>::value;
template <class T>
concept ChoiceMap = detail::IsChoiceMap<T>::value;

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
// The one-line text: Name { key: value, … }, a choice by its bare name, a string in quotes, a
// list as [a, b], a map as {Key: value, …}.
template <class T>
std::string diagnostic(const T& value);

// --- Templates -------------------------------------------------------------------------------

namespace detail {

template <class T>
json::Field field_into(std::string_view key, T& target, bool required) {
  return {key,
          [&target](json::Node node) -> json::Status {
            auto value = read<T>(node);
            if (!value) return std::unexpected(std::move(value.error()));
            target = std::move(*value);
            return {};
          },
          required};
}

template <List T>
json::Result<T> read_list(json::Node node) {
  T out;
  const json::Status read = json::read_sequence(node, [&](json::Node element) -> json::Status {
    auto value = qel_settings::read<typename T::value_type>(element);
    if (!value) return std::unexpected(std::move(value.error()));
    out.push_back(std::move(*value));
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return out;
}

template <ChoiceMap T>
json::Result<T> read_map(json::Node node) {
  using Key = typename T::key_type;
  if (!node.is_object()) return std::unexpected(json::invalid_type(node, "a map"));
  const std::span<const std::string_view> keys = names(Key{});
  T out;
  for (const json::Node::Member m : node.children()) {
    const auto found = std::find(keys.begin(), keys.end(), m.key);
    if (found == keys.end()) return std::unexpected(json::unknown_variant(m.key, m.key_end, keys));
    auto value = qel_settings::read<typename T::mapped_type>(m.value);
    if (!value) return std::unexpected(std::move(value.error()));
    out.insert_or_assign(static_cast<Key>(found - keys.begin()), std::move(*value));
  }
  return out;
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
  } else if constexpr (std::same_as<T, std::string>) {
    return value;
  } else if constexpr (Choice<T>) {
    return std::string(name(value));
  } else if constexpr (List<T>) {
    json::OrderedValue out = json::OrderedValue::array();
    auto& elements = *out.get_ptr<json::OrderedValue::array_t*>();
    elements.reserve(value.size());
    for (const auto& element : value) elements.push_back(to_json(element));
    return out;
  } else if constexpr (ChoiceMap<T>) {
    // Keys of a map and members of a record are distinct: they are appended without a search.
    json::OrderedValue out = json::OrderedValue::object();
    auto& entries = *out.get_ptr<json::OrderedValue::object_t*>();
    entries.reserve(value.size());
    for (const auto& [key, element] : value) {
      entries.emplace_back(std::string(name(key)), to_json(element));
    }
    return out;
  } else if constexpr (Outside<T>) {
    return OutsideForm<T>::to_json(value);
  } else {
    static_assert(Record<T>, "no settings form for this type");
    json::OrderedValue out = json::OrderedValue::object();
    auto& members = *out.get_ptr<json::OrderedValue::object_t*>();
    std::apply(
        [&](const auto&... m) {
          members.reserve(sizeof...(m));
          (members.emplace_back(std::string(m.key), to_json(value.*m.value)), ...);
        },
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
  } else if constexpr (std::same_as<T, std::string>) {
    return json::read_string(node);
  } else if constexpr (Choice<T>) {
    auto k = json::read_choice(node, names(T{}));
    if (!k) return std::unexpected(std::move(k.error()));
    return static_cast<T>(*k);
  } else if constexpr (List<T>) {
    return detail::read_list<T>(node);
  } else if constexpr (ChoiceMap<T>) {
    return detail::read_map<T>(node);
  } else if constexpr (Outside<T>) {
    return OutsideForm<T>::read(node);
  } else {
    static_assert(Record<T>, "no settings form for this type");
    constexpr auto form = T::form();
    T out{};
    const json::Status read = std::apply(
        [&](const auto&... m) {
          return json::read_record(node, form.name,
                                   {detail::field_into(m.key, out.*m.value, m.required)...},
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
  } else if constexpr (std::same_as<T, std::string>) {
    return json::diagnostic::quoted(value);
  } else if constexpr (Choice<T>) {
    return std::string(name(value));
  } else if constexpr (List<T>) {
    std::vector<std::string> items;
    items.reserve(value.size());
    for (const auto& element : value) items.push_back(diagnostic(element));
    return json::diagnostic::list(items);
  } else if constexpr (ChoiceMap<T>) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [key, element] : value) {
      entries.emplace_back(std::string(name(key)), diagnostic(element));
    }
    return json::diagnostic::map(entries);
  } else if constexpr (Outside<T>) {
    return OutsideForm<T>::diagnostic(value);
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
