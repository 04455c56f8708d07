#pragma once

// The chord matcher: turns the keys and gamepad buttons a player holds into the application
// requests of each frame, tells which keys and buttons a held shortcut takes from the game, and
// spots the gamepad panel chord (Back and Start together). One per desktop view, main thread.
//
// Each frame: `pad` with the frame's buttons, `key` for every key any binding names, then
// `requests`; the game gets the keys `captures_key` leaves and `gamepad_for_game`'s buttons.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_settings/controls.h"

namespace qel_settings::controls {

class AppInput {
 public:
  // Records a key going down or up; ignored while unfocused.
  void key(std::string_view name, bool down);
  // Forgets every held key (while the panel captures a binding).
  void release_keyboard();
  // Takes the frame's buttons in bit order (past sixteen ignored, missing ones released); true
  // on the frame Back and Start become held together. Ignored (false) while unfocused.
  bool pad(std::span<const bool> buttons);
  // Losing focus clears everything and returns what `clear` returns.
  std::vector<AppRequest> set_focused(bool focused);
  // Forgets all held input and active chords: Rewind(false) when a rewind was held.
  std::vector<AppRequest> clear();
  // The frame's requests: the longest held chord wins on each device, an action fires once when
  // it starts winning, and Rewind reports its start and its end.
  std::vector<AppRequest> requests(const AppBindings& bindings, bool invert);
  // Whether the key belongs to a held keyboard chord, and so is kept from the game.
  bool captures_key(std::string_view name, const AppBindings& bindings) const;
  // The buttons the game receives: the counted ones less those of every held gamepad chord.
  std::array<bool, 16> gamepad_for_game(const AppBindings& bindings, bool invert) const;
  // The counted buttons are ignored until released (the panel closed on their press).
  void suppress_buttons();

  // Whether the chord is held in the mask. Under inversion a chord naming LT or RT flips Back:
  // with Back in the chord it must not be held, without it it must be.
  static bool pad_matches(std::uint16_t mask, std::span<const std::string> chord, bool invert);

  std::uint16_t buttons() const { return buttons_; }
  std::uint16_t suppressed() const { return suppressed_; }
  bool focused() const { return focused_; }

 private:
  // A set of actions, bit k for the action of number k.
  using Actions = std::uint32_t;

  bool key_held(std::string_view name) const;
  bool keyboard_held(std::span<const std::string> chord) const;

  // Ordered, without repeats: a handful of keys at most, so a flat list is the quickest set.
  std::vector<std::string> held_keys_;
  Actions active_ = 0;
  std::uint16_t buttons_ = 0;
  std::uint16_t suppressed_ = 0;
  bool focused_ = true;
  bool panel_chord_latched_ = false;
};

}  // namespace qel_settings::controls
