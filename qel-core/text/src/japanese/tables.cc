// One disc's text tables by the place names the translations use, its system file and the
// default character names.
#include "qel_core/text/japanese/tables.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "qel_core/memory/little_endian.h"

namespace qel_core::japanese {

namespace {

using presentation::u16_at;
using presentation::u32_at;

using Span = std::span<const std::uint8_t>;

constexpr std::uint64_t kSectorData = 2048;
// Long enough to contain both u32 fields read below, the later of which ends at byte 336.
constexpr std::uint64_t kFieldFileMinimum = 340;
constexpr std::size_t kFieldLimitAt = 296;
constexpr std::size_t kFieldTextsAt = 332;
// Zero bytes added behind the packed data before it is unpacked.
constexpr std::size_t kFieldSlack = 64;

// Whole sectors: 2048 stays 2048 and 2049 becomes 4096.
std::uint64_t round_up(std::uint64_t n) {
  return (n + kSectorData - 1) / kSectorData * kSectorData;
}

// A sectioned file: a u32 count, then count u32 offsets from the file's start.
struct Sectioned {
  Span file;

  std::uint32_t count() const { return file.size() >= 4 ? u32_at(file, 0) : 0; }
  // Offset i occupies bytes 4 + 4 * i up to 8 + 4 * i, so offset 3 needs a file of 20 bytes. The
  // count alone is not enough, as it may promise more offsets than the file holds.
  bool holds_offset(std::uint64_t i) const { return i < count() && 8 + 4 * i <= file.size(); }
  std::optional<std::uint32_t> offset(std::uint64_t i) const {
    if (!holds_offset(i)) return std::nullopt;
    return u32_at(file, 4 + 4 * i);
  }
  // Section i: to the next offset, or to the end for the last.
  std::optional<Span> section(std::uint64_t i) const {
    const auto start = offset(i);
    if (!start || *start > file.size()) return std::nullopt;
    std::uint64_t end = file.size();
    // A next offset that is missing or beyond the file refuses this section too, since its end is
    // then unknown.
    if (i + 1 < count()) {
      const auto next = offset(i + 1);
      if (!next || *next > file.size()) return std::nullopt;
      end = *next;
    }
    // Offsets that run backwards give an empty section, which callers still store, and not a
    // failure.
    if (end < *start) return Span{};
    return file.subspan(*start, end - *start);
  }
  // The data from section i's offset to the end of the file, unpacked.
  std::optional<Bytes> unpacked(std::uint64_t i) const {
    const auto start = offset(i);
    if (!start || *start > file.size()) return std::nullopt;
    return unpack(file.subspan(*start));
  }
};

// A table that could not be read leaves no entry, so callers pass on their optional without a
// check.
void keep(TableMap& map, std::string name, std::uint32_t number, std::optional<Bytes> bytes) {
  if (bytes) map[{std::move(name), number}] = std::move(*bytes);
}

std::optional<Bytes> unpacked_whole(const Disc& disc, std::uint32_t d, std::uint32_t n) {
  const auto whole = disc.whole(d, n);
  if (!whole) return std::nullopt;
  return unpack(*whole);
}

// The number of files a header entry names, none when its size is not negative.
std::optional<std::uint64_t> header_count(const Disc& disc, std::uint32_t d, std::uint32_t n) {
  const auto header = disc.record(d, n);
  if (!header || header->size >= 0) return std::nullopt;
  // The count is stored as a negative size: -40 means 40 files. The value is widened before the
  // minus, so even the lowest one can be negated.
  return static_cast<std::uint64_t>(-std::int64_t{header->size});
}

void system_tables(TableMap& map, Span system) {
  const Sectioned file{system};
  // The number of offsets for which there is room after the count. It bounds the loop when the
  // count is larger than the file allows.
  const std::uint64_t held = system.size() >= 4 ? (system.size() - 4) / 4 : 0;
  for (std::uint64_t i = 0; i < std::min<std::uint64_t>(file.count(), held); ++i) {
    // Section 27 is no table of texts: its offset, at byte 4 + 4 * 27 = 112, is the one
    // initial_names reads to turn indices into characters.
    if (i == 27) continue;
    if (const auto section = file.section(i)) {
      map[{"s", static_cast<std::uint32_t>(i)}] = Bytes(section->begin(), section->end());
    }
  }
}

std::optional<Bytes> read_bytes(const Disc& disc, std::uint32_t lba, std::uint64_t length) {
  auto bytes = qel_disc::read_data(disc.source(), lba, length);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// A field file's texts, packed at an offset that its first sector gives.
std::optional<Bytes> field_texts(const Disc& disc, const qel_disc::index::Record& record) {
  if (!has_data(record) || static_cast<std::uint64_t>(record.size) < kFieldFileMinimum) {
    return std::nullopt;
  }
  const auto first = read_bytes(disc, record.lba, kSectorData);
  if (!first) return std::nullopt;
  const std::uint32_t limit = u32_at(*first, kFieldLimitAt);
  const std::uint64_t p = u32_at(*first, kFieldTextsAt);
  // The data may run past the record's size up to the end of its last sector, so that end is the
  // limit for every read here.
  const std::uint64_t sectors_end = round_up(static_cast<std::uint64_t>(record.size));
  if (p >= sectors_end) return std::nullopt;
  // Reads start on a sector, so p is split in two. With p = 5000, from is 4096, the sector is the
  // record's third and the data starts 904 bytes into it.
  const std::uint64_t from = p / kSectorData * kSectorData;
  const std::uint32_t lba = record.lba + static_cast<std::uint32_t>(p / kSectorData);
  // The length word may straddle two sectors: with p = 6142 it ends at 6146, so the read runs to
  // 8192.
  const std::uint64_t head_end = std::min(round_up(p + 4), sectors_end);
  if (p + 4 > head_end) return std::nullopt;
  const auto head = read_bytes(disc, lba, head_end - from);
  if (!head) return std::nullopt;
  const std::uint64_t length = u32_at(*head, p - from);
  // Tested before the length decides how much is read from the disc.
  if (length > kUnpackLimit) return std::nullopt;
  // Room for the length word, length bytes and one more byte for every eight. A length of 1000
  // asks for 4 + 1000 + 125 = 1129 bytes from p, cut at the end of the last sector.
  const std::uint64_t wanted = std::min(p + 4 + length + (length + 7) / 8, sectors_end);
  auto packed = read_bytes(disc, lba, round_up(wanted) - from);
  if (!packed) return std::nullopt;
  packed->resize(packed->size() + kFieldSlack, 0);
  auto texts = unpack(std::span(*packed).subspan(p - from));
  if (!texts) return std::nullopt;
  // The limit from the first sector can shorten the texts but does not lengthen them.
  if (texts->size() > limit) texts->resize(limit);
  return texts;
}

void field_tables(TableMap& map, const Disc& disc) {
  const auto n = header_count(disc, 4, 183);
  if (!n) return;
  // The texts' files are every second record from 184, numbered from 0: record 188 is table 2. A
  // missing record ends the walk, while a file that does not unpack is passed over and keeps its
  // number free.
  for (std::uint64_t m = 0; m < *n; m += 2) {
    const auto record = disc.record(4, static_cast<std::uint32_t>(184 + m));
    if (!record) break;
    keep(map, "f", static_cast<std::uint32_t>(m / 2), field_texts(disc, *record));
  }
}

// Section 3 of a menu file, unpacked from its offset.
void menu_layout(TableMap& map, const Disc& disc, std::string name, std::uint32_t d,
                 std::uint32_t n) {
  const auto whole = disc.whole(d, n);
  if (!whole) return;
  const Sectioned file{*whole};
  if (file.count() < 4 || whole->size() < 20) return;
  keep(map, std::move(name), 3, file.unpacked(3));
}

void menu_dialogs(TableMap& map, const Disc& disc) {
  static constexpr std::array<std::uint32_t, 19> kSections{14, 15, 20, 21, 52, 53, 54, 55, 39, 40,
                                                           41, 44, 45, 46, 47, 48, 49, 50, 51};
  const auto whole = disc.whole(16, 2);
  if (!whole) return;
  const Sectioned file{*whole};
  // The section's own number is the key. One that is missing or does not unpack is left out and
  // the others are still tried.
  for (const std::uint32_t u : kSections) keep(map, "md", u, file.unpacked(u));
}

void menu_messages(TableMap& map, const Disc& disc) {
  const auto unpacked = unpacked_whole(disc, 48, 3);
  if (!unpacked) return;
  if (const auto section = Sectioned{*unpacked}.section(0)) {
    // The section is a view into the local unpacked data, so it is copied before that goes.
    map[{"mm", 0}] = Bytes(section->begin(), section->end());
  }
}

void battle_texts(TableMap& map, const Disc& disc) {
  const auto whole = disc.whole(12, 3);
  if (!whole) return;
  const Sectioned file{*whole};
  // Offset 15 ends at byte 67 and offset 37 at byte 155, so each test makes sure that the whole
  // offset is in the file.
  if (file.count() > 15 && whole->size() > 67) keep(map, "ba", 15, file.unpacked(15));
  if (file.count() > 37 && whole->size() > 155) keep(map, "ba", 37, file.unpacked(37));
}

// Bytes from the offset that a u16 or u32 at `at` gives to the end, when the data is longer
// than `longer_than`.
std::optional<Bytes> tail(std::optional<Bytes> data, std::size_t longer_than, std::size_t at,
                          int width) {
  // Callers pass the index of the offset's last byte, 49 for a u16 at 48 and 31 for a u32 at 28,
  // so the read below stays inside the data.
  if (!data || data->size() <= longer_than) return std::nullopt;
  const std::uint64_t offset = width == 2 ? u16_at(*data, at) : u32_at(*data, at);
  // An offset equal to the size is accepted and gives an empty table.
  if (offset > data->size()) return std::nullopt;
  return Bytes(data->begin() + static_cast<std::ptrdiff_t>(offset), data->end());
}

void enemy_texts(TableMap& map, const Disc& disc) {
  const auto n = header_count(disc, 13, 1);
  if (!n) return;
  // Even records, with the record number itself as the key. A count of 4 covers records 2 and 4.
  for (std::uint64_t m = 2; m <= *n + 1; m += 2) {
    if (!disc.record(13, static_cast<std::uint32_t>(m))) break;
    const auto number = static_cast<std::uint32_t>(m);
    keep(map, "en", number, tail(disc.data(13, number), 49, 48, 2));
  }
}

void battle_menus(TableMap& map, const Disc& disc) {
  for (std::uint32_t n = 1; n <= 3; ++n) keep(map, "bm", n, disc.data(35, n));
}

void battle_events(TableMap& map, const Disc& disc) {
  const auto whole = disc.whole(32, 2);
  if (!whole) return;
  const Sectioned file{*whole};
  // Texts are in the odd sections, numbered from 0: sections 1, 3 and 5 become tables 0, 1 and 2.
  // The walk ends at the first offset that is not in the file.
  for (std::uint64_t u = 1; file.holds_offset(u); u += 2) {
    keep(map, "be", static_cast<std::uint32_t>((u - 1) / 2), file.unpacked(u));
  }
}

void world_texts(TableMap& map, const Disc& disc) {
  // Seventeen files, 11 records apart. The file read is v + 1, but the key stays v.
  for (std::uint32_t v = 43; v <= 219; v += 11) {
    keep(map, "wa", v, tail(unpacked_whole(disc, 36, v + 1), 31, 28, 4));
  }
}

// Where the character at `at` of a text is followed by the next: kTextEnds at its 0, none for a
// control cut off by the table's end.
constexpr std::size_t kTextEnds = SIZE_MAX;

// Expects a position inside the table. The one returned may lie beyond its end, so callers compare
// it with the size before they read on.
std::optional<std::size_t> next_character(Span table, std::size_t at, std::uint8_t lead) {
  const std::uint8_t b = table[at];
  if (b == 0) return kTextEnds;
  if (b == 0x0F) {
    if (at + 1 >= table.size()) return std::nullopt;
    return at + control_length(table[at + 1]);
  }
  return at + (b >= lead ? 2 : 1);
}

}  // namespace

// The length counts the 0x0F and the code itself, so it is the full step to the next character.
// transcode and escape rely on the same lengths.
std::size_t control_length(std::uint8_t code) {
  if (code == 3) return 4;
  if (code == 4 || code == 11) return 2;
  return 3;
}

TextTables text_tables(const Disc& disc) {
  TextTables out;
  // The unpacked system file is kept whole as well as split, because initial_names needs section
  // 27 from it. Without it the other tables are still collected.
  if (auto system = unpacked_whole(disc, 1, 7)) {
    out.system = std::move(*system);
    system_tables(out.tables, out.system);
  }
  field_tables(out.tables, disc);
  menu_layout(out.tables, disc, "ml", 16, 1);
  menu_layout(out.tables, disc, "mw", 36, 38);
  menu_dialogs(out.tables, disc);
  menu_messages(out.tables, disc);
  battle_texts(out.tables, disc);
  enemy_texts(out.tables, disc);
  battle_menus(out.tables, disc);
  battle_events(out.tables, disc);
  world_texts(out.tables, disc);
  return out;
}

std::vector<Bytes> initial_names(const Disc& disc, std::span<const std::uint8_t> system) {
  Span table;
  const Sectioned file{system};
  // Offset 27 ends at byte 116, which is why both tests are needed before it is read.
  if (system.size() >= 116 && file.count() >= 28) {
    const std::uint64_t start = u32_at(system, 112);
    std::uint64_t end = system.size();
    bool usable = true;
    // With more than 28 sections the table ends at the next offset, at byte 116. Otherwise it runs
    // to the end of the file.
    if (file.count() > 28) {
      usable = system.size() >= 120;
      if (usable) end = u32_at(system, 116);
    }
    if (usable && start <= end && end <= system.size()) table = system.subspan(start, end - start);
  }
  const Bytes names = disc.data(16, 3).value_or(Bytes{});
  // The result has kDefaultNames names whatever could be read. One without characters is a lone 0,
  // which Pairing::names skips.
  std::vector<Bytes> out(kDefaultNames);
  for (std::size_t i = 0; i < kDefaultNames; ++i) {
    // A name is ten u16 indices, 20 bytes in all, and may end early at index 15.
    for (std::size_t l = 0; l < 10; ++l) {
      const std::size_t at = i * 20 + 2 * l;
      if (at + 1 >= names.size()) break;
      const std::uint16_t index = u16_at(names, at);
      // An index beyond the table ends the name too, which also covers a table left empty above.
      if (index == 15 || 2 * std::size_t{index} + 1 >= table.size()) break;
      // Each index selects two bytes: index 40 takes bytes 80 and 81. A first byte of 0 marks a
      // one-byte character and is dropped, as it would otherwise end the name.
      if (table[2 * index] != 0) out[i].push_back(table[2 * index]);
      out[i].push_back(table[2 * index + 1]);
    }
    out[i].push_back(0);
  }
  return out;
}

// The layout is a u16 count, a u16 that must be 0, then count + 1 offsets. A count of 3 therefore
// needs at least 12 bytes. One offset outside the table refuses all of them.
std::optional<std::vector<std::uint16_t>> entries(std::span<const std::uint8_t> table) {
  if (table.size() < 4 || u16_at(table, 2) != 0) return std::nullopt;
  const std::uint16_t count = u16_at(table, 0);
  if (count == 0xFFFF || 4 + 2 * (std::size_t{count} + 1) > table.size()) return std::nullopt;
  std::vector<std::uint16_t> offsets(std::size_t{count} + 1);
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    offsets[k] = u16_at(table, 4 + 2 * k);
    if (offsets[k] >= table.size()) return std::nullopt;
  }
  return offsets;
}

// The text returned includes its closing 0. There is none when the walk leaves the table before it
// finds one.
std::optional<Span> text_at(Span table, std::size_t offset, std::uint8_t lead) {
  for (std::size_t at = offset; at < table.size();) {
    const auto next = next_character(table, at, lead);
    if (next == kTextEnds) return table.subspan(offset, at + 1 - offset);
    if (!next) return std::nullopt;
    at = *next;
  }
  return std::nullopt;
}

// Gives what text_at would for each offset, but offsets that share a tail share the work. If a
// walk from 10 ended at 21, offset 12 on the same path gets 21 at once.
std::vector<std::optional<Span>> texts_at(Span table, std::span<const std::uint16_t> offsets,
                                          std::uint8_t lead) {
  // For each position: where the text from there ends (one past its 0), kRunsOff, or not yet
  // known. Every walk stops at the first position already known, so no position is walked twice.
  constexpr std::size_t kUnknown = 0;
  constexpr std::size_t kRunsOff = SIZE_MAX;
  // 0 can stand for unknown because a real end is one past a position and so at least 1.
  std::vector<std::size_t> ends(table.size(), kUnknown);
  std::vector<std::size_t> walked;
  std::vector<std::optional<Span>> texts;
  texts.reserve(offsets.size());
  for (const std::uint16_t offset : offsets) {
    walked.clear();
    std::size_t end = kRunsOff;
    for (std::size_t at = offset; at < table.size();) {
      if (ends[at] != kUnknown) {
        end = ends[at];
        break;
      }
      walked.push_back(at);
      const auto next = next_character(table, at, lead);
      if (next == kTextEnds) end = at + 1;
      if (!next || next == kTextEnds) break;
      at = *next;
    }
    // From each position walked the same steps follow, so all of them share the one end, also when
    // that is kRunsOff.
    for (const std::size_t at : walked) ends[at] = end;
    texts.push_back(end == kRunsOff ? std::nullopt
                                    : std::optional(table.subspan(offset, end - offset)));
  }
  return texts;
}

}  // namespace qel_core::japanese
