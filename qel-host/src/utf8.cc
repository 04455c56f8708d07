/*
 * Steps through text one decoded character at a time, with one shared test for malformed bytes,
 * either to replace them or to report the offset of the first.
 */
#include "qel_host/utf8.h"

#include "qel_core/text/locale/encode.h"

namespace qel_host {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// A malformed sequence decodes as U+FFFD one byte long; the character itself takes three.
bool malformed(const qel_core::locale::Decoded& decoded) {
  return decoded.character == 0xFFFD && decoded.length == 1;
}

}  // namespace

std::string replace_invalid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = qel_core::locale::decode_utf8(text, at);
    // The bytes a, FF, b become five bytes, so the result can outgrow the reserved size; a genuine
    // U+FFFD is copied unchanged.
    out += malformed(decoded) ? kReplacement : text.substr(at, decoded.length);
    at += decoded.length;
  }
  return out;
}

std::optional<std::string> utf8_error(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = qel_core::locale::decode_utf8(text, at);
    if (malformed(decoded)) return "invalid UTF-8 at byte " + std::to_string(at);
    at += decoded.length;
  }
  return std::nullopt;
}

}  // namespace qel_host
