// The settings' keyboard code names to SDL scancodes and back.
#include "qel_host/keys.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "qel_settings/keyboard.h"

namespace qel_host {

namespace {

using qel_settings::controls::keyboard_codes;

// Turns keyboard code names into SDL scancodes by way of SDL's own key names, and reports which
// keys are held. sdl_key_name rewrites a code, resolve_scancode asks SDL for it, and key_map keeps
// the answers for the listed codes from the first use on; scancode and key_code then work from
// that map. held_arrows joins the live keyboard state with a latch of presses and leaves out
// arrows the app's bindings capture. A scancode of 0 stands for no key.
constexpr std::pair<std::string_view, std::string_view> kFiveLetterNames[] = {
    {"Enter", "Return"}, {"Quote", "'"}, {"Comma", ","},
    {"Slash", "/"},      {"Minus", "-"}, {"Equal", "="},
};

// Matched against what follows "Numpad". Digits need no entry, as they pass unchanged: "NumpadAdd"
// becomes "Keypad +" and "Numpad7" becomes "Keypad 7".
constexpr std::pair<std::string_view, std::string_view> kNumpadSuffixes[] = {
    {"Add", "+"}, {"Divide", "/"}, {"Decimal", "."}, {"Subtract", "-"}, {"Multiply", "*"},
};

// Codes that reach the last step of sdl_key_name. A five-character code put here would not be
// found, because that length is answered earlier from kFiveLetterNames.
constexpr std::pair<std::string_view, std::string_view> kNamedKeys[] = {
    {"Period", "."},
    {"AltLeft", "Left Alt"},
    {"AltRight", "Right Alt"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"NumLock", "Numlock"},
    {"MetaLeft", "Left GUI"},
    {"MetaRight", "Right GUI"},
    {"ShiftLeft", "Left Shift"},
    {"ShiftRight", "Right Shift"},
    {"ControlLeft", "Left Ctrl"},
    {"ControlRight", "Right Ctrl"},
    {"Backslash", "\\"},
    {"Semicolon", ";"},
    {"Backquote", "`"},
    {"BracketLeft", "["},
    {"BracketRight", "]"},
};

// A name without an entry comes back unchanged, so the tables list only the names that differ. The
// result may view the caller's own text and must not outlive it.
template <std::size_t N>
std::string_view renamed(const std::pair<std::string_view, std::string_view> (&table)[N],
                         std::string_view name) {
  for (const auto& [from, to] : table) {
    if (from == name) return to;
  }
  return name;
}

// The order fixes the result of held_arrows: index 0 is left, 1 right, 2 up and 3 down.
constexpr std::string_view kArrows[] = {"ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"};

// The code list in its order, each with its scancode; built once, read without locking.
struct KeyMap {
  std::vector<std::string> codes;
  // The transparent comparison lets scancode look up a string_view without building a string.
  std::map<std::string, Scancode, std::less<>> scancodes;
};

const KeyMap& key_map() {
  static std::once_flag once;
  static KeyMap map;
  std::call_once(once, [] {
    map.codes = keyboard_codes();
    // Codes that SDL does not know are stored too, with 0.
    for (const std::string& code : map.codes) map.scancodes.emplace(code, resolve_scancode(code));
  });
  return map;
}

}  // namespace

std::string sdl_key_name(std::string_view code) {
  // "KeyA" becomes "A", and below "Digit5" becomes "5". These prefixes are cut before the length
  // is looked at.
  if (code.starts_with("Key")) return std::string(code.substr(3));
  if (code.size() >= 5 && code.starts_with("Digit")) return std::string(code.substr(5));
  // Five-character codes end here: "Enter" becomes "Return", while "Space" has no entry and stays
  // as it is.
  if (code.size() == 5) return std::string(renamed(kFiveLetterNames, code));
  if (code.size() > 5 && code.starts_with("Numpad"))
    return "Keypad " + std::string(renamed(kNumpadSuffixes, code.substr(6)));
  return std::string(renamed(kNamedKeys, code));
}

Scancode resolve_scancode(std::string_view code) {
  const std::string name = sdl_key_name(code);
  // c_str() would end at the NUL and SDL would look up the shorter name.
  if (name.find('\0') != std::string::npos) return 0;
  const SDL_Scancode found = SDL_GetScancodeFromName(name.c_str());
  return found == SDL_SCANCODE_UNKNOWN ? 0 : static_cast<Scancode>(found);
}

Scancode scancode(std::string_view code) {
  const auto& scancodes = key_map().scancodes;
  // Only listed codes are found here; resolve_scancode is the one that asks SDL about any code.
  const auto found = scancodes.find(code);
  return found == scancodes.end() ? 0 : found->second;
}

std::optional<std::string> key_code(Scancode wanted) {
  // Goes through the list in its order, so the first code wins when several share a scancode.
  for (const std::string& code : key_map().codes) {
    if (scancode(code) == wanted) return code;
  }
  return std::nullopt;
}

std::array<bool, 4> held_arrows(std::span<const std::uint8_t> keyboard_state,
                                const ScancodeLatch& went_down,
                                const qel_settings::controls::AppInput& app_input,
                                const qel_settings::controls::AppBindings& bindings) {
  std::array<bool, 4> held{};
  for (std::size_t i = 0; i < held.size(); i++) {
    // An arrow the app captures stays false, even while it is physically down.
    if (app_input.captures_key(kArrows[i], bindings)) continue;
    const Scancode code = scancode(kArrows[i]);
    // The size is tested before the index, since the state may be empty or shorter than the
    // scancode.
    const bool down = code < keyboard_state.size() && keyboard_state[code] != 0;
    // The latch keeps a press that was let go again before the keyboard state was read.
    const bool latched = code < went_down.size() && went_down.test(code);
    held[i] = down || latched;
  }
  return held;
}

std::array<bool, 4> held_arrows(const ScancodeLatch& went_down,
                                const qel_settings::controls::AppInput& app_input,
                                const qel_settings::controls::AppBindings& bindings) {
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  // Without a state from SDL the span is empty, and the latch alone decides.
  return held_arrows(std::span<const std::uint8_t>(state, state ? std::max(count, 0) : 0),
                     went_down, app_input, bindings);
}

bool key_down(Scancode scancode) {
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  // Scancode 0 is never down. The null and range tests must stand before the array access.
  return scancode != 0 && state != nullptr &&
         scancode < static_cast<Scancode>(std::max(count, 0)) && state[scancode] != 0;
}

}  // namespace qel_host
