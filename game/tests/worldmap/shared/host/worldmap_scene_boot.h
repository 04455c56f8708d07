// The scene runs' boot: the game program booted from a synthetic disc through the real runtime
// with the world kit's overlay, the scene's area and tables, and a saved game whose world-map
// mode word names the scene; the kernel menu's third line enters the world map through the mode
// kernel, and the run goes on host frame by host frame until the scene sends the game on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mode/global_addresses.h"
#include "qel_core/devices/gpu.h"
#include "qel_game/digests.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/golden_picture.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/worldmap/overlay.h"
#include "qel_testkit/worldmap/party.h"
#include "qel_testkit/worldmap/world.h"
#include "qel_testkit/worldmap/world_data.h"
#include "tests/mode/boot/boot_disc.h"
#include "tests/worldmap/run/worldmap_run.h"
#include "worldmap/global_addresses.h"

namespace worldmap_scene_boot {

namespace wk = qel_testkit::worldmap;
using boot_disc::words;
using worldmap_run::Bytes;
using worldmap_run::kActorBytes, worldmap_run::kActorSlots, worldmap_run::kFlagWord,
    worldmap_run::kLoopRunning, worldmap_run::kModeIndex, worldmap_run::kPlayerPosition,
    worldmap_run::kWorldmap;
using worldmap_run::s32;
using worldmap_run::u32;
using TableRuns = std::vector<std::pair<u32, Bytes>>;

constexpr u32 kField = 1;
// The scenes' enter queues the area's reads their starts wait for (the area files' reader).
constexpr u32 kReadAreaFiles = 0x80071EF0;
constexpr u32 kLoopResult = game_globals::worldmap_loop_result,
              kNextSceneChosen = game_globals::worldmap_next_scene_chosen,
              kMap = game_globals::game_data + 8986;
constexpr u32 kGameDataEntryIndex = 0x231E;  // the entry's second word
constexpr u32 kPhase = 32;                   // a slot's phase, a u16

// `count` areas of one block, those of `scene_areas` 16 by 16 blocks (room for their fixed
// points).
inline std::string world_text(u32 count, std::initializer_list<u32> scene_areas) {
  std::string areas;
  for (u32 k = 0; k < count; ++k) {
    const bool scene = std::find(scene_areas.begin(), scene_areas.end(), k) != scene_areas.end();
    const int blocks = scene ? 16 : 1;
    areas += std::string(k == 0 ? "" : ", ") + R"({"file": )" + std::to_string(20 + 20 * k) +
             R"(, "blocks_x": )" + std::to_string(blocks) + R"(, "blocks_z": )" +
             std::to_string(blocks) +
             R"(, "default_result": 2, "terrain": {"cell": {"tile_u": [0, 1]}}})";
  }
  return R"({"areas": [)" + areas + "]}";
}

// Objects without models, `count` of them placed.
inline wk::ObjectArea placed(u32 count) {
  wk::ObjectArea area;
  area.placements.assign(count, wk::ObjectPlacement{});
  return area;
}

// What the scene's disc holds beside the kit's overlay and the party's tables.
struct SceneDisc {
  u32 scene = 0, start = 0, leave = 0;  // the mode and its start and leave routines
  std::string world;
  std::map<u32, wk::ObjectArea> objects;  // by area entry; the scene's own (scene + 1) needed
  TableRuns tables;                       // the scene's own overlay tables
  u32 entry = 0;                          // the saved game's entry index
  bool sound_output = false;
};

// The overlay as the disc brings it: its code and data, the world's, the party's and gears'
// tables, the scene area's object tables, the scene's handlers and its own tables.
inline std::expected<void, std::string> scene_data(qel_core::memory::GameMemory& m,
                                                   const wk::World& world, const SceneDisc& disc) {
  static const wk::WorldmapOverlay overlay =
      wk::WorldmapOverlay::load().value_or(wk::WorldmapOverlay{});
  if (overlay.rows().empty()) return std::unexpected("the kit's overlay did not load");
  if (auto put = overlay.install(m); !put) return put;
  if (auto put = wk::install_world_data(m, world); !put) return put;
  auto objects = world.areas[disc.scene + 1].objects->overlay_runs();
  if (!objects) return std::unexpected(objects.error());
  for (const auto& runs :
       {wk::party_tables().runs(), wk::gear_tables().runs(), *objects, disc.tables}) {
    for (const auto& [address, bytes] : runs) {
      if (!m.write(address, bytes)) return std::unexpected("no room for the overlay's tables");
    }
  }
  if (!m.write(worldmap_run::kHandlers + 12 * disc.scene,
               words({kReadAreaFiles, disc.start, disc.leave}))) {
    return std::unexpected("no handlers");
  }
  return {};
}

// A saved game whose next world-map mode is the scene's, started afresh at `entry`.
inline Bytes game_data(u32 scene, u32 entry) {
  Bytes data(worldmap_run::kGameDataBytes, 0);
  for (u32 slot = 0; slot < 31; slot++) data[20 * slot] = 0x0F;
  const std::uint8_t party[3] = {0, 10, 5};
  for (u32 slot = 0; slot < 3; ++slot) data[worldmap_run::kGameDataParty + slot] = party[slot];
  worldmap_run::put16(data, worldmap_run::kGameDataMapOffset, 1024);
  worldmap_run::put16(data, kGameDataEntryIndex, static_cast<std::uint16_t>(entry));
  worldmap_run::put16(data, worldmap_run::kGameDataFlagWord, static_cast<std::uint16_t>(scene));
  return data;
}

class SceneBoot {
 public:
  explicit SceneBoot(SceneDisc disc) : disc_(std::move(disc)) {}

  // Booted and entered: the scene's loop running. The code digests stay as boot derived them
  // from the packed overlay; the rest of the overlay's data is written again as the player's
  // disc brings it.
  std::expected<void, std::string> start() {
    auto world = wk::read_world(disc_.world);
    if (!world) return std::unexpected(world.error());
    world_ = std::move(*world);
    if (world_.areas.size() <= disc_.scene + 1) return std::unexpected("no area for the scene");
    for (const auto& [entry, objects] : disc_.objects) {
      if (entry >= world_.areas.size()) return std::unexpected("objects for no area");
      world_.areas[entry].objects = objects;
    }
    if (!world_.areas[disc_.scene + 1].objects)
      return std::unexpected("the scene's area has no objects");
    worldmap_run::WindowMemory image(worldmap_run::kOverlayArea, worldmap_run::kImageEnd);
    if (auto put = scene_data(image, world_, disc_); !put) return put;
    if (auto put = worldmap_run::shared_rows(image, false); !put) return put;
    boot_disc::DiscExtras extras;
    extras.executable = worldmap_run::executable_rows();
    extras.resident = {qel_testkit::lzss::pack(image.image())};
    extras.directories = {{16, {Bytes(16, 1), Bytes(16, 2), game_data(disc_.scene, disc_.entry)}},
                          {wk::kWorldmapDirectory, wk::world_directory(world_)}};
    sd_.emplace(qel_testkit::disc::TessaluneDisc::Tables::kInExecutable, extras);
    auto booted = sd_->boot({.sound_output = disc_.sound_output});
    if (!booted) return std::unexpected(booted.error());
    booted_.emplace(std::move(*booted));
    auto& memory = runtime().memory();
    Bytes digests(16 * qel_game::digests::map_groups().size());
    if (!memory.read(worldmap_run::kDigestTable, digests))
      return std::unexpected("no digest table");
    if (auto put = scene_data(memory, world_, disc_); !put) return put;
    if (auto put = worldmap_run::shared_rows(memory, false); !put) return put;
    if (auto put = qel_testkit::geometry_tables::install(memory); !put)
      return std::unexpected(put.error());
    if (!memory.write(worldmap_run::kDigestTable, digests))
      return std::unexpected("no digest table");
    return worldmap_run::enter_world_map(runtime(), worldmap_run::kMovie,
                                         [this] { return frame(); });
  }

  std::expected<void, std::string> frame() {
    auto report = runtime().run_frame();
    if (!report) {
      return std::unexpected(report.error().message() + " (mode " +
                             std::to_string(runtime().services().mode) + ")");
    }
    if (disc_.sound_output) runtime().services().devices.spu->take_output(audio_);
    ++frames_;
    return {};
  }

  // Host frames until the scene's loop stops (at most `limit`), `each` after every one with its
  // count; the count.
  template <typename Each>
  std::expected<int, std::string> play(int limit, Each each) {
    int n = 0;
    while (n < limit && word(kLoopRunning) == 1) {
      if (auto ran = frame(); !ran) return std::unexpected(ran.error());
      ++n;
      each(n);
    }
    if (word(kLoopRunning) != 0) return std::unexpected("the scene never ended");
    return n;
  }
  // Host frames until the world map has left for another mode (at most `limit`).
  std::expected<void, std::string> leave(int limit = 400) {
    for (int n = 0; n < limit && runtime().services().mode == kWorldmap; ++n) {
      if (auto ran = frame(); !ran) return ran;
    }
    return {};
  }

  qel_game::boot::GameRuntime& runtime() { return booted_->game.runtime(); }
  // The code digests as boot derived them from the disc.
  const qel_game::digests::Table& boot_digests() const { return booted_->digests.table; }
  u32 word(u32 address) { return console_memory::word(runtime().memory(), address); }
  s32 sword(u32 address) { return static_cast<s32>(word(address)); }
  std::uint16_t half(u32 address) { return runtime().memory().read_u16(address).value_or(0); }
  std::int16_t shalf(u32 address) { return static_cast<std::int16_t>(half(address)); }
  u32 slot(u32 n) { return word(kActorSlots) + kActorBytes * n; }
  qel_core::devices::gpu::Gpu& gpu() {
    return static_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
  }
  qel_testkit::golden::Picture displayed() {
    auto shown = gpu().display_rgba8();
    return {shown.width, shown.height, std::move(shown.pixels)};
  }
  int frames_run() const { return frames_; }  // host frames, boot included
  // Both sides' samples, interleaved, from the boot on (with sound output).
  const std::vector<std::int16_t>& audio() const { return audio_; }

 private:
  SceneDisc disc_;
  wk::World world_;
  std::optional<boot_disc::SyntheticDisc> sd_;
  std::optional<qel_game::boot::Booted> booted_;
  std::vector<std::int16_t> audio_;
  int frames_ = 0;
};

// The loop stopped with result 0; then on to the field, with the map and mode word the leave
// names.
inline void expect_sent_on(SceneBoot& run, std::uint16_t map, std::uint16_t mode_word) {
  EXPECT_EQ(run.word(kLoopResult), 0u);
  auto left = run.leave();
  ASSERT_TRUE(left) << left.error();
  EXPECT_EQ(run.half(kMap), map);
  EXPECT_EQ(run.half(kFlagWord), mode_word);
  EXPECT_EQ(run.word(kNextSceneChosen), 1u);
  EXPECT_EQ(run.runtime().services().mode, kField);
}

}  // namespace worldmap_scene_boot
