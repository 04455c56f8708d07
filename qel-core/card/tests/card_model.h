#pragma once

// A reader of a card's directory written from the card's rules alone, apart from the code it
// checks: it reads the frames' bytes itself and never calls the card code. Each file (a frame of
// state 0x51) is walked as the listing walks it: on through a link while the link stays on the
// card, names a block not yet walked whose state is 0x52 or 0x53, and leaves a block not marked
// last. A file's own blocks are its walk up to the first block another file's walk holds too; a
// free frame (state 0xA0 to 0xAF) that the link of a file's block (0x51 to 0x53) names is no room
// for a new file, whose chain that link would then claim.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qel_core::devices::card::testing::model {

inline constexpr std::uint32_t kFrames = 15;

struct File {
  std::uint32_t first = 0;
  std::string name;  // the name field's bytes up to the first NUL, at most 21
  std::uint32_t size = 0;
  std::vector<std::uint32_t> walk;   // as the listing takes it
  std::vector<std::uint32_t> links;  // every block the links name, as the device reads them
  std::vector<std::uint32_t> own;    // what a delete of it frees
};

struct Card {
  std::vector<File> files;  // by first block
  std::array<bool, kFrames + 1> free{};
  std::array<bool, kFrames + 1> named{};  // by a link of a file's block
  std::uint32_t free_frames = 0;
  std::uint32_t room = 0;  // free frames no such link names
  const File* file(const std::string& name) const {
    for (const File& f : files)
      if (f.name == name) return &f;
    return nullptr;
  }
};

inline std::uint32_t word(std::span<const std::uint8_t> image, std::uint32_t at) {
  return image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
         static_cast<std::uint32_t>(image[at + 3]) << 24;
}
inline std::uint32_t frame_state(std::span<const std::uint8_t> image, std::uint32_t d) {
  return word(image, d * 128);
}
inline std::uint32_t frame_link(std::span<const std::uint8_t> image, std::uint32_t d) {
  return image[d * 128 + 8] | image[d * 128 + 9] << 8;
}

inline bool contains(const std::vector<std::uint32_t>& blocks, std::uint32_t b) {
  return std::find(blocks.begin(), blocks.end(), b) != blocks.end();
}

inline File read_file(std::span<const std::uint8_t> image, std::uint32_t first) {
  File f{first};
  for (std::uint32_t i = 0; i < 21 && image[first * 128 + 10 + i] != 0; ++i)
    f.name.push_back(static_cast<char>(image[first * 128 + 10 + i]));
  f.size = word(image, first * 128 + 4);
  f.walk = {first};
  for (;;) {
    const std::uint32_t last = f.walk.back(), link = frame_link(image, last);
    if (link == 0xFFFF || link > 14 || contains(f.walk, link + 1)) break;
    const std::uint32_t next_state = frame_state(image, link + 1);
    if (next_state != 0x52 && next_state != 0x53) break;
    if (frame_state(image, last) == 0x53) break;
    f.walk.push_back(link + 1);
  }
  f.links = {first};
  while (f.links.size() < kFrames) {
    const std::uint32_t link = frame_link(image, f.links.back());
    if (link > 14 || contains(f.links, link + 1)) break;
    f.links.push_back(link + 1);
  }
  return f;
}

inline Card read(std::span<const std::uint8_t> image) {
  Card card;
  for (std::uint32_t d = 1; d <= kFrames; ++d) {
    if (frame_state(image, d) == 0x51) card.files.push_back(read_file(image, d));
  }
  for (File& f : card.files) {
    for (const std::uint32_t b : f.walk) {
      const bool shared = std::any_of(card.files.begin(), card.files.end(), [&](const File& o) {
        return o.first != f.first && contains(o.walk, b);
      });
      if (shared) break;
      f.own.push_back(b);
    }
  }
  for (std::uint32_t d = 1; d <= kFrames; ++d) {
    const std::uint32_t s = frame_state(image, d);
    card.free[d] = (s & 0xF0) == 0xA0;
    const std::uint32_t link = frame_link(image, d);
    if (s >= 0x51 && s <= 0x53 && link < kFrames) card.named[link + 1] = true;
  }
  for (std::uint32_t d = 1; d <= kFrames; ++d) {
    card.free_frames += card.free[d];
    card.room += card.free[d] && !card.named[d];
  }
  return card;
}

// A file's directory frame and the data of its walk, by which a file is kept byte for byte.
inline std::vector<std::uint8_t> held_bytes(std::span<const std::uint8_t> image, const File& f) {
  std::vector<std::uint8_t> bytes(image.begin() + f.first * 128,
                                  image.begin() + f.first * 128 + 128);
  for (const std::uint32_t b : f.walk) {
    bytes.insert(bytes.end(), image.begin() + b * 128, image.begin() + b * 128 + 128);
    bytes.insert(bytes.end(), image.begin() + b * 8192, image.begin() + (b + 1) * 8192);
  }
  return bytes;
}

}  // namespace qel_core::devices::card::testing::model
