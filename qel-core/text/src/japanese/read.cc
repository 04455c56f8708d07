// The Japanese reading over the discs of both releases: the font, the paired texts and the media
// substitutions.
#include "qel_core/text/japanese/read.h"

#include <optional>

#include "qel_core/memory/little_endian.h"
#include "qel_core/text/japanese/disc.h"
#include "qel_core/text/japanese/media.h"
#include "qel_core/text/japanese/pairing.h"
#include "qel_core/text/japanese/tables.h"

namespace qel_core::japanese {

namespace {

using presentation::u16_at;

using Opened = std::array<std::optional<Disc>, 2>;

// Each disc keeps the index of its source, so the same slot means the same disc in both releases.
// An absent source leaves its slot empty, while one that fails to open ends the whole reading.
std::expected<void, std::string> open_all(const Sources& sources, Opened& opened) {
  for (std::size_t k = 0; k < sources.size(); ++k) {
    if (!sources[k]) continue;
    auto disc = Disc::open(*sources[k]);
    if (!disc) return std::unexpected(std::move(disc.error()));
    opened[k].emplace(std::move(*disc));
  }
  return {};
}

// The first Japanese disc whose font file unpacks gives the font; later ones are not tried.
std::optional<Bytes> first_font(const Opened& japanese) {
  for (const auto& disc : japanese) {
    if (!disc) continue;
    if (auto whole = disc->whole(1, 6)) {
      if (auto font = unpack(*whole)) return font;
    }
  }
  return std::nullopt;
}

void pair_slot(Pairing& pairing, const Disc& english, const Disc& japanese) {
  const TextTables en = text_tables(english);
  const auto en_names = initial_names(english, en.system);
  const TextTables jp = text_tables(japanese);
  const auto jp_names = initial_names(japanese, jp.system);
  // The names go first because the field tables are aligned by speaker through them.
  pairing.names(en_names, jp_names);
  for (const auto& [key, table] : en.tables) {
    // The English tables lead: a Japanese table without an English counterpart is ignored, and an
    // English one without a Japanese counterpart is still passed on, to be counted and escaped.
    const auto found = jp.tables.find(key);
    pairing.table(key, table, found == jp.tables.end() ? nullptr : &found->second);
  }
}

const Disc* in(const std::optional<Disc>& disc) { return disc ? &*disc : nullptr; }

}  // namespace

// The length is tested first because the header fields are read from it. What follows the one-byte
// table must hold at least one byte and at most kMostPages pages.
bool usable_font(std::span<const std::uint8_t> font) {
  if (font.size() < font::kHeaderBytes || u16_at(font, font::kFirstLead) != 0xF8 ||
      u16_at(font, font::kFirstCode) != 0x10) {
    return false;
  }
  // Signed 64-bit values let a table that ends beyond the font give a negative area, which becomes
  // 0 and fails the test below.
  const std::int64_t table =
      std::int64_t{u16_at(font, font::kOneByteTable)} + u16_at(font, font::kOneByteTableBytes);
  const std::int64_t area =
      std::max<std::int64_t>(static_cast<std::int64_t>(font.size()) - table, 0);
  return area >= 1 && area <= static_cast<std::int64_t>(font::kMostPages * font::kPageBytes);
}

std::expected<Japanese, std::string> read(Sources english_sources, Sources japanese_sources) {
  Opened english, japanese;
  if (auto opened = open_all(english_sources, english); !opened) {
    return std::unexpected(opened.error());
  }
  if (auto opened = open_all(japanese_sources, japanese); !opened) {
    return std::unexpected(opened.error());
  }
  auto font = first_font(japanese);
  if (!font || !usable_font(*font)) return std::unexpected(std::string(kNoFont));
  // The widths that transcode measures depend on this font's own narrow limits, so the font has to
  // be settled before any text is paired.
  Pairing pairing(Narrow{(*font)[font::kNarrowOneByte], (*font)[font::kNarrowFirstPage]});
  // One pairing serves both slots, so choose() weighs the readings of both discs together. A slot
  // takes part only when both releases have its disc.
  for (std::size_t slot = 0; slot < 2; ++slot) {
    if (english[slot] && japanese[slot]) pair_slot(pairing, *english[slot], *japanese[slot]);
  }
  Japanese package;
  package.translations = pairing.choose();
  package.paired = pairing.paired();
  package.entries = pairing.entries();
  // Built once from both Japanese discs, since the substitutions for either English disc are given
  // the whole catalogue.
  const Catalogue catalogue = movie_catalogue({in(japanese[0]), in(japanese[1])});
  for (std::size_t slot = 0; slot < 2; ++slot) {
    // An English disc is enough here: its Japanese counterpart may be absent and is then passed as
    // null. Disc numbers start at 1, slots at 0.
    if (!english[slot]) continue;
    package.media[slot] = substitutions(*english[slot], static_cast<std::uint8_t>(slot + 1),
                                        in(japanese[slot]), catalogue);
  }
  package.font = std::move(*font);
  return package;
}

}  // namespace qel_core::japanese
