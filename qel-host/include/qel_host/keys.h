#pragma once

// Keyboard codes of the settings model (KeyboardEvent.code names such as "KeyR", "ArrowLeft")
// to SDL scancodes and back, and the held-arrow test of the view.

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qel_settings/app_input.h"

namespace qel_host {

using Scancode = std::uint32_t;

// The scancodes that went down since the previous pad update.
using ScancodeLatch = std::bitset<512>;

// The SDL key name that a keyboard code stands for.
std::string sdl_key_name(std::string_view code);
// The code's scancode as SDL names it; 0 when SDL does not know the name.
Scancode resolve_scancode(std::string_view code);
// The code's scancode from the key-name map (built once); 0 for a code outside the list.
Scancode scancode(std::string_view code);
// The first code of the list whose scancode is this one.
std::optional<std::string> key_code(Scancode scancode);

// Whether SDL's keyboard state holds the key down; never for scancode 0 or one past the state.
bool key_down(Scancode scancode);

// "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown" in that order: held when no application
// shortcut captures the key and it is down in the keyboard state or went down since the last
// update.
std::array<bool, 4> held_arrows(std::span<const std::uint8_t> keyboard_state,
                                const ScancodeLatch& went_down,
                                const qel_settings::controls::AppInput& app_input,
                                const qel_settings::controls::AppBindings& bindings);
// The same over SDL's own keyboard state.
std::array<bool, 4> held_arrows(const ScancodeLatch& went_down,
                                const qel_settings::controls::AppInput& app_input,
                                const qel_settings::controls::AppBindings& bindings);

}  // namespace qel_host
