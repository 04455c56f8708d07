/*
 * Port 0 of the pad is shared here between the player's own `player_buttons_` and the buttons a
 * task or quantity operation wants held. A command checks the game context, then start_assist
 * replaces the running task and logs its intent, and the frame steps advance it. The ends that
 * step_assist finds go through stop_assist, which hands the port back. Context, field and targets
 * are read anew from game memory through the `assistance` slots, so no command relies on an
 * earlier answer.
 */
#pragma once

// The session's assist tasks and shop-quantity presses (part of session.h): starting and
// stopping a task, the frame's quantity and assist steps that share port 0 with the player, and
// the field and assist commands.

#include "qel_core/commands/assist_commands.h"
#include "qel_core/commands/memory_paths.h"
#include "qel_core/session/session.h"

namespace qel_core::control {

template <module::GameModule M>
void Session<M>::start_assist(assist::Intent intent) {
  // A replaced task leaves no outcome: the new one overwrites it without passing through
  // stop_assist, and the field reads as none while the new task runs.
  assist_outcome_ = kNoOutcome;
  assist::Assist task = assist::Assist::start(std::move(intent), runtime_.memory(), assist_flag);
  // `intent` has been moved from by now, so the record is built from the intent the task holds,
  // and before the task itself is moved away.
  record_control(assist_control(task.intent));
  assist_ = std::move(task);
}

template <module::GameModule M>
void Session<M>::stop_assist(std::uint8_t outcome) {
  // With no task running, the last outcome stays and nothing is recorded; only the port is
  // restored.
  if (assist_) {
    assist_.reset();
    assist_outcome_ = outcome;
    // set_inspecting passes this outcome too, so switching inspection on during a task is logged
    // as an assist_stop.
    if (outcome == kOutcomeStopped) record_control({{"cmd", "assist_stop"}});
  }
  runtime_.services().pads.ports[0].buttons = player_buttons_;
}

template <module::GameModule M>
void Session<M>::set_inspecting(bool on) {
  // Acts only on the change from off to on; setting it again while on neither records a stop nor
  // rewrites the port.
  if (on && !inspecting) stop_assist(kOutcomeStopped);
  inspecting = on;
}

template <module::GameModule M>
context::Context Session<M>::game_context() {
  return assistance.context_of(runtime_.memory(), runtime_.services().game_mode());
}

// Taken out first and put back only while it goes on. Every end, leaving the quantity display
// included, gives port 0 back to the player, so that no press stays held in what the game shows
// next.
template <module::GameModule M>
void Session<M>::step_quantity() {
  if (!quantity_presses_) return;
  QuantityPresses op = *quantity_presses_;
  quantity_presses_.reset();
  std::uint16_t& port = runtime_.services().pads.ports[0].buttons;
  const context::Context now = game_context();
  const auto* menu = std::get_if<context::Menu>(&now);
  // The amounts are passed as a callable, so shop memory is read only if quantity_frame asks for
  // it. Outside a quantity display it isn't called at all, and the operation ends.
  const auto held = menu && menu->quantities ? quantity_frame(op, [this] {
    return assistance.shop_amounts_of(runtime_.memory());
  })
                                             : std::nullopt;
  if (!held) {
    port = player_buttons_;
    return;
  }
  quantity_presses_ = op;
  // The player's directions are masked out while other buttons pass through. If the direction mask
  // were 0xF000, player buttons 0x5040 and a held 0x2000 would give 0x2040.
  port = *held | (player_buttons_ & ~assist::direction_buttons());
}

template <module::GameModule M>
void Session<M>::step_assist() {
  if (!assist_) return;
  // The player's steering wins: one direction bit ends the task before it is stepped, and
  // stop_assist puts that press on the port in the same frame.
  if (player_buttons_ & assist::direction_buttons()) {
    stop_assist(kOutcomeReplaced);
    return;
  }
  const context::Context now = game_context();
  // Read each frame, and the same value serves the step, the translation of actions into buttons
  // and the mask below, so the three agree.
  const action::Assignment assignment = action::game_assignment(runtime_.memory());
  const assist::Frame held = assistance.step_of(*assist_, runtime_.memory(), now, assignment);
  if (held.outcome) {
    // This destroys the task and restores the port; without the return, the write below would put
    // the ended task's buttons back on it.
    stop_assist(static_cast<std::uint8_t>(*held.outcome));
    return;
  }
  runtime_.services().pads.ports[0].buttons =
      action::buttons_with(held.actions, assignment) |
      (player_buttons_ & ~assist::owned_buttons(assignment));
}

template <module::GameModule M>
json::Value Session<M>::context_command() {
  return json::generic(context::to_json(game_context()));
}

template <module::GameModule M>
json::Value Session<M>::targets_command() {
  const auto targets = assistance.targets_of(runtime_.memory(), game_context());
  return targets ? json::generic(menu::to_json(*targets)) : json::Value();
}

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::field_command() {
  const auto field = assistance.field_of(runtime_.memory());
  if (!field) return std::unexpected(std::string("no field"));
  const auto draw = assistance.random_draw_of(runtime_.memory());
  if (!draw) return std::unexpected(std::string("no field"));
  return field_reply(*field, *draw, runtime_.services().battle_free_maps);
}

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::pick_command(const json::Value& command) {
  const auto at = pick_point(command);
  if (!at) return std::unexpected(at.error());
  const auto field = assistance.field_of(runtime_.memory());
  if (!field) return std::unexpected(std::string("no field"));
  const auto hit = assistance.pick_of(*field, *at);
  // A point that hits nothing is a null reply, not an error.
  return hit ? json::generic(field::to_json(*hit)) : json::Value();
}

template <module::GameModule M>
std::optional<std::string> Session<M>::walking_refusal(std::string_view needs) {
  // Inspection refuses replayed commands here as well, unlike in assist_command. An empty result
  // means the caller may go on.
  if (inspecting) return first_person_text();
  if (!std::holds_alternative<context::Walk>(game_context())) return std::string(needs);
  return std::nullopt;
}

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::navigate_command(const json::Value& command) {
  if (auto refused = walking_refusal("navigate needs the player walking in a field")) {
    return std::unexpected(std::move(*refused));
  }
  const auto field = assistance.field_of(runtime_.memory());
  if (!field) return std::unexpected(std::string("no field"));
  const field::Actor* player = player_of(*field);
  if (!player) return std::unexpected(std::string("no player"));
  const auto hit = walk_target(command, *field, *player, assistance);
  if (!hit) return std::unexpected(hit.error());
  // The resolved target becomes the intent, and start_assist does the recording, so recording the
  // command here as well would log the walk twice.
  start_assist(assist::Walk{.to = hit->point,
                            .triangle = hit->triangle,
                            .layer = hit->layer,
                            .beyond = beyond_point(command, *field, *hit)});
  return json::Value{{"hit", json::generic(field::to_json(*hit))}, {"status", status()}};
}

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::interact_command(const json::Value& command) {
  if (auto refused = walking_refusal("interact needs the player walking in a field")) {
    return std::unexpected(std::move(*refused));
  }
  const auto actor = json::integer_argument(command, "actor");
  if (!actor) return std::unexpected(std::string("interact needs actor"));
  const auto field = assistance.field_of(runtime_.memory());
  if (!field) return std::unexpected(std::string("no field"));
  // The range test must precede the indexing. With actor 0 controlled and three entries, 0 and 3
  // are refused, and 2 passes if its entry is set. With no controlled actor, only the range and
  // the entry count.
  const bool other = (!field->controlled || *actor != *field->controlled) &&
                     *actor < field->actors.size() && field->actors[*actor];
  if (!other) return std::unexpected(no_other_actor(*actor));
  start_assist(assist::Interact{.actor = static_cast<std::uint32_t>(*actor)});
  return status();
}

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::assist_command(const json::Value& command) {
  auto intent = intent_argument(command);
  if (!intent) return std::unexpected(intent.error());
  // A replayed task starts even during inspection, so that a log's controls still take effect.
  if (inspecting && !replaying_command) return std::unexpected(first_person_text());
  start_assist(std::move(*intent));
  return status();
}

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::shop_quantity_command(
    const json::Value& command) {
  const context::Context now = game_context();
  const auto* menu = std::get_if<context::Menu>(&now);
  // step_quantity repeats this test each frame, so an operation started elsewhere would be dropped
  // at its first step.
  if (!menu || !menu->quantities) {
    return std::unexpected(std::string("shop_quantity needs a shop's buy or sell list"));
  }
  const auto op = json::string_argument(command, "op");
  if (!op) return std::unexpected(std::string("shop_quantity needs op: plus, minus, all or none"));
  const auto started = quantity_operation(*op);
  if (!started) return std::unexpected(started.error());
  // Recorded only after every refusal, so a failed command leaves nothing in the log.
  record_control(command);
  quantity_presses_ = *started;
  return status();
}

}  // namespace qel_core::control
