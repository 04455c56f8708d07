// Scenes 12 and 14's runs: the game program booted from a synthetic disc with the world kit's
// overlay and the scene's own tables and area, a saved game entering the world map in the scene
// through the kernel menu and the mode kernel, run host frame by host frame.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "qel_testkit/worldmap/scenes_12_14.h"
#include "tests/worldmap_scene_run.h"

namespace worldmap_scene_run_12_14 {

namespace wk = qel_testkit::worldmap;
using worldmap_scene_run::Bytes;
using worldmap_scene_run::s32;
using worldmap_scene_run::u32;
using worldmap_scene_run::words;

// The scene number is also its row in the handler table and, plus one, its area: scene 12 uses
// area 13. This kRigFlight is 14 while worldmap_scene_run's is 9, so that namespace's names are
// brought in one by one.
constexpr u32 kDrifting = 12, kRigFlight = 14;
constexpr u32 kScene12Start = 0x8007BF50, kScene12Leave = 0x8007C260;
constexpr u32 kScene14Start = 0x8007A5DC, kScene14Leave = 0x8007A8AC;
constexpr int kSceneFrameLimit = 5000;  // two host frames a loop frame

// Sixteen areas, entries 13 and 15 the scenes': 16 by 16 blocks, holding their fixed points.
inline std::string world_text() {
  std::string areas;
  for (int k = 0; k <= 15; ++k) {
    // Both indices are a scene number plus one, matching the areas scene_data and start() look up.
    const int blocks = k == 13 || k == 15 ? 16 : 1;
    areas += std::string(k == 0 ? "" : ", ") + R"({"file": )" + std::to_string(20 + 20 * k) +
             R"(, "blocks_x": )" + std::to_string(blocks) + R"(, "blocks_z": )" +
             std::to_string(blocks) + R"(, "default_result": 2, "terrain": {"cell": {"tile_u": [0, 1]}}})";
  }
  return R"({"areas": [)" + areas + "]}";
}

// The overlay with the party's tables, the scene area's objects, the scene's handlers and its
// own tables.
inline std::expected<void, std::string> scene_data(qel_core::memory::GameMemory& m, const wk::World& world,
                                                   u32 scene) {
  // Loaded once and shared by later calls. A failed load becomes an empty overlay, which the rows
  // check below turns into an error.
  static const wk::WorldmapOverlay overlay = wk::WorldmapOverlay::load().value_or(wk::WorldmapOverlay{});
  if (overlay.rows().empty()) return std::unexpected("the kit's overlay did not load");
  if (auto put = overlay.install(m); !put) return put;
  if (auto put = wk::install_world_data(m, world); !put) return put;
  for (const auto& runs : {wk::party_tables().runs(), wk::gear_tables().runs()}) {
    for (const auto& [address, bytes] : runs) {
      if (!m.write(address, bytes)) return std::unexpected("no room for the party's tables");
    }
  }
  // The area's objects must be set by now; start() assigns them before its first call here.
  auto runs = world.areas[scene + 1].objects->overlay_runs();
  if (!runs) return std::unexpected(runs.error());
  for (const auto& [address, bytes] : *runs) {
    if (!m.write(address, bytes)) return std::unexpected("no room for the objects' tables");
  }
  // Every scene other than 12 gets scene 14's handlers and tables.
  const bool drifting = scene == kDrifting;
  const u32 start = drifting ? kScene12Start : kScene14Start, leave = drifting ? kScene12Leave : kScene14Leave;
  // A handler row is three words, 12 bytes: the file reader, the start and the leave. Scene 14's
  // row begins 168 bytes into the table.
  if (!m.write(worldmap_run::kHandlers + 12 * scene, words({worldmap_scene_run::kReadAreaFiles, start, leave}))) {
    return std::unexpected("no handlers");
  }
  const wk::TableRuns tables = drifting ? wk::scene12_tables().runs() : wk::scene14_tables().runs();
  for (const auto& [address, bytes] : tables) {
    if (!m.write(address, bytes)) return std::unexpected("no room for the scene's tables");
  }
  return {};
}

// start() must succeed before the frame and memory methods are used, since they reach the game
// through booted_, which is empty until then.
class SceneRun {
 public:
  explicit SceneRun(u32 scene) : scene_(scene) {}

  // The scene's data is laid down twice by the same scene_data: first into a window image, packed
  // as the disc's resident file, then into the booted game's memory before the world map is
  // entered.
  std::expected<void, std::string> start() {
    auto world = wk::read_world(world_text());
    if (!world) return std::unexpected(world.error());
    world_ = std::move(*world);
    // Both scenes' areas are filled whichever one runs, because the disc's directory is built from
    // the whole world.
    world_.areas[kDrifting + 1].objects = wk::scene12_area();
    world_.areas[kRigFlight + 1].objects = wk::scene14_area();
    worldmap_run::WindowMemory image(worldmap_run::kOverlayArea, worldmap_run::kImageEnd);
    if (auto put = scene_data(image, world_, scene_); !put) return put;
    if (auto put = worldmap_run::shared_rows(image, false); !put) return put;
    boot_disc::DiscExtras extras;
    extras.executable = worldmap_run::executable_rows();
    extras.resident = {qel_testkit::lzss::pack(image.image())};
    // The saved game carries the scene number in its flag word, which selects the world-map mode
    // entered.
    extras.directories = {{16, {Bytes(16, 1), Bytes(16, 2), worldmap_scene_run::game_data(scene_)}},
                          {wk::kWorldmapDirectory, wk::world_directory(world_)}};
    disc_.emplace(qel_testkit::disc::TessaluneDisc::Tables::kInExecutable, extras);
    auto booted = disc_->boot({});
    if (!booted) return std::unexpected(booted.error());
    // runtime() dereferences booted_, so this must come before the next line.
    booted_.emplace(std::move(*booted));
    auto& memory = runtime().memory();
    if (auto put = scene_data(memory, world_, scene_); !put) return put;
    if (auto put = worldmap_run::shared_rows(memory, true); !put) return put;
    if (auto put = qel_testkit::geometry_tables::install(memory); !put) return std::unexpected(put.error());
    // Entering through frame() keeps the frames run here in the count.
    return worldmap_run::enter_world_map(runtime(), worldmap_run::kMovie, [this] { return frame(); });
  }

  std::expected<void, std::string> frame() {
    // A failed frame isn't counted, and its error names the mode the game was in.
    auto report = runtime().run_frame();
    if (!report) {
      return std::unexpected(report.error().message() + " (mode " +
                             std::to_string(runtime().services().mode) + ")");
    }
    ++frames_;
    return {};
  }

  qel_game::boot::GameRuntime& runtime() { return booted_->game.runtime(); }
  // An unreadable address gives 0, which a caller can't tell from a stored 0.
  u32 word(u32 address) { return runtime().memory().read_u32(address).value_or(0); }
  s32 sword(u32 address) { return static_cast<s32>(word(address)); }
  // Sign-extends the halfword: 0xFFFF reads as -1.
  std::int16_t shalf(u32 address) {
    return static_cast<std::int16_t>(runtime().memory().read_u16(address).value_or(0));
  }
  qel_testkit::golden::Picture displayed() {
    auto& gpu = static_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
    auto shown = gpu.display_rgba8();
    return {shown.width, shown.height, std::move(shown.pixels)};
  }
  // The table's base is read from game memory at each call, so the address follows the base's
  // current value.
  u32 slot(u32 n) { return word(worldmap_run::kActorSlots) + worldmap_run::kActorBytes * n; }
  int frames_run() const { return frames_; }  // host frames, boot included

 private:
  u32 scene_;
  wk::World world_;
  std::optional<boot_disc::SyntheticDisc> disc_;
  // Declared after disc_, so the booted game is destroyed before the disc it came from.
  std::optional<qel_game::boot::Booted> booted_;
  int frames_ = 0;
};

}  // namespace worldmap_scene_run_12_14
