#pragma once

// The Japanese package: everything taken from the player's Japanese discs (the Japanese
// release's font, its texts keyed like the translations, two counters, and the movie and sound
// files that stand in for each English disc's), and its compact binary form, which the boot's
// cache file stores.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_core/text/locale/translations.h"
#include "qel_disc/index.h"

namespace qel_core::japanese {

using Encoded = locale::Encoded;
using Translations = locale::Translations;

// One English file replaced by a Japanese one.
struct Substitution {
  std::uint64_t slot = 0;  // a position in the English disc's file table
  qel_disc::index::Record english;
  qel_disc::index::Record japanese;  // where the game finds the Japanese data, and its size
  std::uint8_t disc = 0;             // Japanese disc 1 or 2
  std::uint32_t lba = 0;             // its start on that disc
  std::uint32_t sectors = 0;
  bool operator==(const Substitution&) const = default;
};

struct Japanese {
  std::vector<std::uint8_t> font;
  Translations translations;
  std::uint64_t paired = 0;
  std::uint64_t entries = 0;
  std::array<std::vector<Substitution>, 2> media;  // for English disc 1 and disc 2
  bool operator==(const Japanese&) const = default;
};

void encode(qel_disc::varint::Writer& out, const Substitution& substitution);
std::vector<std::uint8_t> encode(const Japanese& package);
// None when the payload is malformed, declares more than the limit or leaves bytes unread.
std::optional<Japanese> decode(std::span<const std::uint8_t> payload);

}  // namespace qel_core::japanese
