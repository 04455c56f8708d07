#pragma once

// The assist: walks the player's character to a point of the field, or up to an actor to talk to
// it, by pressing the game's own pad buttons one frame at a time, as a player would. It only
// reads game memory; the route is planned afresh every frame, so the assist follows whatever the
// game does with the presses.

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/json/json.h"
#include "qel_core/memory/memory.h"
#include "qel_core/readers/action.h"
#include "qel_core/readers/context.h"
#include "qel_core/readers/field/field.h"

namespace qel_core::assist {

using action::GameAction;
using field::V3;

// Walk to a floor point, then on towards `beyond` when there is one.
struct Walk {
  V3 to;
  std::uint32_t triangle = 0;
  std::uint32_t layer = 0;
  std::optional<V3> beyond;
  bool operator==(const Walk&) const = default;
};
// Walk up to a field actor and talk to it.
struct Interact {
  std::uint32_t actor = 0;
  bool operator==(const Interact&) const = default;
};
using Intent = std::variant<Walk, Interact>;

enum class Phase : std::uint8_t { Moving, AwaitingJump, Leaping, Jumping, Pressing, Confirming };

enum class Outcome : std::uint8_t {
  Arrived,
  Confirmed,
  Replaced,
  Interrupted,
  Unreachable,
  Stuck,
  TargetLost,
  Stopped,
};

// The map word the assist watches, and the value kept when it cannot be read.
inline constexpr std::uint32_t kModeFieldMapId = game_globals::mode_field_map_id;
inline constexpr std::uint16_t kNoMap = 0xFFFF;

// What one frame holds and, when the assist ends, why.
struct Frame {
  std::vector<GameAction> actions;
  std::optional<Outcome> outcome;
  bool operator==(const Frame&) const = default;
};

// Where a frame heads: a floor point with its walk-mesh layer and triangle.
struct Goal {
  V3 point;
  std::uint32_t layer = 0;
  std::uint32_t triangle = 0;
};

struct Assist {
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  std::optional<field::Jump> jump;
  Intent intent;
  std::optional<std::uint32_t> sector;
  std::optional<V3> landing;
  std::optional<V3> last_position;
  std::optional<float> last_rise;
  float best_length = kInfinity;
  std::uint32_t stall = 0;
  std::uint32_t frames = 0;
  std::uint32_t confirm_frames = 0;
  std::uint32_t leap_frames = 0;
  std::uint32_t leaps = 0;
  std::uint32_t press_frames = 0;
  float press_best = kInfinity;
  std::uint32_t press_stall = 0;
  std::uint16_t map = kNoMap;
  bool running = false;
  bool ledge_brake = false;
  Phase phase = Phase::Moving;

  static Assist start(Intent intent, memory::GameMemory& memory, bool ledge_brake);

  // One frame: reads the map word and the field, then `advance`.
  Frame step(memory::GameMemory& memory, const context::Context& context);
  // One frame over a map word and a field snapshot already read (none when the read failed).
  Frame advance(std::uint16_t map_word, const std::optional<field::Field>& field,
                const context::Context& context);
  // One `Pressing` frame towards the beyond point.
  Frame press(std::int32_t camera_angle, bool half_turn, float x, float z, float beyond_x,
              float beyond_z);

  // The frame's steering once the goal is known, on the ground and in the air.
  Frame grounded_frame(const field::Field& field, const field::Actor& player, const Goal& goal);
  Frame airborne_frame(const field::Field& field, const field::Actor& player, const Goal& goal);

  bool operator==(const Assist&) const = default;
};

// The low 14 bits of the map word, or `kNoMap` when it cannot be read.
std::uint16_t map_word(memory::GameMemory& memory);

// The buttons the assist drives: the directions and the run button under the assignment.
std::uint16_t owned_buttons(const action::Assignment& assignment);
std::uint16_t direction_buttons();

// The screen sector (0..7) a heading is steered through, keeping the previous sector until the
// heading is 320 or more from its centre; stored in `sector`.
std::uint32_t screen_sector(std::int32_t heading, std::int32_t camera_angle, bool half_turn,
                            std::optional<std::uint32_t>& sector);
// The directions of a sector, in the order Up, Down, Left, Right.
std::vector<GameAction> dpad(std::uint32_t sector);

// A way round the nearest actor blocking the straight line from the player to a steering point.
struct Detour {
  V3 point;
  V3 centre;
  float radius = 0;
  bool operator==(const Detour&) const = default;
};
std::optional<Detour> detour(const field::Field& field, const field::Actor& player, V3 steering,
                             std::optional<V3> excluded);

// The JSON forms. Phase and outcome names are snake_case; their display texts are the variant
// names in lower case.
json::OrderedValue to_json(const Intent& intent);
json::Result<Intent> read_intent(json::Node node);
json::OrderedValue to_json(Phase phase);
json::OrderedValue to_json(std::optional<Outcome> outcome);
std::string_view display(Phase phase);
std::string_view display(Outcome outcome);

}  // namespace qel_core::assist
