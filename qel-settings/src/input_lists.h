#pragma once

// The lists of input names that bindings hold: how their texts split and how many they take.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qel_settings {

// A binding list or chord takes at most this many inputs.
inline constexpr std::size_t kMostInputs = 4;

// The pieces of the text between any of the separators, each trimmed of white space, empty
// pieces dropped; no name is checked.
std::vector<std::string> split_inputs(std::string_view text, std::string_view separators);
// At most four inputs, none twice.
bool few_and_distinct(const std::vector<std::string>& inputs);
// The names joined by ", ", as messages list them.
std::string joined(std::span<const std::string_view> names);

}  // namespace qel_settings
