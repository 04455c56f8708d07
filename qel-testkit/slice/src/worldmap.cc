#include "worldmap.h"

#include <algorithm>
#include <map>

#include "dispatch_map_reader.h"
#include "field_overlay.h"
#include "qel_core/game_globals.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/slice/scenery.h"
#include "qel_testkit/slice/slice_disc.h"
#include "qel_testkit/window_memory.h"
#include "qel_testkit/worldmap/area_files.h"
#include "qel_testkit/worldmap/flying_vehicle.h"
#include "qel_testkit/worldmap/overlay.h"
#include "qel_testkit/worldmap/party.h"
#include "qel_testkit/worldmap/spawn_lists.h"
#include "qel_testkit/worldmap/world_data.h"
#include "songs.h"

namespace qel_testkit::slice {
namespace {

namespace wk = qel_testkit::worldmap;

constexpr std::uint32_t kMainMemory = 0x80000000, kMainMemoryBytes = 0x200000;
constexpr std::uint32_t kHandlers =
    game_globals::worldmap_mode_handlers;  // WorldmapMode[19]: enter, start, leave
constexpr std::uint32_t kThresholds = game_globals::worldmap_area_thresholds;  // u16[10]
constexpr std::uint32_t kOpenStart = 0x80072238, kOpenLeave = 0x8007299C;
constexpr std::uint32_t kReadPartyModels = 0x80071CDC;
// Slots 4 to 6 the ground vehicles, 7 and 8 the flying vehicle and its rotors.
constexpr wk::SpawnEntry kGroundVehicles[3] = {
    {0x8008C530, 0x8008C844}, {0x8008D3F0, 0x8008D678}, {0x8008DD6C, 0x8008D678}};
// The area: 8 x 8 blocks of gently shaken ground with a band of water across the way ahead of
// the walk, the flying vehicle parked at the origin, where the new game's saved place puts it.
constexpr const char* kWorld =
    R"({"areas": [{"file": 40, "blocks_x": 8, "blocks_z": 8, "default_result": 2,
  "terrain": {"cell": {"tile_u": [0, 1, 2, 3]},
    "regions": [{"width": 128, "depth": 128, "height_noise": {"seed": 23, "amplitude": 2}},
                {"z": 14, "width": 128, "depth": 3, "water": 1, "tile_v": 2}]}}]})";
constexpr int kSongBase = 60;  // the channel's starting transpose

Bytes words(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (const std::uint32_t v : values) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  return out;
}

// A 4-bit image's texel (x, y) set to colour c.
void put_texel(wk::TimImage& image, std::uint32_t x, std::uint32_t y, std::uint16_t c) {
  std::uint16_t& word = image.pixels[y * image.width + x / 4];
  const std::uint32_t shift = 4 * (x % 4);
  word = static_cast<std::uint16_t>((word & ~(0xFu << shift)) | c << shift);
}

// The area image's map overlay and footprint textures, which the kit fills with its pattern: the
// overlay a picture of the area (its blocks in two greens, the water's cells blue, a light
// frame), the footprint a dark oval on a clear ground.
enum Overlay : std::uint16_t { kClear, kFrame, kLand, kLandShade, kWater };
constexpr std::size_t kOverlayImage = 2, kFootprintImage = 3;  // in the kit's area image list

std::vector<wk::TimImage> slice_area_images(const wk::Area& area) {
  std::vector<wk::TimImage> images = wk::area_images(area);
  wk::TimImage& overlay = images.at(kOverlayImage);
  const std::uint32_t side = 4u * overlay.width, rows = overlay.height;
  const wk::Terrain& t = area.terrain;
  for (std::uint32_t y = 0; y < rows; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const std::uint32_t cx = x * t.cells_x() / side, cz = y * t.cells_z() / rows;
      const bool frame = x < 2 || y < 2 || x + 2 >= side || y + 2 >= rows;
      const bool shade = (cx / wk::kCellsPerBlock + cz / wk::kCellsPerBlock) % 2 != 0;
      put_texel(overlay, x, y,
                frame                       ? kFrame
                : t.cell(cx, cz).water != 0 ? kWater
                : shade                     ? kLandShade
                                            : kLand);
    }
  }
  overlay.palette->colors.assign(16, 0);
  overlay.palette->colors[kFrame] = rgb15(26, 26, 28);
  overlay.palette->colors[kLand] = rgb15(6, 18, 6);
  overlay.palette->colors[kLandShade] = rgb15(4, 14, 5);
  overlay.palette->colors[kWater] = rgb15(6, 10, 26);
  wk::TimImage& footprint = images.at(kFootprintImage);
  const std::int32_t w = 4 * footprint.width, h = footprint.height;
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const std::int32_t dx = 2 * x + 1 - w,
                         dy = 2 * y + 1 - h;  // twice the offset from the middle
      const bool inside = 4 * dx * dx + dy * dy <= h * h * 3 / 4;  // half as wide as tall
      put_texel(footprint, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                inside ? 1 : 0);
    }
  }
  footprint.palette->colors.assign(16, 0);
  footprint.palette->colors[1] = rgb15(8, 6, 4);
  return images;
}

}  // namespace

std::expected<std::set<std::uint32_t>, std::string> shared_rows() {
  const auto map = qel_dispatch_test::read_dispatch_map(
      QEL_SLICE_DISPATCH_MAP, QEL_SLICE_STUB_NAMES, QEL_SLICE_DIGEST_GROUPS);
  if (!map) return std::unexpected(map.error());
  std::map<std::uint32_t, std::string> field_groups, worldmap_groups;
  for (const auto& row : map->rows) {
    for (const auto& c : row.candidates) {
      if (c.length == 0) continue;
      if (c.overlay == "field") field_groups[row.address] = c.group;
      if (c.overlay == "worldmap") worldmap_groups[row.address] = c.group;
    }
  }
  std::set<std::uint32_t> shared;
  for (const auto& [address, group] : worldmap_groups) {
    const auto f = field_groups.find(address);
    if (f != field_groups.end() && f->second == group) shared.insert(address);
  }
  return shared;
}

std::expected<std::vector<std::pair<std::uint32_t, Bytes>>, std::string> battle_shared_code() {
  const auto map = qel_dispatch_test::read_dispatch_map(
      QEL_SLICE_DISPATCH_MAP, QEL_SLICE_STUB_NAMES, QEL_SLICE_DIGEST_GROUPS);
  if (!map) return std::unexpected(map.error());
  static const auto battle = qel_testkit::battle::BattleOverlay::load();
  if (!battle) return std::unexpected(battle.error());
  std::map<std::string, const Bytes*> battle_code;
  for (const auto& code : battle->code()) battle_code.try_emplace(code.group, &code.bytes);
  std::vector<std::pair<std::uint32_t, Bytes>> out;
  for (const auto& row : map->rows) {
    for (const auto& c : row.candidates) {
      if (c.length == 0 || c.overlay != "worldmap") continue;
      const auto b = battle_code.find(c.group);
      if (b != battle_code.end()) out.emplace_back(row.address, *b->second);
    }
  }
  return out;
}

std::expected<wk::World, std::string> slice_world() {
  auto world = wk::read_world(kWorld);
  if (!world) return std::unexpected(world.error());
  wk::Area& area = world->areas[0];
  area.objects = wk::flying_vehicle_area(0, 0, 0, 0);
  area.arrivals = {{.x = kArrivalX, .entry = kArrivalEntry, .z = kArrivalZ}};
  area.paths[0] = {{kRegionX, kRegionZ, kRegionWidth, kRegionDepth,
                    static_cast<std::int16_t>(kSecondMap), kReturnEntrance, 0, 1}};
  // Every zone's weights are nought: an expiry on the walk starts no battle.
  for (std::uint32_t zone = 0; zone < area.encounter_sets.size(); ++zone) {
    area.encounter_sets[zone] =
        wk::encounter_data(static_cast<std::uint8_t>(zone), std::vector<wk::WeightRow>(5));
  }
  return world;
}

std::expected<Bytes, std::string> worldmap_overlay_image(const wk::World& world,
                                                         const field::FieldOverlay& field) {
  static const auto overlay = wk::WorldmapOverlay::load();
  if (!overlay) return std::unexpected(overlay.error());
  WindowMemory m(kMainMemory, kMainMemoryBytes);
  // The kit writes the digest table last, outside main memory: boot derives the digests from
  // the image instead.
  (void)overlay->install(m);
  if (auto put = wk::install_world_data(m, world); !put) return std::unexpected(put.error());
  std::vector<std::pair<std::uint32_t, Bytes>> runs = wk::party_tables().runs();
  for (auto& run : wk::gear_tables().runs()) runs.push_back(std::move(run));
  if (world.areas[0].objects) {
    auto objects = world.areas[0].objects->overlay_runs();
    if (!objects) return std::unexpected(objects.error());
    for (auto& run : *objects) runs.push_back(std::move(run));
  }
  // Mode 1, the free-roaming map: the party's models read as the map is entered, then the open
  // map's start and leave.
  runs.emplace_back(kHandlers + 12 * 1, words({kReadPartyModels, kOpenStart, kOpenLeave}));
  Bytes thresholds;
  for (std::uint32_t k = 0; k < 10; ++k) thresholds.insert(thresholds.end(), {0xFF, 0xFF});
  runs.emplace_back(kThresholds, thresholds);
  wk::SpawnLists lists = wk::spawn_lists();
  for (std::uint32_t k = 0; k < 3; ++k) lists.open_map[4 + k] = kGroundVehicles[k];
  lists.open_map[7] = wk::kFlyingVehicleSpawn;
  lists.open_map[8] = wk::kRotorsSpawn;
  for (auto& run : lists.runs()) runs.push_back(std::move(run));
  for (const auto& [address, bytes] : runs) {
    if (auto put = m.write(address, bytes); !put)
      return std::unexpected("a world-map table lies outside memory");
  }
  auto shared = shared_rows();
  if (!shared) return std::unexpected(shared.error());
  for (const auto& code : field.checked_code()) {
    if (shared->contains(code.address) && !m.write(code.address, code.bytes)) {
      return std::unexpected("no room for shared code");
    }
  }
  auto battle = battle_shared_code();
  if (!battle) return std::unexpected(battle.error());
  for (const auto& [address, bytes] : *battle) {
    if (!m.write(address, bytes)) return std::unexpected("no room for the battle's shared code");
  }
  const auto window = m.bytes(kOverlayArea, kWorldmapImageEnd - kOverlayArea);
  if (!window) return std::unexpected("no overlay window");
  return Bytes(window->begin(), window->end());
}

std::vector<Bytes> worldmap_directory(const wk::World& world) {
  std::vector<Bytes> files = wk::world_directory(world);
  const wk::Area& area = world.areas[0];
  // The kit's area song is one note; the slice's loops three of the kit's sine on the area's
  // own wave bank (the kit's key for the area's seed).
  const auto key = static_cast<std::uint16_t>(0x4000 + (area.seed & 0xFFF));
  std::vector<int> steps;
  for (const std::uint32_t n : kWorldmapSongNumbers)
    steps.push_back(static_cast<int>(n) - kSongBase);
  sound::Music music = song(key, steps);
  music.sequence = 1;
  files[area.file + 5 - 1] = sound::write_music(music).bytes;
  files[area.file + 3 - 1] = lzss::pack(wk::tim_list(slice_area_images(area)));
  return files;
}

std::vector<std::pair<std::uint32_t, Bytes>> geometry_tables() { return geometry_tables::runs(); }

}  // namespace qel_testkit::slice
