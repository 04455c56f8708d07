#pragma once

#include <string_view>

namespace qel_settings {

// The text without the Unicode white space (White_Space, in UTF-8) at either end; bytes that
// are not UTF-8 are kept.
std::string_view trim_white_space(std::string_view text);

}  // namespace qel_settings
