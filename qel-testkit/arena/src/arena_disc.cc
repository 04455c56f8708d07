#include "qel_testkit/arena/arena_disc.h"

#include <algorithm>

#include "dispatch_map_reader.h"
#include "qel_testkit/arena/fighter_files.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/disc/overlay_code.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "qel_testkit/sound/music.h"

namespace qel_testkit::arena {
namespace {

using qel_dispatch_test::Candidate;
using qel_dispatch_test::DispatchMap;

constexpr std::string_view kOverlay = "arena";
constexpr std::uint16_t kSharedWaveBank = disc::TessaluneDisc::kSharedWaveBank;
constexpr std::uint32_t kResidentDirectory = 1;

void put_le(Bytes& out, std::uint32_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes words(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (const std::uint32_t v : values) put_le(out, v, 4);
  return out;
}

// The code address the map's arena row of `routine` holds.
std::expected<std::uint32_t, std::string> entry_of(const DispatchMap& map,
                                                   std::string_view routine) {
  for (const auto& row : map.rows) {
    for (const Candidate& c : row.candidates) {
      if (c.overlay == kOverlay && c.action == Candidate::Action::Call && c.routine == routine)
        return row.address;
    }
  }
  return std::unexpected("the dispatch map has no arena row of " + std::string(routine));
}

std::expected<Bytes, std::string> checked_code(const DispatchMap& map, const Candidate& c) {
  const auto group = map.groups.find(c.group);
  if (group == map.groups.end())
    return std::unexpected("no digest entry for code group " + c.group);
  const auto known = map.known.find(c.group);
  Bytes bytes =
      known != map.known.end() ? known->second : disc::group_code(group->second, c.length);
  bytes.resize(c.length);
  return bytes;
}

// The kit's file list: requests 0 to 4 name files 1 to 5, request 5 (file 0) ends it.
Bytes file_list() {
  Bytes out;
  const std::uint32_t files[kFileRequests] = {kMusicFile,        kEffectBankFile,  kSelectDataFile,
                                              kStageHeightsFile, kTextureBankFile, 0};
  for (const std::uint32_t f : files) {
    put_le(out, f, 2);
    put_le(out, 0, 2);
    put_le(out, 0, 4);
  }
  return out;
}

// Rotation 1.0 on the diagonal, no translation.
Bytes identity_matrix() {
  Bytes out;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) put_le(out, r == c ? 4096 : 0, 2);
  }
  put_le(out, 0, 2);
  for (int k = 0; k < 3; ++k) put_le(out, 0, 4);
  return out;
}

// An offset table (u32 count, then each entry's offset from the table's start) over word-aligned
// entries.
Bytes offset_table(const std::vector<Bytes>& entries) {
  Bytes out;
  put_le(out, static_cast<std::uint32_t>(entries.size()), 4);
  std::uint32_t at = 4 + 4 * static_cast<std::uint32_t>(entries.size());
  for (const Bytes& e : entries) {
    put_le(out, at, 4);
    at += static_cast<std::uint32_t>((e.size() + 3) & ~std::size_t{3});
  }
  for (const Bytes& e : entries) {
    out.insert(out.end(), e.begin(), e.end());
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
  }
  return out;
}

Bytes select_screen() {
  Bytes out;
  for (std::uint32_t n = 0; n < kPortraits; ++n) {
    for (std::uint32_t k = 0; k < kPortraitPaletteBytes / 2; ++k) put_le(out, (n + k) & 0x7FFF, 2);
    for (std::uint32_t i = 0; i < kPortraitImageBytes / 2; ++i) put_le(out, n * 64 + i, 2);
  }
  return out;
}

Bytes music() {
  return sound::write_music({.wave_bank = static_cast<std::int16_t>(kSharedWaveBank),
                             .channels = {Bytes{sound::op::kEnd}}})
      .bytes;
}

Bytes effect_bank() {
  const sound::Effect silent{.channels = {Bytes{sound::op::kEnd}, {}}};
  return sound::write_effect_bank({.id = 0,
                                   .wave_bank = kSharedWaveBank,
                                   .effects = std::vector<sound::Effect>(kArenaEffects, silent)})
      .bytes;
}

}  // namespace

std::expected<ArenaOverlay, std::string> arena_overlay(
    const DispatchMap& map, const std::vector<std::pair<std::uint32_t, Bytes>>& tables) {
  ArenaOverlay o;
  auto main = entry_of(map, "arena_mode_main");
  if (!main) return std::unexpected(main.error());
  auto task = entry_of(map, "arena_mode_task");
  if (!task) return std::unexpected(task.error());
  o.mode_entry = *main;
  o.task_entry = *task;

  std::vector<std::pair<std::uint32_t, Bytes>> placed = {{kModeTasks, words({o.task_entry})},
                                                         {kModeFiles, file_list()},
                                                         {kOwnSeq, words({1})},
                                                         {kIdentityMatrix, identity_matrix()}};
  placed.insert(placed.end(), tables.begin(), tables.end());

  o.image.assign(kArenaImageEnd - kOverlayArea, 0);
  const auto inside = [](std::uint32_t address, std::size_t size) {
    return address >= kOverlayArea &&
           address - kOverlayArea + size <= kArenaImageEnd - kOverlayArea;
  };
  for (const auto& [address, bytes] : placed) {
    if (!inside(address, bytes.size())) return std::unexpected("a table lies outside the overlay");
    std::copy(bytes.begin(), bytes.end(), o.image.begin() + (address - kOverlayArea));
  }
  std::size_t rows = 0;
  for (const auto& row : map.rows) {
    for (const Candidate& c : row.candidates) {
      if (c.overlay != kOverlay || c.length == 0) continue;
      if (!inside(row.address, c.length)) {
        return std::unexpected("the arena's row " + std::to_string(row.address) +
                               " lies outside its image");
      }
      for (const auto& [address, bytes] : placed) {
        if (row.address < address + bytes.size() && address < row.address + c.length)
          return std::unexpected("a table covers checked code");
      }
      auto code = checked_code(map, c);
      if (!code) return std::unexpected(code.error());
      std::copy(code->begin(), code->end(), o.image.begin() + (row.address - kOverlayArea));
      ++rows;
    }
  }
  if (rows == 0) return std::unexpected("the map checks no row of the arena");
  return o;
}

std::expected<ArenaOverlay, std::string> arena_overlay(
    const std::vector<std::pair<std::uint32_t, Bytes>>& tables) {
  auto map = qel_dispatch_test::read_dispatch_map(QEL_ARENA_DISPATCH_MAP, QEL_ARENA_STUB_NAMES,
                                                  QEL_ARENA_DIGEST_GROUPS);
  if (!map) return std::unexpected(map.error());
  return arena_overlay(*map, tables);
}

Bytes select_data() {
  return offset_table({Bytes(4, 0), words({0}), Bytes(kModelIds * kRosterRuleBytes, 0)});
}

std::vector<Bytes> arena_directory() {
  return {music(),
          effect_bank(),
          lzss::pack(select_data()),
          pack_stage_height_file({}),
          lzss::pack(offset_table({})),
          select_screen()};
}

std::vector<Bytes> fighter_directory() {
  std::vector<Bytes> files{Bytes(4, 0)};
  for (std::uint32_t m = 0; m < kModelIds; ++m) {
    files.push_back(
        pack_fighter_file(build_fighter_file(kit_fighter(m, kKitFighterParts), kFighterFileBase)));
  }
  return files;
}

std::expected<void, std::string> add_arena(disc::TessaluneDisc& disc, const ArenaOverlay& overlay,
                                           std::uint32_t overlay_file) {
  for (const std::uint32_t d : {kArenaDirectory, kFighterDirectoryEntry}) {
    if (disc.sector_of(d, 1) != 0)
      return std::unexpected("directory " + std::to_string(d) + " already has files");
  }
  if (overlay_file == 0 || disc.sector_of(kResidentDirectory, overlay_file) != 0) {
    return std::unexpected("directory 1 already holds file " + std::to_string(overlay_file));
  }
  const Bytes packed = lzss::pack(overlay.image);
  for (Bytes& f : arena_directory()) disc.file(kArenaDirectory, std::move(f));
  disc.file(kArenaDirectory, packed);
  for (Bytes& f : fighter_directory()) disc.file(kFighterDirectoryEntry, std::move(f));
  // Directory 1 names the packed image where (48, 0) keeps it: an entry that holds no sectors of
  // its own moves no file after it.
  disc.pad_to(kResidentDirectory, overlay_file - 1);
  disc.entry(kResidentDirectory, disc.sector_of(kArenaDirectory, kPackedOverlayFile),
             static_cast<std::int32_t>(packed.size()));
  disc.text(kModeTable + 16 * kArenaMode,
            words({overlay.mode_entry, kArenaImageEnd - 4, kArenaAreaEnd, 1}));
  disc.word(kModeOverlayFiles + 4 * kArenaMode, overlay_file);
  return {};
}

}  // namespace qel_testkit::arena
