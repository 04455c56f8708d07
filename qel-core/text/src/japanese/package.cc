// The Japanese package and its compact binary form, as the boot's cache file stores it.
#include "qel_core/text/japanese/package.h"

namespace qel_core::japanese {

namespace {

using qel_disc::varint::Reader;
using qel_disc::varint::Writer;

// Takes the fields in the order that encode writes them, each in its own statement so that the
// order of reading is fixed. One missing field refuses the whole substitution.
std::optional<Substitution> take_substitution(Reader& in) {
  const auto slot = in.u();
  const auto english = qel_disc::index::decode(in);
  const auto japanese = qel_disc::index::decode(in);
  const auto disc = in.byte();
  const auto lba = in.u32();
  const auto sectors = in.u32();
  if (!slot || !english || !japanese || !disc || !lba || !sectors) return std::nullopt;
  return Substitution{*slot, *english, *japanese, *disc, *lba, *sectors};
}

std::optional<std::vector<Substitution>> take_media(Reader& in) {
  const auto count = in.length();
  if (!count) return std::nullopt;
  std::vector<Substitution> list;
  // The list grows as entries are decoded, so a large count in the payload reserves no memory
  // ahead of its data.
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto s = take_substitution(in);
    if (!s) return std::nullopt;
    list.push_back(*s);
  }
  return list;
}

}  // namespace

void encode(Writer& out, const Substitution& s) {
  out.u(s.slot);
  qel_disc::index::encode(s.english, out);
  qel_disc::index::encode(s.japanese, out);
  out.byte(s.disc);
  out.u(s.lba);
  out.u(s.sectors);
}

std::vector<std::uint8_t> encode(const Japanese& package) {
  Writer out;
  out.bytes(package.font);
  locale::write_binary(out, package.translations);
  out.u(package.paired);
  out.u(package.entries);
  // No number of discs is written. decode fills the same media array in the same order, so a
  // change to its size changes the stored form.
  for (const auto& disc : package.media) {
    out.u(disc.size());
    for (const Substitution& s : disc) encode(out, s);
  }
  // The buffer is a member of the local writer, so a plain return would copy it.
  return std::move(out.out);
}

std::optional<Japanese> decode(std::span<const std::uint8_t> payload) {
  Reader in(payload);
  Japanese package;
  auto font = in.bytes();
  // The translations are read only after a font was read, so the one check below covers both and
  // the later dereference of the font relies on it.
  auto translations = font ? locale::read_translations(in) : std::nullopt;
  if (!translations) return std::nullopt;
  const auto paired = in.u();
  const auto counted = in.u();
  if (!paired || !counted) return std::nullopt;
  for (auto& disc : package.media) {
    auto list = take_media(in);
    if (!list) return std::nullopt;
    disc = std::move(*list);
  }
  // Bytes left over after the last list refuse the payload, as missing ones do.
  if (!in.done()) return std::nullopt;
  package.font = std::move(*font);
  package.translations = std::move(*translations);
  package.paired = *paired;
  package.entries = *counted;
  return package;
}

}  // namespace qel_core::japanese
