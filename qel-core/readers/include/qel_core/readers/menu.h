#pragma once

// The on-screen entries of whatever menu-like screen the game shows: dialogue choices, the
// menu's command, choice and list screens, the shops and the battle's command panel, lists and
// targets. Each entry is a rectangle in the game's own screen pixels, with the entry the game's
// cursor is on and how directional presses move that cursor, so that a pointer can be mapped to
// an entry and the presses that bring the cursor to it worked out. Everything is read from game
// memory by console address and nothing is written; a refused read or a pointer outside console
// RAM gives none, never an error.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qel_core/json/json_fwd.h"
#include "qel_core/memory/memory.h"
#include "qel_core/readers/action.h"
#include "qel_core/readers/context.h"

namespace qel_core::menu {

using action::GameAction;

// A screen rectangle in game screen pixels; a point on its right or bottom edge is outside.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  bool contains(float px, float py) const;
  bool operator==(const Rect&) const = default;
};

// Where a battle combatant stands.
struct Ground {
  std::uint8_t slot = 0;  // battle slot 0..10
  std::int16_t x = 0;     // the slot's ground position
  std::int16_t z = 0;
  bool selectable = false;
  std::array<std::int32_t, 3> sprite{};  // the sprite's position, whole units, y downward
  std::uint16_t height = 0;              // world units; 100 when the game gives 0
  bool operator==(const Ground&) const = default;
};

struct Entry {
  Rect rect;
  std::optional<GameAction> select;  // moves the cursor straight onto this entry
  std::optional<GameAction> press;   // activates this entry directly
  bool twice = false;                // `press` is given twice in a row
  std::optional<Ground> ground;
  bool operator==(const Entry&) const = default;
};

// How directional presses move the cursor.
struct Ring {
  std::uint32_t count = 0;             // positions on the ring
  GameAction next = GameAction::Down;  // advances the cursor by one position
  bool operator==(const Ring&) const = default;
};
struct Direct {  // every entry names its own `select`
  bool operator==(const Direct&) const = default;
};
struct Compass {  // the nearest entry in the pressed direction on the battle ground
  bool operator==(const Compass&) const = default;
};
struct Grid {  // row-major, `columns` per row
  std::uint32_t columns = 1;
  bool operator==(const Grid&) const = default;
};
using Steps = std::variant<Ring, Direct, Compass, Grid>;

enum class Kind : std::uint8_t {
  DialogueChoice,
  List,
  YesNo,
  Commands,
  Choices,
  BattleTargets,
  BattleList,
  BattleRing,
  BattleAttack,
};
// The names in declaration order, as the JSON form writes them.
inline constexpr std::array<std::string_view, 9> kKindNames{
    "dialogue_choice", "list",        "yes_no",      "commands",     "choices",
    "battle_targets",  "battle_list", "battle_ring", "battle_attack"};

using Point = std::array<float, 3>;

struct Targets {
  Kind kind = Kind::List;
  std::vector<Entry> entries;
  std::optional<std::size_t> selected;  // the entry the game's cursor is on
  Steps steps = Direct{};
  bool confirm = true;  // a Confirm press still chooses a reached entry

  // The entry under a screen point: a plain entry first, else the smallest selectable battle
  // entry that holds it.
  std::optional<std::size_t> at(float x, float y) const;
  // The selectable battle entry whose body lies nearest to the ray, within the radius or a
  // third of its height; origin and direction in the game's world units.
  std::optional<std::size_t> near_ray(Point origin, Point direction, float length,
                                      float radius) const;
  // The next press that moves the game's cursor toward entry `index`; none once it is there.
  std::optional<GameAction> step_toward(std::size_t index) const;

  bool operator==(const Targets&) const = default;
};

// The targets of the screen the context tells of; none for any other screen.
std::optional<Targets> targets(memory::GameMemory& memory, const context::Context& context);
// The sum of the shop's quantity counters: it changes when a press changed a quantity.
std::optional<std::uint32_t> shop_amounts(memory::GameMemory& memory);

// --- Readers -----------------------------------------------------------------------------------
// Little-endian reads by console address; none where game memory refuses them.

std::optional<std::uint8_t> u8_at(memory::GameMemory& memory, std::uint32_t address);
std::optional<std::uint16_t> u16_at(memory::GameMemory& memory, std::uint32_t address);
std::optional<std::int16_t> s16_at(memory::GameMemory& memory, std::uint32_t address);
std::optional<std::int32_t> s32_at(memory::GameMemory& memory, std::uint32_t address);
// At most `kMaxBytes` bytes; a longer request is refused.
inline constexpr std::size_t kMaxBytes = memory::kRamSize;
std::optional<std::vector<std::uint8_t>> bytes(memory::GameMemory& memory, std::uint32_t address,
                                               std::size_t length);
// A word read as a pointer: none unless it lies in console RAM.
std::optional<std::uint32_t> pointer_at(memory::GameMemory& memory, std::uint32_t address);

// --- The battle's command panel ----------------------------------------------------------------

// One glyph of a command panel page: its rectangles (one per image piece, none for an empty
// glyph), its id as the page stores it, and whether it is enabled.
struct PanelGlyph {
  std::vector<Rect> rects;
  std::uint16_t id = 0;
  bool enabled = true;
  bool operator==(const PanelGlyph&) const = default;
};
using GlyphSet = std::vector<PanelGlyph>;

// The page's glyph sets (at most two); none for a page above 25 or a failed read.
std::optional<std::vector<GlyphSet>> panel_glyph_sets(memory::GameMemory& memory,
                                                      std::uint32_t page);

// The ring position of a ring page and which half of the panel it belongs to.
struct RingSlot {
  std::uint8_t slot = 0;  // 0..3
  std::uint8_t half = 0;  // 1 for the second group of each pair
  bool operator==(const RingSlot&) const = default;
};
std::optional<RingSlot> ring_slot(std::uint32_t page);

// The target candidates projected to the screen, all selectable, and which is under the cursor.
struct TargetEntries {
  std::vector<Entry> entries;
  std::optional<std::size_t> selected;
};
std::optional<TargetEntries> target_entries(memory::GameMemory& memory, std::uint8_t cursor_slot);

// The smallest rectangle that encloses all of `rects`; a comparison that meets a NaN keeps the
// other value. All zero for none.
Rect union_of(std::span<const Rect> rects);

// --- JSON forms --------------------------------------------------------------------------------
// Keys in declaration order; "select" and "selected" are always written (null when absent),
// "press", "twice" and "ground" only when present or true; floats as their shortest text.

json::OrderedValue to_json(const Rect& rect);
json::OrderedValue to_json(const Ground& ground);
json::OrderedValue to_json(const Entry& entry);
json::OrderedValue to_json(const Steps& steps);
json::OrderedValue to_json(const Targets& targets);
json::OrderedValue to_json(const std::optional<Targets>& targets);
json::OrderedValue to_json(const PanelGlyph& glyph);
std::string to_compact(const std::optional<Targets>& targets);

}  // namespace qel_core::menu
