#pragma once

// The field and assist commands: the shop-quantity operation and its frame step, the screen and
// ground points the commands read, the walk target resolved on the walk mesh, the field reply,
// the assist's status and controls, the messages, and the handlers. The slots answer what the
// game holds; the handlers start and stop tasks through the session's door.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qel_core/commands/assistance.h"
#include "qel_core/commands/commands.h"
#include "qel_core/json/json.h"
#include "qel_core/memory/function_ref.h"
#include "qel_core/readers/assist.h"
#include "qel_core/readers/field/field.h"

namespace qel_core::control {

inline constexpr std::uint8_t kNoOutcome = 255;
inline constexpr std::uint8_t kOutcomeReplaced = 2;
inline constexpr std::uint8_t kOutcomeInterrupted = 3;
inline constexpr std::uint8_t kOutcomeStopped = 7;

// A running shop-quantity operation: Left or Right pressed one frame and released the next,
// once or until the amount stops changing.
struct QuantityPresses {
  bool list_before = false;  // the shop's list showed at the previous press
  std::uint32_t amount_before = 0;
  std::uint32_t presses_left = 0;
  bool releasing = false;  // the next frame releases instead of pressing
  std::uint8_t code = 0;   // 0 Left, 1 Right
  bool to_limit = false;
  bool moved = false;  // a press has taken effect
  bool operator==(const QuantityPresses&) const = default;
};

// The operation an op starts: "plus", "minus", "all" or "none"; "unknown op " and the op for
// any other (ops are case-sensitive).
std::expected<QuantityPresses, std::string> quantity_operation(std::string_view op);

// One frame of the operation inside the quantity display: the button it holds (0 on a release
// frame), or none when it ends. The amounts are read only on a pressing frame that keeps on to
// the limit.
std::optional<std::uint16_t> quantity_frame(QuantityPresses& op,
                                            FunctionRef<ShopAmounts()> amounts);

// A screen point from "screen" [x, y] when it is a non-empty array; none when it is not.
// "screen x" and "screen y" for elements that are not numbers.
std::optional<std::expected<field::ScreenPoint, std::string>> screen_point(
    const json::Value& command);
// "pick needs screen [x, y]" when "screen" is absent or not an array.
std::expected<field::ScreenPoint, std::string> pick_point(const json::Value& command);

// The walk-mesh point navigate walks to, from "to" on the ground or "screen" through the pick
// slot, with the reach that the slots tell; "beyond" is added where it lies on the layer.
std::expected<field::Hit, std::string> walk_target(const json::Value& command,
                                                   const field::Field& field,
                                                   const field::Actor& player,
                                                   const Assistance& slots);
// The point past the target that "beyond" [x, z] names, at the height of the first triangle of
// the target's layer that holds it, else at the target's height; none without two numbers.
std::optional<field::V3> beyond_point(const json::Value& command, const field::Field& field,
                                      const field::Hit& target);
// The walkable layers: all but the last of two or more.
std::uint32_t walkable_layers(const field::Field& field);

// The controlled actor, when the player index names a slot that holds one.
const field::Actor* player_of(const field::Field& field);

// {"actors", "camera_angle", "player", "random_draw"}, each actor with its screen point through
// the field camera and the draw with "off_here" when its map is in the sorted list.
json::Value field_reply(const field::Field& field, const field::RandomDraw& draw,
                        std::span<const std::uint16_t> battle_free_maps);

// The intent read from the command's "intent": "assist needs intent", or the reader's text.
std::expected<assist::Intent, std::string> intent_argument(const json::Value& command);
// {"cmd": "assist", "intent": its JSON form}.
json::Value assist_control(const assist::Intent& intent);
// {"intent", "phase"} of a running task.
json::Value assist_status(const assist::Assist& task);
// The outcome's name, null for none.
json::Value outcome_status(std::uint8_t outcome);

std::string no_other_actor(std::uint64_t actor);

// The handlers of the field and assist commands.
Reply context_command(SessionDoor& session, const json::Value& command);
Reply targets_command(SessionDoor& session, const json::Value& command);
Reply field_command(SessionDoor& session, const json::Value& command);
Reply pick_command(SessionDoor& session, const json::Value& command);
Reply navigate_command(SessionDoor& session, const json::Value& command);
Reply interact_command(SessionDoor& session, const json::Value& command);
Reply assist_command(SessionDoor& session, const json::Value& command);
Reply assist_stop_command(SessionDoor& session, const json::Value& command);
Reply shop_quantity_command(SessionDoor& session, const json::Value& command);

}  // namespace qel_core::control
