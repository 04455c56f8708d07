#pragma once

#include <string>
#include <string_view>

namespace qel_achievements {

// Valid UTF-8 is kept byte for byte; each malformed byte becomes U+FFFD.
std::string replace_invalid_utf8(std::string_view text);
// A NUL-terminated text as replace_invalid_utf8 keeps it; absent is empty.
std::string text_of(const char* text);
// A text of at most `size` bytes that ends at its first NUL, as text_of reads it.
std::string text_of(const char* text, std::size_t size);
// The text without the Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace qel_achievements
