#pragma once

// UTF-8 as the well-formed sequences allow it: no overlong forms, no surrogates, nothing above
// U+10FFFF. Every reader of outside text checks it here.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qel_core {

// The sequence at `at` (below text.size()): `whole` with its length when it is well formed;
// otherwise the length of its well-formed start, so that text[at + length] is the byte that
// breaks it, or the text ends there. A byte that leads no sequence has a start of 0.
struct Utf8Sequence {
  std::size_t length = 0;
  bool whole = false;
};

inline Utf8Sequence utf8_sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {1, true};
  // The length, and the range the second byte must lie in.
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, false};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) return {k, false};
    const std::uint8_t next = byte(k);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return {k, false};
  }
  return {length, true};
}

inline bool valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Sequence sequence = utf8_sequence(text, at);
    if (!sequence.whole) return false;
    at += sequence.length;
  }
  return true;
}

}  // namespace qel_core
