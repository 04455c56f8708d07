#pragma once

// What the strict reader makes of each place in a settings document, known from the forms
// alone, so that the tolerant reader can tell that a candidate is refused, or reads as the
// document already taken, without building and reading it.

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "qel_settings/form.h"

namespace qel_settings::shape {

struct Shape {
  enum class Kind : std::uint8_t {
    Record,  // an object's members by name (`unknown` says what becomes of other names)
    Map,     // an object keyed by a choice's names
    Choice,  // a name, or an object of one name whose value is null
    Scalar,  // a boolean, an integer, a string or null: no object ever reads as one
    List,    // an array: no object ever reads as one
    Opaque,  // another component's form: objects nest at most `nesting` deep in what it takes
  };
  Kind kind = Kind::Scalar;
  json::UnknownKeys unknown = json::UnknownKeys::Refuse;
  // Members of a record, the keys of a map or the names of a choice, each with its place.
  std::vector<std::pair<std::string_view, const Shape*>> members;
  std::size_t nesting = std::numeric_limits<std::size_t>::max();
};

template <class T>
const Shape& of();

namespace detail {

inline const Shape& scalar() {
  static const Shape shape{};
  return shape;
}

// Another component's form `nesting` objects deep (beyond the table: no bound known).
inline const Shape& opaque(std::size_t nesting) {
  static const auto shapes = [] {
    std::vector<Shape> all(8);
    for (std::size_t n = 0; n < all.size(); n++) all[n] = {Shape::Kind::Opaque, {}, {}, n};
    return all;
  }();
  if (nesting >= shapes.size() - 1) {
    static const Shape unbounded{Shape::Kind::Opaque, {}, {}};
    return unbounded;
  }
  return shapes[nesting];
}

template <class T>
Shape make() {
  static_assert(!std::is_reference_v<T>);
  Shape shape;
  if constexpr (std::same_as<T, bool> || std::integral<T> || std::same_as<T, std::string>) {
    shape.kind = Shape::Kind::Scalar;
  } else if constexpr (Choice<T>) {
    shape.kind = Shape::Kind::Choice;
    for (const std::string_view n : names(T{})) shape.members.emplace_back(n, &scalar());
  } else if constexpr (List<T>) {
    shape.kind = Shape::Kind::List;
  } else if constexpr (ChoiceMap<T>) {
    shape.kind = Shape::Kind::Map;
    const Shape& value = of<typename T::mapped_type>();
    for (const std::string_view n : names(typename T::key_type{})) {
      shape.members.emplace_back(n, &value);
    }
  } else if constexpr (Outside<T>) {
    shape.kind = Shape::Kind::Opaque;
    if constexpr (requires { OutsideForm<T>::nesting; }) shape.nesting = OutsideForm<T>::nesting;
  } else {
    static_assert(Record<T>, "no settings form for this type");
    constexpr auto form = T::form();
    shape.kind = Shape::Kind::Record;
    shape.unknown = form.unknown_keys;
    std::apply(
        [&](const auto&... m) {
          (shape.members.emplace_back(
               m.key, &of<std::remove_cvref_t<decltype(std::declval<T>().*(m.value))>>()),
           ...);
        },
        form.members);
  }
  return shape;
}

}  // namespace detail

template <class T>
const Shape& of() {
  static const Shape shape = detail::make<T>();
  return shape;
}

// What the strict reader does with the member `key` of an object at a place of the shape.
struct Step {
  enum class Kind : std::uint8_t {
    Into,     // reads it at `shape`
    Refused,  // refuses the object, whatever the member holds
    Ignored,  // passes over it, whatever it holds
  };
  Kind kind;
  const Shape* shape = nullptr;
};

inline Step step(const Shape& shape, std::string_view key) {
  switch (shape.kind) {
    case Shape::Kind::Record:
    case Shape::Kind::Map:
    case Shape::Kind::Choice:
      for (const auto& [name, inner] : shape.members) {
        if (name == key) return {Step::Kind::Into, inner};
      }
      if (shape.kind == Shape::Kind::Record && shape.unknown == json::UnknownKeys::Skip) {
        return {Step::Kind::Ignored};
      }
      return {Step::Kind::Refused};
    case Shape::Kind::Opaque:
      if (shape.nesting == 0) return {Step::Kind::Refused};
      return {Step::Kind::Into, &detail::opaque(shape.nesting - 1)};
    case Shape::Kind::Scalar:
    case Shape::Kind::List:
      break;
  }
  return {Step::Kind::Refused};
}

// A copy of the value as the strict reader sees it at a place of the shape, without the members
// it passes over; nothing when the reader refuses it whatever the rest of the document holds.
// Only what the forms know is walked: the rest is copied as it is.
std::optional<json::Value> seen(const json::Value& value, const Shape& shape);

}  // namespace qel_settings::shape
