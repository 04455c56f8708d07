#pragma once

// The keyboard keys a binding may name: a fixed subset of the KeyboardEvent.code names
// (physical key positions), compared byte for byte. F1 and Escape are not among them: the
// desktop program keeps Escape for the settings panel.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qel_settings::controls {

inline constexpr std::size_t kKeyboardCodeCount = 113;

// Whether the name is one of the accepted names; decided by its prefix, without the list.
bool keyboard_code(std::string_view name);
// The accepted names in their order: letters, digits, F2 to F24, keypad digits and operators,
// then the named keys.
std::vector<std::string> keyboard_codes();

}  // namespace qel_settings::controls
