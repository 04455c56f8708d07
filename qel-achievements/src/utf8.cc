#include "utf8.h"

#include <cstring>

#include "qel_core/text/locale/encode.h"

namespace qel_achievements {

std::string text_of(const char* text) {
  if (text == nullptr) return {};
  return qel_core::locale::replace_invalid_utf8(text);
}

std::string text_of(const char* text, std::size_t size) {
  if (text == nullptr) return {};
  return qel_core::locale::replace_invalid_utf8({text, ::strnlen(text, size)});
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto decoded = qel_core::locale::decode_utf8(text, begin);
    if (!qel_core::locale::is_whitespace(decoded.character)) break;
    begin += decoded.length;
  }
  std::size_t end = begin;
  for (std::size_t at = begin; at < text.size();) {
    const auto decoded = qel_core::locale::decode_utf8(text, at);
    at += decoded.length;
    if (!qel_core::locale::is_whitespace(decoded.character)) end = at;
  }
  return text.substr(begin, end - begin);
}

}  // namespace qel_achievements
