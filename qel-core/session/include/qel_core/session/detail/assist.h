#pragma once

// The session's assist tasks and shop-quantity presses (part of session.h): starting and
// stopping a task, and the frame's quantity and assist steps that share port 0 with the player.

#include "qel_core/commands/assist_commands.h"
#include "qel_core/commands/memory_paths.h"
#include "qel_core/session/session.h"

namespace qel_core::control {

template <module::GameModule M>
void Session<M>::start_assist(assist::Intent intent) {
  assist_outcome_ = kNoOutcome;
  assist::Assist task = assist::Assist::start(std::move(intent), runtime_.memory(), assist_flag);
  record_control(assist_control(task.intent));
  assist_ = std::move(task);
}

template <module::GameModule M>
void Session<M>::stop_assist(std::uint8_t outcome) {
  if (assist_) {
    assist_.reset();
    assist_outcome_ = outcome;
    if (outcome == kOutcomeStopped) record_control({{"cmd", "assist_stop"}});
  }
  runtime_.services().pads.ports[0].buttons = player_buttons_;
}

template <module::GameModule M>
void Session<M>::set_inspecting(bool on) {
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
  const auto held =
      menu && menu->quantities
          ? quantity_frame(op, [this] { return assistance.shop_amounts_of(runtime_.memory()); })
          : std::nullopt;
  if (!held) {
    port = player_buttons_;
    return;
  }
  quantity_presses_ = op;
  port = *held | (player_buttons_ & ~assist::direction_buttons());
}

template <module::GameModule M>
void Session<M>::step_assist() {
  if (!assist_) return;
  if (player_buttons_ & assist::direction_buttons()) {
    stop_assist(kOutcomeReplaced);
    return;
  }
  const context::Context now = game_context();
  const action::Assignment assignment = action::game_assignment(runtime_.memory());
  const assist::Frame held = assistance.step_of(*assist_, runtime_.memory(), now, assignment);
  if (held.outcome) {
    stop_assist(static_cast<std::uint8_t>(*held.outcome));
    return;
  }
  runtime_.services().pads.ports[0].buttons =
      action::buttons_with(held.actions, assignment) |
      (player_buttons_ & ~assist::owned_buttons(assignment));
}

}  // namespace qel_core::control
