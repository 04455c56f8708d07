// The places the map's overlays are read from, the disc's files as the game finds them, the cache
// key of their records, and the table written into the module.
#include "qel_game/digests.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "digest_places.h"
#include "host/dispatch_checks.h"
#include "qel_disc/index.h"

namespace qel_game::digests {

namespace {

using detail::kAnyMode;
using detail::kOverlayDirectory;
using detail::kRamEnd;

constexpr std::uint32_t kModeTable = 0x8001808C;  // ModeEntry[7]: entry, bss start, end, loaded
constexpr std::uint32_t kModeEntryBytes = 16;
constexpr std::uint32_t kLoadedField = 12;
constexpr std::uint32_t kOverlayFiles = 0x8004EAA0;  // s32[7]
constexpr std::uint32_t kOverlayArea = 0x8006FAF0;
constexpr std::size_t kMostOverlayBytes = kRamEnd - kOverlayArea;
// A packed overlay is at most an eighth larger than its bytes, with its size word.
constexpr std::uint32_t kMostPackedBytes = kMostOverlayBytes + kMostOverlayBytes / 8 + 16;
// The movie mode reads its player's image, file 1 of (24, 0), into a heap block it sizes to
// start just past the 8-byte block header at 0x801D3000.
constexpr std::uint32_t kMovieDirectory = 24;
constexpr std::uint32_t kPlayerImageFile = 1;
constexpr std::uint32_t kPlayerImage = 0x801D3000;
// The menu's screen programs: screen s is file s + 5 of (16, 0), read to 0x801C5000 by the
// field, the world map or the menu mode; the name entry is screen 3.
constexpr std::uint32_t kMenuDirectory = 16;
constexpr std::uint32_t kNameEntryFile = 8;
constexpr std::uint32_t kScreenProgram = 0x801C5000;
// The battle's own overlays in high memory, each a file the battle mode reads as it stands into
// its span. No record gives which file holds which, or where one starts: they are taken to be
// the files after the set-up archive in (12, 0), and a file is read only where it can hold its
// rows' code.
constexpr std::uint32_t kBattleMode = 2;
constexpr std::uint32_t kSetupDirectory = 12;  // (12, 0)
// The effect modules: module n is file n + 2 of (12, 2), read to 0x801FC000; which file holds
// which kind is found from their code.
constexpr std::uint32_t kModuleDirectory = 14;  // (12, 2)
constexpr std::uint32_t kModuleArea = 0x801FC000;

// A high overlay of the battle's, taken to be `file` of (12, 0) in [base, end).
constexpr Place high_overlay(std::string_view overlay, std::uint32_t file, std::uint32_t base,
                             std::uint32_t end) {
  return {overlay, Place::Kind::kFile, kBattleMode, kSetupDirectory, file, base, end, true};
}
// An effect module's kind, one of the files of (12, 2).
constexpr Place module_kind(std::string_view overlay) {
  return {overlay, Place::Kind::kModule, kBattleMode, kModuleDirectory,
          0,       kModuleArea,          kRamEnd,     true};
}

constexpr Place kPlaces[] = {
    {"field", Place::Kind::kMode, 1},
    {"battle", Place::Kind::kMode, 2},
    {"worldmap", Place::Kind::kMode, 3},
    {"arena", Place::Kind::kMode, 4},
    {"movie", Place::Kind::kMode, 6},
    {"sounddriver", Place::Kind::kExecutable},
    {"moviedecoder", Place::Kind::kFile, 6, kMovieDirectory, kPlayerImageFile, kPlayerImage,
     kRamEnd},
    {"nameentry", Place::Kind::kFile, kAnyMode, kMenuDirectory, kNameEntryFile, kScreenProgram,
     kRamEnd},
    high_overlay("battlehigh", 4, 0x801E0000, 0x801E6000),
    high_overlay("battlesetup", 5, 0x801E6000, 0x801E9000),
    high_overlay("battlescript", 6, 0x801E9000, 0x801EA000),
    module_kind("module_spin"),
    module_kind("module_tiles"),
    module_kind("module_burst"),
    module_kind("module_debris"),
    module_kind("module_hold"),
    module_kind("module_scroll"),
};

std::vector<Check> checks_of_map() {
  std::vector<Check> out;
  out.reserve(std::size(qel_dispatch::kChecks));
  for (const auto& c : qel_dispatch::kChecks)
    out.push_back({c.address, c.length, c.overlay, c.group});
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

namespace detail {

std::optional<std::uint32_t> word_at(const Executable& executable, std::uint32_t address) {
  if (address < executable.load_address) return std::nullopt;
  const std::uint64_t offset = address - executable.load_address;
  if (offset + 4 > executable.text.size()) return std::nullopt;
  const std::uint8_t* p = executable.text.data() + offset;
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

bool mode_loaded(const Executable& executable, std::uint32_t mode) {
  return word_at(executable, kModeTable + kModeEntryBytes * mode + kLoadedField).value_or(0) != 0;
}

std::optional<std::int32_t> mode_overlay_file(const Executable& executable, std::uint32_t mode) {
  const auto file = word_at(executable, kOverlayFiles + 4 * mode);
  if (!file) return std::nullopt;
  return static_cast<std::int32_t>(*file);
}

bool reads_files_of(const Place& place, const Executable& executable, const FindFile& find) {
  if (place.mode == kAnyMode) return find(place.directory, 1).has_value();
  return mode_loaded(executable, place.mode);
}

}  // namespace detail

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
      auto tables =
          qel_disc::index::boot_tables(source_, executable_.load_address, executable_.text);
      if (!tables) return std::unexpected(tables.error().message());
      index_ = std::move(*tables);
    }
    return &*index_;
  }
  // File `number` of the directory, none past the directory's last file.
  std::expected<std::optional<qel_disc::index::Record>, std::string> file(std::uint32_t directory,
                                                                          std::uint32_t number) {
    const auto tables = get();
    if (!tables) return std::unexpected(tables.error());
    if (number > (*tables)->file_count(directory)) return std::nullopt;
    return (*tables)->file(directory, number);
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
    const auto record = index->file(directory, number);
    if (!record) return std::unexpected(record.error());
    if (!*record || (*record)->size < 0) return std::unexpected(std::string("no such file"));
    const auto size = static_cast<std::uint32_t>((*record)->size);
    if (size > kMostPackedBytes) {
      return std::unexpected("its " + std::to_string(size) + " bytes are more than " +
                             std::to_string(kMostPackedBytes));
    }
    auto bytes = qel_disc::read_data(source, (*record)->lba, size);
    if (!bytes) return std::unexpected(bytes.error().message());
    return std::move(*bytes);
  };
}

FindFile disc_records(qel_disc::source::SectorSource& source, const Executable& executable) {
  auto index = std::make_shared<LazyIndex>(source, executable);
  return [index](std::uint32_t directory,
                 std::uint32_t number) -> std::optional<qel_disc::index::Record> {
    return index->file(directory, number).value_or(std::nullopt);
  };
}

namespace {

void add_record(std::string& text, const FindFile& find, std::uint32_t directory,
                std::uint32_t file) {
  if (!text.empty()) text += " ";
  text += std::to_string(directory) + "/" + std::to_string(file);
  const auto record = find(directory, file);
  text += record ? "@" + std::to_string(record->lba) + "+" + std::to_string(record->size)
                 : std::string(":none");
}

}  // namespace

std::string overlay_records(const Executable& executable, const FindFile& find) {
  std::string text;
  bool modules = false;
  for (const Place& place : kPlaces) {
    if (place.kind == Place::Kind::kExecutable) continue;
    if (place.kind == Place::Kind::kMode) {
      if (!detail::mode_loaded(executable, place.mode)) continue;
      const auto number = detail::mode_overlay_file(executable, place.mode);
      if (number && *number > 0) {
        add_record(text, find, kOverlayDirectory, static_cast<std::uint32_t>(*number));
      }
      continue;
    }
    if (!detail::reads_files_of(place, executable, find)) continue;
    if (place.kind == Place::Kind::kFile) {
      add_record(text, find, place.directory, place.file);
    } else if (!std::exchange(modules, true)) {
      // Every file the kinds are looked for in, and the end of the directory.
      for (std::uint32_t n = detail::kFirstModuleFile; n <= detail::kLastModuleFile; ++n) {
        add_record(text, find, place.directory, n);
        if (!find(place.directory, n)) break;
      }
    }
  }
  return text;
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
