/*
 * Trims Unicode white space from both ends of UTF-8 text by decoding one character at a time at
 * the front, then at the back. Both directions share one decoder and one character test, and bytes
 * that do not decode stop the trimming. The result is a view into the caller's bytes, which must
 * outlive it.
 */
#include "white_space.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace qel_settings {

namespace {

struct Decoded {
  char32_t code = 0;
  std::size_t length = 0;  // 0 when the bytes are no UTF-8 sequence
};

// Decodes only the first character. For E3 80 80 the lead gives 3, and two shifts by six bits make
// 0x3000 with length 3.
Decoded decode(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return {};
  }
  // A sequence cut off by the end of the text is no character.
  if (bytes.size() < length) return {};
  for (std::size_t k = 1; k < length; k++) {
    const auto next = static_cast<std::uint8_t>(bytes[k]);
    if ((next & 0xC0) != 0x80) return {};
    code = (code << 6) | (next & 0x3F);
  }
  return {code, length};
}

bool white_space(char32_t c) {
  constexpr std::array<char32_t, 9> kSingles{0x20,   0x85,   0xA0,   0x1680, 0x2028,
                                             0x2029, 0x202F, 0x205F, 0x3000};
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A) ||
         std::find(kSingles.begin(), kSingles.end(), c) != kSingles.end();
}

// The length of the white-space character that starts the text, or 0.
std::size_t leading(std::string_view text) {
  const Decoded d = decode(text);
  return d.length != 0 && white_space(d.code) ? d.length : 0;
}

// The length of the white-space character that ends the text, or 0.
std::size_t trailing(std::string_view text) {
  constexpr std::size_t kLongest = 4;
  for (std::size_t length = 1; length <= std::min(kLongest, text.size()); length++) {
    const auto byte = static_cast<std::uint8_t>(text[text.size() - length]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: the lead lies further back
    const Decoded d = decode(text.substr(text.size() - length));
    // The character must reach exactly to the end: in 20 80 the space decodes with length 1, not
    // 2, so nothing is trimmed.
    return d.length == length && white_space(d.code) ? length : 0;
  }
  // Reached for empty text, or when no lead byte lies within the last four bytes.
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (const std::size_t n = leading(text)) text.remove_prefix(n);
  while (const std::size_t n = trailing(text)) text.remove_suffix(n);
  return text;
}

}  // namespace qel_settings
