// The dispatch's code digests taken from the player's disc, cached by its identity and written
// into the module's digest table.
#include "qel_game/digests.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>

#include "host/dispatch_checks.h"
#include "qel_core/memory/hash.h"
#include "qel_core/runtime/presentation.h"
#include "qel_disc/index.h"

namespace qel_game::digests {

namespace {

constexpr std::uint32_t kModeTable = 0x8001808C;  // ModeEntry[7]: entry, bss start, end, loaded
constexpr std::uint32_t kModeEntryBytes = 16;
constexpr std::uint32_t kLoadedField = 12;
constexpr std::uint32_t kOverlayFiles = 0x8004EAA0;  // s32[7]
constexpr std::uint32_t kOverlayDirectory = 1;       // (0, 1)
constexpr std::uint32_t kOverlayArea = 0x8006FAF0;
constexpr std::uint32_t kRamEnd = 0x80200000;
constexpr std::size_t kMostOverlayBytes = kRamEnd - kOverlayArea;
// A packed overlay is at most an eighth larger than its bytes, with its size word.
constexpr std::uint32_t kMostPackedBytes = kMostOverlayBytes + kMostOverlayBytes / 8 + 16;
// The movie mode reads its player's image, file 1 of (24, 0), into a heap block it sizes to
// start just past the 8-byte block header at 0x801D3000.
constexpr std::uint32_t kMovieDirectory = 24;
constexpr std::uint32_t kPlayerImageFile = 1;
constexpr std::uint32_t kPlayerImage = 0x801D3000;
// The battle's own overlays in high memory and its effect modules, each a file the battle mode
// reads as it stands. The modules' directory (12, 2), module n its file n + 2, and their area
// are the battle's; which file holds which overlay, and where a high overlay starts, no record
// gives: they follow the battle kit's disc (the high overlays after the set-up archive in
// (12, 0), the modules numbered in the order the map names their kinds), one table to replace.
constexpr std::uint32_t kBattleMode = 2;
constexpr std::uint32_t kSetupDirectory = 12;   // (12, 0)
constexpr std::uint32_t kModuleDirectory = 14;  // (12, 2)
constexpr std::uint32_t kFirstModuleFile = 2;   // module n is file n + 2
constexpr std::uint32_t kModuleArea = 0x801FC000;
// More than the unpacker writes past an overlay's end before it cuts it.
constexpr std::size_t kUnpackSlack = 256;
// The rows named in a notice of a group whose rows differ.
constexpr std::size_t kRowsNamed = 4;

constexpr Place kPlaces[] = {
    {"field", Place::Kind::kMode, 1},    {"battle", Place::Kind::kMode, 2},
    {"worldmap", Place::Kind::kMode, 3}, {"arena", Place::Kind::kMode, 4},
    {"movie", Place::Kind::kMode, 6},    {"sounddriver", Place::Kind::kExecutable, 0},
    {"moviedecoder", Place::Kind::kRawFile, 6, kMovieDirectory, kPlayerImageFile, kPlayerImage},
    {"battlehigh", Place::Kind::kRawFile, kBattleMode, kSetupDirectory, 4, 0x801E0000},
    {"battlesetup", Place::Kind::kRawFile, kBattleMode, kSetupDirectory, 5, 0x801E6000},
    {"battlescript", Place::Kind::kRawFile, kBattleMode, kSetupDirectory, 6, 0x801E9000},
    {"module_spin", Place::Kind::kRawFile, kBattleMode, kModuleDirectory, kFirstModuleFile + 1,
     kModuleArea},
    {"module_tiles", Place::Kind::kRawFile, kBattleMode, kModuleDirectory, kFirstModuleFile + 2,
     kModuleArea},
    {"module_burst", Place::Kind::kRawFile, kBattleMode, kModuleDirectory, kFirstModuleFile + 3,
     kModuleArea},
    {"module_debris", Place::Kind::kRawFile, kBattleMode, kModuleDirectory, kFirstModuleFile + 4,
     kModuleArea},
    {"module_hold", Place::Kind::kRawFile, kBattleMode, kModuleDirectory, kFirstModuleFile + 5,
     kModuleArea},
    {"module_scroll", Place::Kind::kRawFile, kBattleMode, kModuleDirectory, kFirstModuleFile + 6,
     kModuleArea},
};

std::string hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIx32, value);
  return text;
}

std::optional<std::uint32_t> word_at(const Executable& executable, std::uint32_t address) {
  if (address < executable.load_address) return std::nullopt;
  const std::uint64_t offset = address - executable.load_address;
  if (offset + 4 > executable.text.size()) return std::nullopt;
  const std::uint8_t* p = executable.text.data() + offset;
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// An overlay's bytes as they stand in memory from `base`: the file read, the unpacking buffer or
// the executable's text.
struct Image {
  std::uint32_t base = 0;
  std::span<const std::uint8_t> bytes;
  bool told_outside = true;  // a row outside it is worth a notice
};

struct Loading {
  std::optional<Image> image;
  Bytes file;  // what the image views, when it is the file as read
  std::optional<std::string> why_not;
  bool lasting = true;  // false: a read failed, another start may do better
  bool read = false;
};

// Unpacked into `unpacked`, which one derivation keeps for every overlay it unpacks.
Loading mode_overlay(const Executable& executable, const ReadFile& read, std::uint32_t mode,
                     Bytes& unpacked) {
  Loading out;
  const auto loaded = word_at(executable, kModeTable + kModeEntryBytes * mode + kLoadedField);
  const auto file = word_at(executable, kOverlayFiles + 4 * mode);
  // An executable too short for the mode table, or a resident mode: no overlay to read.
  if (!loaded || !file || *loaded == 0) return out;
  if (static_cast<std::int32_t>(*file) <= 0) {
    out.why_not = "its file number " + std::to_string(static_cast<std::int32_t>(*file)) +
                  " names no file";
    return out;
  }
  auto packed = read(kOverlayDirectory, *file);
  out.read = true;
  if (!packed) {
    out.why_not = "file " + std::to_string(*file) + " of directory 1: " + packed.error();
    out.lasting = false;
    return out;
  }
  if (!qel_core::presentation::unpack_lzss_into(*packed, kMostOverlayBytes, unpacked)) {
    out.why_not = "file " + std::to_string(*file) +
                  " of directory 1 is not packed as the game packs overlays, or larger than RAM";
    return out;
  }
  out.image = Image{kOverlayArea, unpacked};
  return out;
}

// A file its mode reads into memory as it stands; the part past the end of RAM is never in
// place. Without that mode's overlay (a resident mode, or no mode table) nothing reads it.
Loading raw_file(const Executable& executable, const ReadFile& read, const Place& place) {
  Loading out;
  const auto loaded = word_at(executable, kModeTable + kModeEntryBytes * place.mode + kLoadedField);
  if (!loaded || *loaded == 0) return out;
  auto bytes = read(place.directory, place.file);
  out.read = true;
  const std::string which =
      "file " + std::to_string(place.file) + " of directory " + std::to_string(place.directory);
  if (!bytes) {
    out.why_not = which + ": " + bytes.error();
    out.lasting = false;
    return out;
  }
  if (bytes->size() > kRamEnd - place.base) {
    out.why_not = which + " reaches past the end of RAM";
    return out;
  }
  out.file = std::move(*bytes);
  out.image = Image{place.base, out.file};
  return out;
}

Loading load_overlay(const Place& place, const Executable& executable, const ReadFile& read,
                     Bytes& unpacked) {
  if (place.kind == Place::Kind::kRawFile) return raw_file(executable, read, place);
  if (place.kind == Place::Kind::kExecutable) {
    Loading out;
    // An executable that does not reach a row has none of its code.
    out.image = Image{executable.load_address, executable.text, false};
    return out;
  }
  return mode_overlay(executable, read, place.mode, unpacked);
}

// What one row found in its overlay's image.
struct Row {
  enum class Found : std::uint8_t { kNothing, kOutside, kDigest };
  Found found = Found::kNothing;
  std::uint64_t digest = 0;
};

struct Code {
  std::size_t row = 0;
  std::span<const std::uint8_t> bytes;
};

// The rows' digests, four rows of one length at a time: each digest is a chain of one multiply
// a byte, so four chains in step go about four times as fast as one after another.
void take_digests(std::span<const Code> codes, std::vector<Row>& rows) {
  constexpr std::size_t kLanes = 4;
  std::size_t i = 0;
  while (i < codes.size()) {
    const std::size_t length = codes[i].bytes.size();
    const bool four = i + kLanes <= codes.size() &&
                      std::all_of(codes.begin() + i, codes.begin() + i + kLanes,
                                  [&](const Code& c) { return c.bytes.size() == length; });
    if (!four) {
      rows[codes[i].row] = {Row::Found::kDigest, qel_core::fnv1a64(codes[i].bytes)};
      i += 1;
      continue;
    }
    std::uint64_t hash[kLanes];
    for (auto& h : hash) h = qel_core::kFnvOffsetBasis;
    for (std::size_t b = 0; b < length; ++b) {
      for (std::size_t lane = 0; lane < kLanes; ++lane) {
        hash[lane] = (hash[lane] ^ codes[i + lane].bytes[b]) * qel_core::kFnvPrime;
      }
    }
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      rows[codes[i + lane].row] = {Row::Found::kDigest, hash[lane]};
    }
    i += kLanes;
  }
}

struct Seen {
  std::uint32_t address;
  std::string_view overlay;
  std::uint64_t digest;
};

std::string differing_rows(const std::vector<Seen>& rows) {
  std::string text;
  for (std::size_t i = 0; i < rows.size() && i < kRowsNamed; ++i) {
    if (i) text += ", ";
    text += hex32(rows[i].address) + " in " + std::string(rows[i].overlay);
  }
  if (rows.size() > kRowsNamed) text += ", ...";
  return text;
}

std::vector<Check> checks_of_map() {
  std::vector<Check> out;
  out.reserve(std::size(qel_dispatch::kChecks));
  for (const auto& c : qel_dispatch::kChecks) out.push_back({c.address, c.length, c.overlay, c.group});
  return out;
}

std::vector<Group> groups_of_map() {
  std::vector<Group> out;
  out.reserve(std::size(qel_dispatch::kGroups));
  for (const auto& g : qel_dispatch::kGroups) out.push_back({g.name, g.known});
  return out;
}

}  // namespace

std::span<const Check> map_checks() {
  static const std::vector<Check> checks = checks_of_map();
  return checks;
}

std::span<const Group> map_groups() {
  static const std::vector<Group> groups = groups_of_map();
  return groups;
}

std::span<const Place> places() { return kPlaces; }

std::optional<std::string> overlay_looked_for(std::uint32_t address,
                                              std::optional<std::uint32_t> mode,
                                              qel_core::memory::GameMemory& memory,
                                              std::span<const Check> checks) {
  std::optional<std::string_view> own;
  if (mode) {
    for (const Place& p : kPlaces) {
      if (p.kind == Place::Kind::kMode && p.mode == *mode) own = p.overlay;
    }
    const auto entry = memory.read_u32(kModeTable + kModeEntryBytes * *mode);
    if (own && entry && *entry == address) return std::string(*own);
  }
  std::vector<std::string_view> named;
  for (const Check& c : checks) {
    if (c.address != address) continue;
    if (c.overlay == own) return std::string(*own);
    if (std::find(named.begin(), named.end(), c.overlay) == named.end()) {
      named.push_back(c.overlay);
    }
  }
  if (named.empty()) return std::nullopt;
  std::string out(named.front());
  for (std::size_t k = 1; k < named.size(); k++) {
    out += (k + 1 == named.size() ? " or " : ", ") + std::string(named[k]);
  }
  return out;
}

// The game's file tables, read once at the first file asked for.
class LazyIndex {
 public:
  LazyIndex(qel_disc::source::SectorSource& source, const Executable& executable)
      : source_(source), executable_(executable) {}
  std::expected<const qel_disc::index::Index*, std::string> get() {
    if (!index_) {
      if (word_at(executable_, executable_.load_address).value_or(0) == 0) {
        auto on_disc = qel_disc::index::Index::from_disc(source_);
        if (!on_disc) return std::unexpected(on_disc.error().message());
        index_ = std::move(*on_disc);
      } else {
        auto carried = qel_disc::index::game_index(executable_.file);
        if (!carried) return std::unexpected(carried.error());
        index_ = std::move(*carried);
      }
    }
    return &*index_;
  }

 private:
  qel_disc::source::SectorSource& source_;
  Executable executable_;
  std::optional<qel_disc::index::Index> index_;
};

ReadFile disc_files(qel_disc::source::SectorSource& source, const Executable& executable) {
  auto index = std::make_shared<LazyIndex>(source, executable);
  return [&source, index](std::uint32_t directory,
                          std::uint32_t number) -> std::expected<Bytes, std::string> {
    const auto tables = index->get();
    if (!tables) return std::unexpected(tables.error());
    const auto record = (*tables)->file(directory, number);
    if (!record || record->size < 0) return std::unexpected(std::string("no such file"));
    if (static_cast<std::uint32_t>(record->size) > kMostPackedBytes) {
      return std::unexpected("its " + std::to_string(record->size) + " bytes are more than " +
                             std::to_string(kMostPackedBytes));
    }
    auto bytes = qel_disc::read_data(source, record->lba, static_cast<std::uint32_t>(record->size));
    if (!bytes) return std::unexpected(bytes.error().message());
    return std::move(*bytes);
  };
}

FindFile disc_records(qel_disc::source::SectorSource& source, const Executable& executable) {
  auto index = std::make_shared<LazyIndex>(source, executable);
  return [index](std::uint32_t directory,
                 std::uint32_t number) -> std::optional<qel_disc::index::Record> {
    const auto tables = index->get();
    if (!tables) return std::nullopt;
    return (*tables)->file(directory, number);
  };
}

std::string overlay_records(const Executable& executable, const FindFile& find) {
  std::string text;
  for (const Place& place : kPlaces) {
    if (place.kind == Place::Kind::kExecutable) continue;
    const auto loaded =
        word_at(executable, kModeTable + kModeEntryBytes * place.mode + kLoadedField);
    if (!loaded || *loaded == 0) continue;
    std::uint32_t directory = place.directory;
    std::uint32_t file = place.file;
    if (place.kind == Place::Kind::kMode) {
      const auto number = word_at(executable, kOverlayFiles + 4 * place.mode);
      if (!number || static_cast<std::int32_t>(*number) <= 0) continue;
      directory = kOverlayDirectory;
      file = *number;
    }
    if (!text.empty()) text += " ";
    text += std::to_string(directory) + "/" + std::to_string(file);
    const auto record = find(directory, file);
    text += record ? "@" + std::to_string(record->lba) + "+" + std::to_string(record->size)
                   : std::string(":none");
  }
  return text;
}

Derived derive(const Executable& executable, const ReadFile& read) {
  return derive(executable, read, map_checks(), map_groups());
}

Derived derive(const Executable& executable, const ReadFile& read, std::span<const Check> checks,
               std::span<const Group> groups) {
  Derived out;
  // Each overlay's rows are taken while it is loaded, so that one buffer serves every unpacking.
  std::vector<Row> rows(checks.size());
  std::vector<Code> codes;
  Bytes unpacked;
  // Room for the largest overlay and the unpacker's overshoot from the start, so that a larger
  // overlay after a smaller one is never copied over; pages not written are never touched.
  unpacked.reserve(kMostOverlayBytes + kUnpackSlack);
  for (const Place& place : kPlaces) {
    const bool named = std::any_of(checks.begin(), checks.end(),
                                   [&](const Check& c) { return c.overlay == place.overlay; });
    if (!named) continue;
    const Loading loading = load_overlay(place, executable, read, unpacked);
    if (loading.read) out.files_read += 1;
    if (!loading.lasting) out.complete = false;
    if (loading.why_not) {
      out.notices.push_back("code digests: the " + std::string(place.overlay) +
                            " overlay not read: " + *loading.why_not);
    }
    if (!loading.image) continue;
    const Image& image = *loading.image;
    codes.clear();
    for (std::size_t k = 0; k < checks.size(); ++k) {
      const Check& check = checks[k];
      if (check.overlay != place.overlay || check.group >= groups.size()) continue;
      const std::uint64_t end = std::uint64_t{check.address} + check.length;
      if (check.address < image.base || end > image.base + image.bytes.size()) {
        if (image.told_outside) rows[k].found = Row::Found::kOutside;
        continue;
      }
      codes.push_back({k, image.bytes.subspan(check.address - image.base, check.length)});
    }
    take_digests(codes, rows);
  }

  // Per group: the first row's digest and whether another row's differs; the rows themselves
  // are gathered only for a group whose notice names them.
  struct Agreement {
    std::uint64_t digest = 0;
    std::uint32_t rows = 0;
    bool differs = false;
  };
  std::vector<Agreement> seen(groups.size());
  for (std::size_t k = 0; k < checks.size(); ++k) {
    const Check& check = checks[k];
    if (rows[k].found == Row::Found::kOutside) {
      out.notices.push_back("code digests: row " + hex32(check.address) + " lies outside the " +
                            std::string(check.overlay) + " overlay");
    } else if (rows[k].found == Row::Found::kDigest) {
      Agreement& a = seen[check.group];
      if (a.rows == 0) a.digest = rows[k].digest;
      a.differs = a.differs || rows[k].digest != a.digest;
      a.rows += 1;
    }
  }

  out.table.digests.assign(groups.size(), std::nullopt);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Agreement& a = seen[g];
    if (groups[g].known || a.rows == 0) continue;
    if (!a.differs) {
      out.table.digests[g] = a.digest;
      continue;
    }
    std::vector<Seen> differing;
    for (std::size_t k = 0; k < checks.size(); ++k) {
      if (checks[k].group == g && rows[k].found == Row::Found::kDigest) {
        differing.push_back({checks[k].address, checks[k].overlay, rows[k].digest});
      }
    }
    out.notices.push_back("code digests: group " + std::string(groups[g].name) +
                          " left unmapped: the code of its rows differs (" +
                          differing_rows(differing) + ")");
  }
  return out;
}

std::expected<void, std::string> install(qel_core::memory::GameMemory& memory, const Table& table,
                                         std::span<const Group> groups) {
  for (std::size_t g = 0; g < groups.size() && g < table.digests.size(); ++g) {
    if (groups[g].known) continue;
    const auto digest = table.digests[g].value_or(0);
    std::uint8_t entry[qel_dispatch::kDigestEntry] = {};
    for (int i = 0; i < 8; ++i) entry[i] = static_cast<std::uint8_t>(digest >> (8 * i));
    entry[8] = table.digests[g] ? qel_dispatch::kDigestKnown : 0;
    const auto address =
        qel_dispatch::kDigestTable + static_cast<std::uint32_t>(g) * qel_dispatch::kDigestEntry;
    if (auto written = memory.write(address, entry); !written) {
      return std::unexpected(written.error().message());
    }
  }
  return {};
}

}  // namespace qel_game::digests
