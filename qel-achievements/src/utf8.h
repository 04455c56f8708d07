#pragma once

#include <string>
#include <string_view>

namespace qel_achievements {

// Valid UTF-8 is kept byte for byte; each malformed byte becomes U+FFFD.
std::string replace_invalid_utf8(std::string_view text);

}  // namespace qel_achievements
