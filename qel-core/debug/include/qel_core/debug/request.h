#pragma once

// A debug test request: start the game straight at a field map, a battle formation, the world
// map, the arena fight mode, a menu screen or a movie. It arrives as JSON tagged by "tool" (the
// command layer, the desktop's application requests) or is built by the panel; `validate`
// decides whether it may run. A small value, copied freely.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include "qel_core/json/json.h"

namespace qel_core::debug {

struct Field {
  std::uint16_t map = 0;    // 0 to 1023
  std::uint16_t entry = 0;  // the map's entrance, any number
  bool operator==(const Field&) const = default;
};

struct Battle {
  std::uint8_t formation = 0;  // 0 to 15
  std::uint8_t file = 0;       // handed to the game's battle scene selection as it is
  // A character number 0 to 10 per party slot, 11 for an empty slot.
  std::array<std::uint8_t, 3> party{};
  // Per party slot: 0 Off, 1 Normal, 2 Bar.
  std::array<std::uint8_t, 3> gears{};
  bool operator==(const Battle&) const = default;
};

struct Worldmap {
  bool operator==(const Worldmap&) const = default;
};

struct Battling {
  bool operator==(const Battling&) const = default;
};

struct Menu {
  // Normal menu, member change, load game, name entry, item shop, gear shop, disc change.
  std::uint8_t screen = 0;
  // A character 0 to 30 for screens 0 to 3, a shop for 4 and 5, a disc 0 or 1 for 6.
  std::uint8_t parameter = 0;
  bool operator==(const Menu&) const = default;
};

struct Movie {
  std::uint8_t movie = 0;  // 0 to 63
  std::uint8_t kind = 0;   // 0 Picture, 1 Picture and audio, 2 Audio
  bool operator==(const Movie&) const = default;
};

struct Request {
  // The variants in their order; the index is the variant's number.
  std::variant<Field, Battle, Worldmap, Battling, Menu, Movie> test;

  // Nothing for a request that may run, else the sentence of the first rule it breaks.
  std::expected<void, std::string> validate() const;
  bool operator==(const Request&) const = default;
};

// {"tool": tag, then the variant's fields in their order}; a field-less variant as "tool" alone.
json::OrderedValue to_json(const Request& request);
// An object in any key order, or an array of the tag and the fields in their order. Every field
// is required and no other key is taken, except that a field-less variant passes over other
// keys; numbers within their widths, party and gears of exactly three.
json::Result<Request> read_request(json::Node node);
// One line: Field { map: 3, entry: 1 }; a field-less variant by its bare name.
std::string text(const Request& request);

}  // namespace qel_core::debug
