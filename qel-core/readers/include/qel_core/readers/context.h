#pragma once

// What the player is doing now, told from game memory alone: walking in a field, watching a
// field event, reading a dialogue, working in a menu, fighting a battle, travelling the world
// map or fighting in the arena; and the smaller questions the input layers ask every frame.
// Everything here only reads, and nothing is kept between calls. A refused read or a pointer
// outside console RAM is absorbed as the "none" context, a false flag or 0, never an error.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "qel_core/json/json_fwd.h"
#include "qel_core/memory/memory.h"

namespace qel_core::context {

// The mode the game last reported to the host; none before it reported one.
using Mode = std::optional<std::uint32_t>;

inline constexpr std::uint32_t kFieldMode = 1;
inline constexpr std::uint32_t kBattleMode = 2;
inline constexpr std::uint32_t kWorldMapMode = 3;
inline constexpr std::uint32_t kArenaMode = 4;
inline constexpr std::uint32_t kMenuMode = 5;

// An open dialogue choice: its number of lines and the highlighted one.
struct Choice {
  std::uint16_t count = 0;
  std::uint16_t index = 0;
  bool operator==(const Choice&) const = default;
};

struct None {
  bool operator==(const None&) const = default;
};
struct Walk {
  bool operator==(const Walk&) const = default;
};
struct Event {
  std::uint16_t map = 0;      // 12 bits
  std::uint16_t buttons = 0;  // the pad bits this map's scripts read
  bool operator==(const Event&) const = default;
};
struct Dialogue {
  std::optional<Choice> choice;
  bool operator==(const Dialogue&) const = default;
};
struct Menu {
  std::uint8_t screen = 0;
  std::uint8_t cursor = 0;
  std::uint8_t choice = 0;
  std::uint8_t choices = 0;
  bool commands = false;
  bool open = false;
  bool member_switch = false;  // "switch"
  bool quantities = false;
  bool operator==(const Menu&) const = default;
};
struct Battle {
  std::uint8_t page = 0;
  bool attack = false;
  std::uint8_t ap = 0;
  bool list = false;
  bool targeting = false;
  bool message = false;
  bool operator==(const Battle&) const = default;
};
struct WorldMap {
  std::uint32_t movement = 0;
  std::uint32_t scene = 0;
  bool operator==(const WorldMap&) const = default;
};
struct Arena {
  std::uint32_t state = 0;
  bool operator==(const Arena&) const = default;
};

using Context = std::variant<None, Walk, Event, Dialogue, Menu, Battle, WorldMap, Arena>;

// Which field controls apply; all false outside the field.
struct FieldControls {
  bool in_field = false;
  bool walking = false;       // the player's walking control is live
  bool menu_pending = false;  // the field has a menu request pending
  bool map_item = false;      // the map has a picture and the party holds its item
  bool operator==(const FieldControls&) const = default;
};

Context read_context(memory::GameMemory& memory, Mode mode);
// The menu's state; none when its state block cannot be read.
std::optional<Menu> menu(memory::GameMemory& memory);
// The battle's turn; none when its turn state cannot be read.
std::optional<Battle> battle(memory::GameMemory& memory);
FieldControls field_controls(memory::GameMemory& memory, Mode mode);
// The extra pad bits a field map's scripts read, from the built-in table; 0 for a map not in it.
std::uint16_t script_buttons(std::uint32_t map);
std::uint16_t field_script_buttons(memory::GameMemory& memory, Mode mode);
// A battle waits for attack-combo input.
bool combo_input(memory::GameMemory& memory, Mode mode);
bool game_paused(memory::GameMemory& memory, Mode mode);
// The save and load screen over the memory cards shows.
bool file_screen(memory::GameMemory& memory, Mode mode);

// The JSON forms: "kind" first, then each kind's fields in their order. The value and the
// compact text agree key for key.
json::OrderedValue to_json(const Context& context);
json::OrderedValue to_json(const Choice& choice);
std::string to_compact(const Context& context);
std::string to_compact(const Choice& choice);

}  // namespace qel_core::context
