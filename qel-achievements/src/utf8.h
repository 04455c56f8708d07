#pragma once

#include <string>
#include <string_view>

namespace qel_achievements {

// A NUL-terminated text as qel_core::locale::replace_invalid_utf8 keeps it; absent is empty.
std::string text_of(const char* text);
// A text of at most `size` bytes that ends at its first NUL, as text_of reads it.
std::string text_of(const char* text, std::size_t size);
// The text without the Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace qel_achievements
