// A debug test request read from its JSON form by its tool's keys, validated, and written back as
// JSON and as one line of text.
#include "qel_core/debug/request.h"

#include <algorithm>
#include <concepts>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace qel_core::debug {

namespace {

using Test = decltype(Request::test);

// By variant number: the JSON tag and the name of the one-line text.
constexpr std::array<std::string_view, 6> kTools{"field",    "battle", "worldmap",
                                                 "battling", "menu",   "movie"};
constexpr std::array<std::string_view, 6> kNames{"Field",    "Battle", "Worldmap",
                                                 "Battling", "Menu",   "Movie"};
static_assert(kTools.size() == std::variant_size_v<Test>);

template <class R, class T>
struct Key {
  std::string_view name;
  // A pointer to the member, not to a value, so one description serves any object of the variant,
  // for reading and for writing.
  T R::*value;
};

template <class R, class T>
constexpr Key<R, T> key(std::string_view name, T R::*value) {
  return {name, value};
}

// Each variant's fields in their order, described once for the writer, the reader and the text.
constexpr auto keys(const Field&) {
  // The order is part of the format: in the array form, fields are matched by position, so
  // ["field", 17, 3] means map 17 and entry 3. Swapping two keys would change what such an array
  // means.
  return std::tuple{key("map", &Field::map), key("entry", &Field::entry)};
}
constexpr auto keys(const Battle&) {
  return std::tuple{key("formation", &Battle::formation), key("file", &Battle::file),
                    key("party", &Battle::party), key("gears", &Battle::gears)};
}
// An empty tuple is what marks a variant as field-less for `read_test`.
constexpr auto keys(const Worldmap&) { return std::tuple{}; }
constexpr auto keys(const Battling&) { return std::tuple{}; }
constexpr auto keys(const Menu&) {
  return std::tuple{key("screen", &Menu::screen), key("parameter", &Menu::parameter)};
}
constexpr auto keys(const Movie&) {
  return std::tuple{key("movie", &Movie::movie), key("kind", &Movie::kind)};
}

using Slots = std::array<std::uint8_t, 3>;

// Fields of 8 and 16 bits widen to this overload, so a byte is written as a number; only the
// three-slot arrays take the other one.
json::OrderedValue value_json(std::uint64_t value) { return value; }
json::OrderedValue value_json(const Slots& slots) {
  json::OrderedValue out = json::OrderedValue::array();
  for (const std::uint8_t s : slots) out.push_back(static_cast<std::uint64_t>(s));
  return out;
}

std::string value_text(std::uint64_t value) { return std::to_string(value); }
std::string value_text(const Slots& slots) {
  std::vector<std::string> items;
  for (const std::uint8_t s : slots) items.push_back(std::to_string(s));
  return json::diagnostic::list(items);
}

template <std::integral T>
json::Field required(std::string_view name, T& target) {
  // The last argument marks the field as required. The returned field refers to `target`, which
  // must outlive the read.
  return json::field(name, target, true);
}
json::Field required(std::string_view name, Slots& target) {
  return {name,
          [&target](json::Node node) -> json::Status {
            // The size passed here is what holds party and gears to exactly three elements.
            return json::read_tuple(node, target.size(),
                                    [&](std::size_t k, json::Node slot) -> json::Status {
                                      // Read as a byte, so 256 is refused at its own element.
                                      // Slots before a bad one are already stored by then, which
                                      // does no harm because `read_test` drops the whole value on
                                      // an error.
                                      auto value = json::read_integer<std::uint8_t>(slot);
                                      if (!value) return std::unexpected(std::move(value.error()));
                                      target[k] = *value;
                                      return {};
                                    });
          },
          true};
}

// The tag, read before the fields; as a field it only keeps its place (first in an array).
json::Field tool_place() {
  // Accepts any value, because `tag_of` has already judged the tag. Without this entry, "tool"
  // would be refused as an unknown key and the first element of an array would be taken for the
  // first field.
  return {"tool", [](json::Node) -> json::Status { return {}; }, true};
}

template <class V>
json::Result<Request> read_test(json::Node node) {
  V test{};
  // Only the names and member pointers are used, so a default value of the variant is enough to
  // get them at compile time.
  constexpr auto fields = keys(V{});
  constexpr bool field_less = std::tuple_size_v<decltype(fields)> == 0;
  const json::Status read = std::apply(
      [&](const auto&... k) {
        // The tag's place comes first, then the fields in the order of `keys`. {"tool":
        // "worldmap", "map": 3} is read with "map" passed over, while an extra key beside a field
        // test's own is refused.
        return json::read_record(node, "Request",
                                 {tool_place(), required(k.name, test.*k.value)...},
                                 field_less ? json::UnknownKeys::Skip : json::UnknownKeys::Refuse);
      },
      fields);
  if (!read) return std::unexpected(read.error());
  return Request{test};
}

// Turns the run-time index into a compile-time type: the fold tries each alternative in turn and
// stops after the one that matches.
template <std::size_t... I>
json::Result<Request> read_variant(std::size_t index, json::Node node, std::index_sequence<I...>) {
  // This placeholder error is always replaced, since `tool_of` gives positions in `kTools` only
  // and that table is as long as the variant.
  json::Result<Request> out = std::unexpected(json::Error{});
  ((index == I ? (out = read_test<std::variant_alternative_t<I, Test>>(node), true) : false) ||
   ...);
  return out;
}

json::Result<std::size_t> tool_of(json::Node tag) {
  auto name = json::read_string(tag);
  if (!name) return std::unexpected(std::move(name.error()));
  // The match is exact, so "Menu" is unknown while "menu" gives 4, the variant's number. The table
  // must therefore keep the variant's order.
  const auto* found = std::find(kTools.begin(), kTools.end(), *name);
  if (found == kTools.end())
    return std::unexpected(json::unknown_variant(*name, tag.end(), kTools));
  return static_cast<std::size_t>(found - kTools.begin());
}

// The tag of an object (its "tool"; a repeated one is refused with the fields) or of an array
// (its first element).
json::Result<std::size_t> tag_of(json::Node node) {
  if (node.is_array()) {
    // Checked before the first element is taken, as an empty array has none.
    if (node.size() == 0) return std::unexpected(json::invalid_length(node, 0, "a tool first"));
    return tool_of((*node.children().begin()).value);
  }
  const auto tag = node.find("tool");
  if (!tag) return std::unexpected(json::missing_field(node, "tool"));
  return tool_of(*tag);
}

using Check = std::expected<void, std::string>;

Check refused(std::string_view message) { return std::unexpected(std::string(message)); }

// Only the map has a limit; any entry passes.
Check check(const Field& f) {
  if (f.map < 1024) return {};
  return refused("Field map must be between 0 and 1023.");
}

Check check(const Battle& b) {
  // 11 stands for an empty slot, so {11, 11, 4} passes and {11, 11, 11} is refused. The gear
  // setting of an empty slot must still be 0 to 2.
  const bool slots = std::ranges::all_of(b.party, [](std::uint8_t s) { return s <= 11; }) &&
                     !std::ranges::all_of(b.party, [](std::uint8_t s) { return s == 11; });
  const bool gears = std::ranges::all_of(b.gears, [](std::uint8_t g) { return g <= 2; });
  if (b.formation <= 15 && slots && gears) return {};
  return refused(
      "Choose formation 0\u201315, at least one party member, and Off, Normal or Bar Gears.");
}

Check check(const Worldmap&) { return {}; }
Check check(const Battling&) { return {}; }

Check check(const Menu& m) {
  // Both rules read as "if this screen, then this limit": screen 3 with parameter 31 is refused,
  // screen 5 with 200 passes because shops have no limit here, and screen 6 with 2 breaks the disc
  // rule.
  const bool character = m.screen >= 4 || m.parameter <= 30;
  const bool disc = m.screen != 6 || m.parameter <= 1;
  if (m.screen <= 6 && character && disc) return {};
  return refused("Choose a menu screen and a valid character, shop or disc number.");
}

Check check(const Movie& m) {
  // A kind of at most 2 leaves bit 7 free for the flag that the movie's step program adds.
  if (m.movie <= 63 && m.kind <= 2) return {};
  return refused("Choose movie 0\u201363 and Picture, Picture and audio, or Audio.");
}

}  // namespace

std::expected<void, std::string> Request::validate() const {
  // Reading does not call this: a movie number of 200 fits its byte and is read, and only this
  // check refuses it. A new variant without a `check` overload does not compile.
  return std::visit([](const auto& t) { return check(t); }, test);
}

json::OrderedValue to_json(const Request& request) {
  json::OrderedValue out = json::OrderedValue::object();
  // The tag goes in first because the object keeps insertion order: Field 17, 3 becomes {"tool":
  // "field", "map": 17, "entry": 3}.
  out["tool"] = std::string(kTools[request.test.index()]);
  std::visit(
      [&](const auto& t) {
        std::apply(
            [&](const auto&... k) { ((out[std::string(k.name)] = value_json(t.*k.value)), ...); },
            keys(t));
      },
      request.test);
  return out;
}

json::Result<Request> read_request(json::Node node) {
  // Refused before `tag_of`, which looks up a key in whatever is not an array.
  if (!node.is_object() && !node.is_array()) {
    return std::unexpected(json::invalid_type(node, "a debug request"));
  }
  const auto index = tag_of(node);
  if (!index) return std::unexpected(index.error());
  return read_variant(*index, node, std::make_index_sequence<std::variant_size_v<Test>>{});
}

std::string text(const Request& request) {
  return std::visit(
      [&](const auto& t) {
        // The overloads of `value_text` choose the form: a plain number, or a list for the three
        // slots.
        return std::apply(
            [&](const auto&... k) {
              return json::diagnostic::record(kNames[request.test.index()],
                                              {{k.name, value_text(t.*k.value)}...});
            },
            keys(t));
      },
      request.test);
}

}  // namespace qel_core::debug
