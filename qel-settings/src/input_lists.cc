// The lists of input names bindings hold: split at their separators, trimmed, few and distinct.
#include "input_lists.h"

#include <algorithm>

#include "qel_core/text/locale/encode.h"

namespace qel_settings {

// Cuts a text at single separator characters and checks the resulting lists, for the bindings that
// hold them. Splitting drops empty pieces, so "Back++South" gives Back and South, and an empty
// text gives an empty list.
std::vector<std::string> split_inputs(std::string_view text, std::string_view separators) {
  std::vector<std::string> inputs;
  while (true) {
    const std::size_t end = text.find_first_of(separators);
    const std::string_view piece = qel_core::locale::trim_white_space(text.substr(0, end));
    if (!piece.empty()) inputs.emplace_back(piece);
    // Without a further separator, substr() above has already taken the whole rest.
    if (end == std::string_view::npos) return inputs;
    text.remove_prefix(end + 1);
  }
}

bool few_and_distinct(const std::vector<std::string>& inputs) {
  // The size check comes first and keeps the pairwise search below to six comparisons at most.
  if (inputs.size() > kMostInputs) return false;
  for (std::size_t k = 0; k < inputs.size(); k++) {
    if (std::find(inputs.begin() + static_cast<std::ptrdiff_t>(k) + 1, inputs.end(), inputs[k]) !=
        inputs.end()) {
      return false;
    }
  }
  return true;
}

std::string joined(std::span<const std::string_view> names) {
  std::string text;
  for (const std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

}  // namespace qel_settings
