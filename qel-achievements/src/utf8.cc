#include "utf8.h"

#include <cstring>

#include "qel_core/text/locale/encode.h"

namespace qel_achievements {

std::string replace_invalid_utf8(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = qel_core::locale::decode_utf8(text, at);
    // U+FFFD itself takes three bytes; one byte read as it was malformed.
    const bool malformed = decoded.character == 0xFFFD && decoded.length == 1;
    out += malformed ? kReplacement : text.substr(at, decoded.length);
    at += decoded.length;
  }
  return out;
}

std::string text_of(const char* text) {
  return replace_invalid_utf8(text != nullptr ? std::string_view(text) : std::string_view());
}

std::string text_of(const char* text, std::size_t size) {
  return text != nullptr ? replace_invalid_utf8({text, ::strnlen(text, size)}) : std::string();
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
