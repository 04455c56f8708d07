#pragma once

// Texts from rcheevos, NUL-terminated and bounded, kept as valid UTF-8.

#include <string>
#include <string_view>

namespace qel_achievements {

// A NUL-terminated text as qel_core::replace_invalid_utf8 keeps it; absent is empty.
std::string text_of(const char* text);
// A text of at most `size` bytes that ends at its first NUL, as text_of reads it.
std::string text_of(const char* text, std::size_t size);

}  // namespace qel_achievements
