#include "utf8.h"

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

}  // namespace qel_achievements
