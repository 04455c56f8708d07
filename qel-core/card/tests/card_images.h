#pragma once

// Card images and save files for the card suites: save data of any size, a card that holds such
// saves, and the pieces of the files players bring from other tools.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_core/card/card_image.h"

namespace qel_core::devices::card::testing {

using Bytes = std::vector<std::uint8_t>;

// A block of save data: the title frame, then a byte pattern that tells blocks apart.
inline std::vector<std::uint8_t> save_data(std::uint32_t blocks, std::uint8_t seed = 1) {
  std::vector<std::uint8_t> data(blocks * kBlockSize);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(seed + i / 7);
  data[0] = 'S';
  data[1] = 'C';
  data[2] = 0x11;
  data[3] = static_cast<std::uint8_t>(blocks);
  std::memset(&data[4], 0, 64);
  std::memcpy(&data[4], "TITLE", 5);
  return data;
}

// A card with one save per entry made by `create` and filled with `save_data`.
inline Image card_with(const std::vector<std::pair<std::string, std::uint32_t>>& saves) {
  Image image = formatted();
  std::uint8_t seed = 1;
  for (const auto& [name, blocks] : saves) {
    const auto made = create(image, name, blocks);
    const auto data = save_data(blocks, seed++);
    for (std::size_t j = 0; j < made->size(); ++j) {
      std::memcpy(&image[(*made)[j] * kBlockSize], &data[j * kBlockSize], kBlockSize);
    }
  }
  return image;
}

// Save data of this game that its load accepts: file digit, disc and checksum byte set.
inline Bytes game_save(std::uint32_t blocks = 1, std::uint8_t file = 0, std::uint16_t disc = 0) {
  Bytes data = save_data(blocks);
  data[291] = file;
  put_u16(data, 4824, disc);
  std::uint32_t sum = 0;
  for (std::size_t i = 256; i <= 8190; ++i) sum += data[i];
  data[8191] = static_cast<std::uint8_t>(sum);
  return data;
}

inline Bytes header(std::size_t size, std::string_view magic, std::size_t name_at = 0,
                    std::string_view name = {}) {
  Bytes bytes(size, 0);
  std::memcpy(bytes.data(), magic.data(), magic.size());
  // An empty name may hold no pointer, which memcpy must not be given even for no bytes.
  if (!name.empty()) std::memcpy(bytes.data() + name_at, name.data(), name.size());
  return bytes;
}

inline Bytes join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A card with this game's save in slot 1 and another's two blocks after it.
inline Image raw_card() { return card_with({{"BASLUS-273010", 1}, {"OTHER", 2}}); }

// Directory frame d with the state and link given, its checksum sealed again.
inline void set_frame(Image& image, std::size_t d, std::uint32_t state, std::uint16_t link) {
  auto f = frame(image, d);
  put_u32(f, 0, state);
  put_u16(f, 8, link);
  seal(f);
}

// The file at directory frame `d` sized `size` bytes, its link naming block `to`, as a failing
// card or another program can leave it; its frame sealed again.
inline void link_to(Image& image, std::size_t d, std::uint32_t to, std::uint32_t size) {
  auto f = frame(image, d);
  put_u32(f, 4, size);
  put_u16(f, 8, static_cast<std::uint16_t>(to - 1));
  seal(f);
}

// Directory frame d as a file's first block of the name, size and next block given (none: the
// chain ends), as a card another program wrote can hold it: two files may share a name.
inline void file_at(Image& image, std::size_t d, std::string_view name, std::uint32_t size,
                    std::optional<std::uint32_t> next) {
  auto f = frame(image, d);
  std::fill(f.begin(), f.end(), 0);
  put_u32(f, 0, kFirstBlock);
  put_u32(f, 4, size);
  put_u16(f, 8, next ? static_cast<std::uint16_t>(*next - 1) : kEndOfChain);
  std::copy_n(name.begin(), std::min(name.size(), kNameField), f.begin() + kNameOffset);
  seal(f);
}

// One-block saves of another game on directory frames 1 to `count`, "BESLES-0000<k>OTHER" on
// frame k, each with bytes of its own.
inline Image others_card(std::uint32_t count) {
  std::vector<std::pair<std::string, std::uint32_t>> saves;
  for (std::uint32_t k = 1; k <= count; ++k) {
    saves.push_back({"BESLES-0000" + std::to_string(k) + "OTHER", 1});
  }
  return card_with(saves);
}

// Thirteen one-block saves of another game, then in frame 14 a work file of this game's sized
// two blocks, its link naming block 3: another game's first block.
inline Image work_file_into_another_save() {
  Image image = others_card(13);
  create(image, "BASLUS-27301W0", 1);
  link_to(image, 14, 3, 2 * kBlockSize);
  return image;
}

// "KEEP" of three blocks (1 to 3), then "CROSSED" in 4 whose link names KEEP's middle block.
inline Image chain_into_a_middle_block() {
  Image image = card_with({{"KEEP", 3}, {"CROSSED", 1}});
  link_to(image, 4, 2, 3 * kBlockSize);
  return image;
}

// A card that lists this game's save and another game's.
inline Image listing_card() {
  Image image = formatted();
  create(image, "BASLUS-273010", 1);
  create(image, "OTHER", 2);
  const Bytes game = game_save();
  std::copy(game.begin(), game.end(), image.begin() + kBlockSize);
  const Bytes other = save_data(2, 9);
  std::copy(other.begin(), other.end(), image.begin() + 2 * kBlockSize);
  return image;
}

// A card as failing cards and other programs leave them, for the cross-checks: files of other
// games and of this game, the saves of ours holding `ours` (a save's blocks as the save screen
// writes them) under save names and work names, names of 1 to 21 bytes, some of them on two
// files; then links crossed, looped, cut short or run off the card, states changed and sizes that
// say otherwise, each frame sealed again. Drawn from `random` alone.
inline Image damaged_card(std::mt19937& random, const Bytes& ours) {
  const auto pick = [&](std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random);
  };
  Image image = formatted();
  const std::uint32_t files = 2 + pick(11);
  for (std::uint32_t k = 0; k < files; ++k) {
    const std::uint32_t kind = pick(6);
    std::string name;
    std::uint32_t blocks = 1 + pick(3);
    if (kind <= 1) {
      name = "BASLUS-27301" + std::string(1, kind == 0 ? 'Q' : 'W') + std::to_string(pick(15));
      blocks = pick(4) == 0 ? 1 : 2;
    } else if (kind <= 3) {
      name = "BESLES-0000" + std::to_string(k) + "OTHER";
    } else {
      // Any length a name field holds, under this game's code or none.
      const std::uint32_t length = 1 + pick(21);
      name = kind == 4 ? "BASLUS-27301" : "";
      while (name.size() < length) name.push_back(static_cast<char>('A' + pick(26)));
      name.resize(length);
    }
    const auto made = create(image, name.substr(0, kMaxName), blocks);
    if (!made) continue;
    if (name.size() > kMaxName) {
      auto f = frame(image, made->front());
      f[kNameOffset + kMaxName] = static_cast<std::uint8_t>(name.back());
      seal(f);
    }
    const Bytes data = kind <= 1 ? ours : save_data(blocks, static_cast<std::uint8_t>(random()));
    for (std::size_t j = 0; j < made->size() && (j + 1) * kBlockSize <= data.size(); ++j) {
      std::memcpy(&image[(*made)[j] * kBlockSize], &data[j * kBlockSize], kBlockSize);
    }
  }
  const std::uint32_t damages = pick(5);
  for (std::uint32_t n = 0; n < damages; ++n) {
    const std::uint32_t d = 1 + pick(15);
    auto f = frame(image, d);
    switch (pick(5)) {
      case 0:  // crossed or looped: onto any block, its own among them
        put_u16(f, 8, static_cast<std::uint16_t>(pick(15)));
        break;
      case 1:  // cut short, or run off the card
        put_u16(f, 8, pick(2) == 0 ? kEndOfChain : static_cast<std::uint16_t>(15 + pick(100)));
        break;
      case 2: {
        constexpr std::uint32_t kStates[] = {kFirstBlock, kMiddleBlock, kLastBlock, kFreeBlock,
                                             0xA1,        0xA2,         0xA3,       0x00};
        put_u32(f, 0, kStates[pick(8)]);
        break;
      }
      case 3:
        put_u32(f, 4, pick(4) * kBlockSize);
        break;
      default: {  // another file's name
        const auto other = frame(image, 1 + pick(15));
        std::copy_n(other.begin() + kNameOffset, kNameField, f.begin() + kNameOffset);
        break;
      }
    }
    seal(f);
  }
  return image;
}

}  // namespace qel_core::devices::card::testing
