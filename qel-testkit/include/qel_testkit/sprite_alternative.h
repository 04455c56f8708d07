#pragma once

// Sprite alternatives in game memory as the game's hooks leave them for the `present` import:
// a 28-byte header, captured parts of 196 bytes (nine packet words, then each corner's 40-byte
// projection record as ten words) and 12-byte VRAM uploads.

#include <array>
#include <cstdint>
#include <span>

#include "qel_core/memory/memory.h"

namespace qel_testkit::sprite_alternative {

inline constexpr std::uint32_t kHeaderSize = 28;
inline constexpr std::uint32_t kPartSize = 196;
inline constexpr std::uint32_t kUploadSize = 12;
// Where the game program keeps the header.
inline constexpr std::uint32_t kHeaderAddress = 0x70B04484;

struct Header {
  std::uint32_t sprite = 0;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  std::uint32_t part_count = 0;
  std::uint32_t parts = 0;
  std::uint32_t upload_count = 0;
  std::uint32_t uploads = 0;
};

struct Part {
  std::array<std::uint32_t, 9> packet{};
  std::array<std::array<std::uint32_t, 10>, 4> corners{};
};

struct Upload {
  std::uint32_t source = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t w = 0;
  std::uint16_t h = 0;
};

[[nodiscard]] inline bool put_words(qel_core::memory::GameMemory& memory, std::uint32_t at,
                                    std::span<const std::uint32_t> words) {
  for (std::uint32_t i = 0; i < words.size(); ++i) {
    if (!memory.write_u32(at + 4 * i, words[i])) return false;
  }
  return true;
}

[[nodiscard]] inline bool put_header(qel_core::memory::GameMemory& memory, std::uint32_t at,
                                     const Header& h) {
  const std::array<std::uint32_t, 7> words = {h.sprite, h.first,        h.end,    h.part_count,
                                              h.parts,  h.upload_count, h.uploads};
  return put_words(memory, at, words);
}

[[nodiscard]] inline bool put_part(qel_core::memory::GameMemory& memory, std::uint32_t at,
                                   const Part& part) {
  if (!put_words(memory, at, part.packet)) return false;
  for (std::uint32_t k = 0; k < part.corners.size(); ++k) {
    if (!put_words(memory, at + 36 + 40 * k, part.corners[k])) return false;
  }
  return true;
}

[[nodiscard]] inline bool put_upload(qel_core::memory::GameMemory& memory, std::uint32_t at,
                                     const Upload& u) {
  const std::array<std::uint32_t, 3> words = {u.source, u.x | std::uint32_t{u.y} << 16,
                                              u.w | std::uint32_t{u.h} << 16};
  return put_words(memory, at, words);
}

}  // namespace qel_testkit::sprite_alternative
