#pragma once

// The text tables of one disc of either release, keyed by the place names the built-in
// translations use, the system file, the default character names, and the texts of a table.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_core/text/japanese/disc.h"

namespace qel_core::japanese {

struct TableKey {
  std::string name;  // "s", "f", "ml", "mw", "md", "mm", "ba", "be", "bm", "en", "wa"
  std::uint32_t number = 0;
  auto operator<=>(const TableKey&) const = default;
};

using TableMap = std::map<TableKey, Bytes>;

struct TextTables {
  TableMap tables;
  Bytes system;  // the unpacked system file, empty when missing
};

inline constexpr std::size_t kDefaultNames = 31;
inline constexpr std::uint8_t kEnglishLead = 0xFE;
inline constexpr std::uint8_t kJapaneseLead = 0xF8;

TextTables text_tables(const Disc& disc);
// The 31 default names, each ending in 0; one that cannot be decoded is the 0 alone.
std::vector<Bytes> initial_names(const Disc& disc, std::span<const std::uint8_t> system);
// The c + 1 text offsets of a text table, or none.
std::optional<std::vector<std::uint16_t>> entries(std::span<const std::uint8_t> table);
// The text from the offset to its terminating 0, included, as a view into the table; none when
// it runs off the table's end.
std::optional<std::span<const std::uint8_t>> text_at(std::span<const std::uint8_t> table,
                                                     std::size_t offset, std::uint8_t lead);
// The texts at the offsets, as `text_at` gives each. The table is walked once whatever the
// offsets: each position's text end is kept the first time a walk passes it.
std::vector<std::optional<std::span<const std::uint8_t>>> texts_at(
    std::span<const std::uint8_t> table, std::span<const std::uint16_t> offsets, std::uint8_t lead);
// The whole length of the control sequence that starts 0x0F, code.
std::size_t control_length(std::uint8_t code);

}  // namespace qel_core::japanese
