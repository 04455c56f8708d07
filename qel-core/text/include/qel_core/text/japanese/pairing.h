#pragma once

// Japanese texts rewritten into the codes the game draws once the Japanese font is installed,
// paired with the English texts they translate, and chosen into plain and place keys.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "qel_core/text/japanese/package.h"
#include "qel_core/text/japanese/tables.h"

namespace qel_core::japanese {

// The font's two narrow counts: of the one-byte codes, and of the first two-byte page.
struct Narrow {
  std::uint8_t one_byte = 0;
  std::uint8_t first_page = 0;
};

Encoded transcode(std::span<const std::uint8_t> text, Narrow narrow);
// An English text with its bytes 0xF0 to 0xFD escaped behind 0xF8; none when it has none.
std::optional<Bytes> escape(std::span<const std::uint8_t> english);
// The default name whose text is the English text's first line.
std::optional<std::size_t> us_speaker(std::span<const std::uint8_t> text,
                                      std::span<const Bytes> names);
// The speaker a Japanese field text names in its leading control.
std::optional<std::uint8_t> japanese_speaker(std::span<const std::uint8_t> text);

using Speakers = std::vector<std::optional<std::size_t>>;
using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
// The field tables' alignment by speaker, pairs in ascending order.
Pairs align(const Speakers& english, const Speakers& japanese);
// The most cells an alignment may take; a larger table pairs like a non-field one.
inline constexpr std::uint64_t kMostAlignmentCells = std::uint64_t{1} << 24;

// The pairs of every disc slot, then the choice among them.
class Pairing {
 public:
  explicit Pairing(Narrow narrow) : narrow_(narrow) {}

  // A slot's default names, which its field tables' English speakers are then told by.
  void names(std::span<const Bytes> english, std::span<const Bytes> japanese);
  void table(const TableKey& key, std::span<const std::uint8_t> english, const Bytes* japanese);
  Translations choose() const;

  std::uint64_t paired() const { return paired_; }
  std::uint64_t entries() const { return entries_; }

 private:
  struct Candidate {
    std::uint64_t place = 0;
    Encoded encoded;
  };
  void add(std::span<const std::uint8_t> english, std::uint64_t place, Encoded encoded);

  Narrow narrow_;
  std::vector<Bytes> english_names_;
  std::map<std::uint64_t, std::vector<Candidate>> groups_;
  std::map<std::uint64_t, Encoded> escaped_;
  std::uint64_t paired_ = 0;
  std::uint64_t entries_ = 0;
};

}  // namespace qel_core::japanese
