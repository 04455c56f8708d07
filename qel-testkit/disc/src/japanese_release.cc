#include "qel_testkit/disc/japanese_release.h"

#include <algorithm>
#include <variant>

#include "qel_testkit/lzss.h"

namespace qel_testkit::disc::release {

namespace {

constexpr std::uint32_t kOneByteGlyphs = 0xF8 - 0x10;
constexpr std::uint32_t kGlyphBytes = 22;

void put_le(Bytes& bytes, std::size_t at, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

Bytes packed(const Bytes& data) { return lzss::pack_exact(data); }

// A sectioned file whose sections are read from their offsets to the file's end and unpacked:
// the given ones packed, every other one's offset at the end of the file's last sector, where
// nothing is left to unpack.
Bytes packed_sections(const std::map<std::uint32_t, Bytes>& tables, std::uint32_t count) {
  Bytes out(4 + 4 * std::size_t{count}, 0);
  put_le(out, 0, count, 4);
  for (const auto& [u, table] : tables) {
    put_le(out, 4 + 4 * std::size_t{u}, static_cast<std::uint32_t>(out.size()), 4);
    const Bytes pack = packed(table);
    out.insert(out.end(), pack.begin(), pack.end());
  }
  out.resize((out.size() + 2047) / 2048 * 2048, 0);
  for (std::uint32_t u = 0; u < count; ++u) {
    if (!tables.contains(u))
      put_le(out, 4 + 4 * std::size_t{u}, static_cast<std::uint32_t>(out.size()), 4);
  }
  return out;
}

Bytes one_packed_section(std::uint32_t at, std::uint32_t count, const Bytes& table) {
  return packed_sections({{at, table}}, count);
}

// A file-table header entry that names n files after it.
struct Header {
  std::int32_t files = 0;
};
using Item = std::variant<Bytes, Header>;
using Layout = std::map<std::uint32_t, std::map<std::uint32_t, Item>>;

void lay_out_battle(Layout& layout, const Release& r) {
  if (!r.battle.empty()) {
    layout[12][3] = packed_sections(r.battle, std::max(r.battle.rbegin()->first + 1, 16u));
  }
  if (!r.enemies.empty()) {
    layout[13][1] = Header{static_cast<std::int32_t>(2 * r.enemies.size())};
    for (std::size_t k = 0; k < r.enemies.size(); ++k) {
      Bytes file(50, 0);
      put_le(file, 48, 50, 2);
      file.insert(file.end(), r.enemies[k].begin(), r.enemies[k].end());
      layout[13][static_cast<std::uint32_t>(2 + 2 * k)] = std::move(file);
    }
  }
  for (std::uint32_t n = 0; n < 3; ++n) {
    if (r.battle_menus[n]) layout[35][n + 1] = *r.battle_menus[n];
  }
  if (!r.battle_events.empty()) {
    std::map<std::uint32_t, Bytes> odd;
    for (std::size_t j = 0; j < r.battle_events.size(); ++j) {
      odd[static_cast<std::uint32_t>(2 * j + 1)] = r.battle_events[j];
    }
    layout[32][2] = packed_sections(odd, static_cast<std::uint32_t>(2 * r.battle_events.size()));
  }
}

void lay_out_menus(Layout& layout, const Release& r) {
  if (r.menu_layout) layout[16][1] = one_packed_section(3, 4, *r.menu_layout);
  if (!r.menu_dialogs.empty()) {
    layout[16][2] = packed_sections(r.menu_dialogs, r.menu_dialogs.rbegin()->first + 1);
  }
  if (r.names) layout[16][3] = names_file(*r.names);
  if (r.menu_messages) {
    const std::vector<Bytes> one{*r.menu_messages};
    layout[48][3] = packed(sectioned(one));
  }
  if (r.world_layout) layout[36][38] = one_packed_section(3, 4, *r.world_layout);
  for (const auto& [v, table] : r.world) {
    Bytes file(32, 0);
    put_le(file, 28, 32, 4);
    file.insert(file.end(), table.begin(), table.end());
    layout[36][v + 1] = packed(file);
  }
}

void lay_out_fields(Layout& layout, const Release& r) {
  if (r.fields.empty()) return;
  layout[4][183] = Header{static_cast<std::int32_t>(2 * r.fields.size())};
  for (std::size_t k = 0; k < r.fields.size(); ++k) {
    const Bytes& texts = r.fields[k];
    layout[4][static_cast<std::uint32_t>(184 + 2 * k)] =
        field_file(texts, static_cast<std::uint32_t>(texts.size()), 2100);
  }
}

}  // namespace

Bytes text_table(std::span<const Bytes> texts,
                 std::span<const std::array<std::uint8_t, 2>> windows) {
  const std::size_t n = texts.size();
  Bytes out(4 + 2 * n + 2 * windows.size(), 0);
  put_le(out, 0, static_cast<std::uint32_t>(n - 1), 2);
  for (std::size_t k = 0; k < windows.size(); ++k) {
    out[4 + 2 * n + 2 * k] = windows[k][0];
    out[4 + 2 * n + 2 * k + 1] = windows[k][1];
  }
  for (std::size_t k = 0; k < n; ++k) {
    put_le(out, 4 + 2 * k, static_cast<std::uint32_t>(out.size()), 2);
    out.insert(out.end(), texts[k].begin(), texts[k].end());
  }
  return out;
}

Bytes sectioned(std::span<const Bytes> sections) {
  Bytes out(4 + 4 * sections.size(), 0);
  put_le(out, 0, static_cast<std::uint32_t>(sections.size()), 4);
  for (std::size_t k = 0; k < sections.size(); ++k) {
    put_le(out, 4 + 4 * k, static_cast<std::uint32_t>(out.size()), 4);
    out.insert(out.end(), sections[k].begin(), sections[k].end());
  }
  return out;
}

Bytes font(std::uint8_t narrow_one_byte, std::uint8_t narrow_first_page, std::uint32_t pages) {
  Bytes out(14, 0);
  put_le(out, 2, 14, 2);
  put_le(out, 4, 0xF8, 2);
  put_le(out, 6, kOneByteGlyphs * kGlyphBytes, 2);
  put_le(out, 8, narrow_one_byte, 2);
  put_le(out, 10, narrow_first_page, 2);
  put_le(out, 12, 0x10, 2);
  const Bytes glyphs = pattern((kOneByteGlyphs + 256 * pages) * kGlyphBytes, 0x9A);
  out.insert(out.end(), glyphs.begin(), glyphs.end());
  return out;
}

Bytes field_file(std::span<const std::uint8_t> texts, std::uint32_t limit, std::uint32_t at) {
  const Bytes pack = lzss::pack_exact(texts);
  Bytes file(std::max<std::size_t>(340, at + pack.size()), 0);
  put_le(file, 296, limit, 4);
  put_le(file, 332, at, 4);
  std::copy(pack.begin(), pack.end(), file.begin() + at);
  return file;
}

Bytes names_file(const std::vector<std::vector<std::uint16_t>>& names) {
  Bytes out(31 * 20, 0);
  for (std::size_t i = 0; i < 31; ++i) {
    for (std::size_t l = 0; l < 10; ++l) {
      const std::uint16_t index = i < names.size() && l < names[i].size() ? names[i][l] : 15;
      put_le(out, i * 20 + 2 * l, index, 2);
    }
  }
  return out;
}

std::vector<Bytes> system_sections(const std::map<std::uint32_t, Bytes>& tables,
                                   std::span<const std::array<std::uint8_t, 2>> characters,
                                   std::uint32_t count) {
  std::vector<Bytes> sections(std::max(count, 28u));
  for (const auto& [i, table] : tables) {
    if (i < sections.size() && i != 27) sections[i] = table;
  }
  for (const auto& c : characters) sections[27].insert(sections[27].end(), c.begin(), c.end());
  return sections;
}

void add(TessaluneDisc& disc, const Release& r) {
  if (r.font) disc.replace(1, 6, packed(*r.font));
  if (r.system) disc.replace(1, 7, packed(sectioned(*r.system)));
  Layout layout;
  lay_out_fields(layout, r);
  lay_out_menus(layout, r);
  lay_out_battle(layout, r);
  for (const auto& [directory, files] : layout) {
    for (const auto& [number, item] : files) {
      disc.pad_to(directory, number - 1);
      if (const Header* header = std::get_if<Header>(&item)) {
        disc.entry(directory, 0, -header->files);
      } else {
        disc.file(directory, std::get<Bytes>(item));
      }
    }
  }
  for (const TessaluneDisc::Movie& movie : r.movies) disc.movie(25, movie);
  for (const Bytes& bank : r.sound_banks) disc.file(45, bank);
}

}  // namespace qel_testkit::disc::release
