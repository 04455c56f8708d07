// The keyboard code names a binding may hold.
#include "qel_settings/keyboard.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "qel_core/json/json.h"

namespace qel_settings::controls {

namespace {

// Decides which keyboard code names a binding may hold, and lists those same names. Letters,
// digits, function keys and the numpad are recognised by prefix and ending, the rest by a lookup
// in a fixed table. The check and the list are separate code over shared tables and limits, so a
// new family of keys must be added to both.
constexpr std::array<std::string_view, 6> kNumpadOperators{"Decimal",  "Add",    "Subtract",
                                                           "Multiply", "Divide", "Enter"};

constexpr std::array<std::string_view, 38> kNamedKeys{
    "ControlLeft", "ControlRight", "ShiftLeft",   "ShiftRight",  "AltLeft",      "AltRight",
    "MetaLeft",    "MetaRight",    "ArrowUp",     "ArrowDown",   "ArrowLeft",    "ArrowRight",
    "Enter",       "Space",        "Tab",         "Backspace",   "Delete",       "Insert",
    "Home",        "End",          "PageUp",      "PageDown",    "CapsLock",     "NumLock",
    "ScrollLock",  "Pause",        "PrintScreen", "BracketLeft", "BracketRight", "Backslash",
    "Semicolon",   "Quote",        "Backquote",   "Comma",       "Period",       "Slash",
    "Minus",       "Equal"};

// The range starts at 2, so F1 is refused by keyboard_code() and left out of keyboard_codes().
constexpr int kFirstFunctionKey = 2;
constexpr int kLastFunctionKey = 24;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <std::size_t N>
bool holds(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The rest of "F…": a u8 in decimal, 2 to 24, written in plain decimal (so not F05 or F+5).
bool function_key(std::string_view number) {
  const auto value = qel_core::json::parse_integer<std::uint8_t>(number);
  // Writing the number back and comparing refuses other spellings of a valid value: "05" parses to
  // 5, but 5 is written "5".
  return value && *value >= kFirstFunctionKey && *value <= kLastFunctionKey &&
         std::to_string(*value) == number;
}

}  // namespace

// Each prefix branch returns its own verdict and never falls through to the table. A named key
// that began with Key, Digit, F or Numpad would therefore never be found there.
bool keyboard_code(std::string_view name) {
  if (name.size() >= 3 && name.starts_with("Key")) {
    return name.size() == 4 && name[3] >= 'A' && name[3] <= 'Z';
  }
  if (name.size() >= 5 && name.starts_with("Digit")) return name.size() == 6 && is_digit(name[5]);
  if (name.starts_with("F")) return function_key(name.substr(1));
  if (name.size() >= 6 && name.starts_with("Numpad")) {
    const std::string_view rest = name.substr(6);
    // Enter is both an operator here and a named key, so NumpadEnter and Enter are two different
    // codes.
    return (rest.size() == 1 && is_digit(rest[0])) || holds(kNumpadOperators, rest);
  }
  return holds(kNamedKeys, name);
}

// Gives 26 letters, 10 digits, 23 function keys, 10 numpad digits, 6 numpad operators and 38 named
// keys, 113 names in that order.
std::vector<std::string> keyboard_codes() {
  std::vector<std::string> codes;
  codes.reserve(kKeyboardCodeCount);
  for (char c = 'A'; c <= 'Z'; c++) codes.push_back(std::string("Key") + c);
  for (char c = '0'; c <= '9'; c++) codes.push_back(std::string("Digit") + c);
  for (int n = kFirstFunctionKey; n <= kLastFunctionKey; n++)
    codes.push_back("F" + std::to_string(n));
  for (char c = '0'; c <= '9'; c++) codes.push_back(std::string("Numpad") + c);
  for (const std::string_view op : kNumpadOperators) codes.push_back("Numpad" + std::string(op));
  for (const std::string_view key : kNamedKeys) codes.emplace_back(key);
  return codes;
}

}  // namespace qel_settings::controls
