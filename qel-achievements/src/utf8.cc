// Texts from rcheevos, NUL-terminated and bounded, kept as valid UTF-8.
#include "utf8.h"

#include <cstring>

#include "qel_core/memory/utf8.h"

namespace qel_achievements {

std::string text_of(const char* text) {
  if (text == nullptr) return {};
  return qel_core::replace_invalid_utf8(text);
}

std::string text_of(const char* text, std::size_t size) {
  if (text == nullptr) return {};
  return qel_core::replace_invalid_utf8({text, ::strnlen(text, size)});
}

}  // namespace qel_achievements
