#pragma once

// UTF-8 checks for texts that come from outside: SDL's texts, chosen paths, backup files.

#include <optional>
#include <string>
#include <string_view>

namespace qel_host {

// Valid UTF-8 is kept byte for byte; each malformed byte becomes U+FFFD.
std::string replace_invalid_utf8(std::string_view text);
// Why the text is not UTF-8: the place of its first malformed byte.
std::optional<std::string> utf8_error(std::string_view text);

}  // namespace qel_host
