#pragma once

// The Japanese movies and sound banks that stand in for an English disc's: movies matched by
// the picture data of their first sectors, sound banks by number, each placed where the game
// is to find it on the English disc's sector numbering.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "qel_core/text/japanese/disc.h"
#include "qel_core/text/japanese/package.h"

namespace qel_core::japanese {

inline constexpr std::uint32_t kMovieDirectory = 25;
inline constexpr std::uint32_t kSoundBankDirectory = 45;

struct Signature {
  std::uint64_t hash = 0;
  std::uint32_t sectors = 0;
  bool operator==(const Signature&) const = default;
};

// FNV-1a 64 over the picture data of a movie's first picture sectors, and its length.
std::optional<Signature> movie_signature(qel_disc::source::SectorSource& image, std::uint32_t lba,
                                         std::int32_t size);

struct CatalogueEntry {
  std::uint8_t disc = 0;
  qel_disc::index::Record record;
  std::uint32_t sectors = 0;
};
using Catalogue = std::map<std::uint64_t, std::vector<CatalogueEntry>>;

// Slot 0 is Japanese disc 1, slot 1 disc 2; an empty slot is absent.
using DiscSlots = std::array<const Disc*, 2>;

Catalogue movie_catalogue(const DiscSlots& japanese);
// x rounded up to a multiple of 75 sectors, a second of disc time.
std::uint64_t round75(std::uint64_t x);
// The substitutions of English disc `number` (1 or 2); `japanese` is the Japanese disc of the
// same number, when there is one.
std::vector<Substitution> substitutions(const Disc& english, std::uint8_t number,
                                        const Disc* japanese, const Catalogue& catalogue);

}  // namespace qel_core::japanese
