#pragma once

// Card images and save files for the card suites: save data of any size, a card that holds such
// saves, and the pieces of the files players bring from other tools.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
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

}  // namespace qel_core::devices::card::testing
