#pragma once

// UTF-8 as the well-formed sequences allow it: no overlong forms, no surrogates, nothing above
// U+10FFFF. Every reader of outside text checks, decodes and mends it here, and every writer of a
// character encodes it here.

#include <cstddef>
#include <cstdint>
#include <string>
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

// One character at `at` (below text.size()); a malformed sequence reads as U+FFFD and moves on
// by one byte, so that every byte after it is looked at again.
struct Decoded {
  char32_t character = 0;
  std::size_t length = 0;
};

inline Decoded decode_utf8(std::string_view text, std::size_t at) {
  const Utf8Sequence sequence = utf8_sequence(text, at);
  if (!sequence.whole) return {0xFFFD, 1};
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
  // The lead's payload bits, by the length: 7, 5, 4 or 3.
  constexpr std::uint8_t kLeadBits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = byte(0) & kLeadBits[sequence.length];
  for (std::size_t k = 1; k < sequence.length; k++) c = (c << 6) | (byte(k) & 0x3F);
  return {c, sequence.length};
}

// For texts from outside: valid UTF-8 is kept byte for byte, each byte that starts no whole
// sequence becomes U+FFFD.
inline std::string replace_invalid_utf8(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Sequence sequence = utf8_sequence(text, at);
    out += sequence.whole ? text.substr(at, sequence.length) : kReplacement;
    at += sequence.whole ? sequence.length : 1;
  }
  return out;
}

// A character (at most U+10FFFF) appended in its shortest form.
inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace qel_core
