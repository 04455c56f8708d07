#pragma once

// One language's translations read from its built-in text files: lines "<where> <hash>
// <translation>", keyed by the FNV-1a 64 of the English text in the game's codes (the plain
// key) or of that text followed by its place in its table (the place key).

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "qel_core/memory/hash.h"
#include "qel_core/text/locale/encode.h"
#include "qel_disc/varint.h"

namespace qel_core::locale {

struct Translations {
  std::map<std::uint64_t, Encoded> texts;    // by plain key
  std::map<std::uint64_t, Encoded> entries;  // by place key
  bool operator==(const Translations&) const = default;
};

// One built-in text file: its name and its text.
using TextFile = std::pair<std::string_view, std::string_view>;

// The twelve files of a built-in language, in the order they are read.
inline constexpr std::array<std::string_view, 12> kTableFiles{
    "system.txt",  "menus.txt",   "battle.txt",  "world.txt",   "field-0.txt", "field-1.txt",
    "field-2.txt", "field-3.txt", "field-4.txt", "field-5.txt", "field-6.txt", "field-7.txt"};

inline std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes) {
  return qel_core::fnv1a64(bytes);
}

// The hash of the text's bytes continued over entry number, byte offset and table count, each
// low byte first.
std::uint64_t place_key(std::span<const std::uint8_t> text, std::uint16_t index,
                        std::uint16_t offset, std::uint16_t count);

// The compact binary form of the caches: the byte count, the bytes, the columns and the rows
// of a text; of a language its texts, then its entries, each map its count and then key and text
// in ascending key order. A reading that fails, or whose keys do not ascend, gives none.
void write_binary(qel_disc::varint::Writer& out, const Encoded& encoded);
void write_binary(qel_disc::varint::Writer& out, const Translations& translations);
std::optional<Encoded> read_encoded(qel_disc::varint::Reader& in);
std::optional<Translations> read_translations(qel_disc::varint::Reader& in);

// Reads one language's files in order; the first bad line fails with "file:line: message".
std::expected<Translations, std::string> parse(std::span<const TextFile> files, const Added& added);

}  // namespace qel_core::locale
