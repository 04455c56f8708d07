// The scene runs' harness: the game program booted from a synthetic disc through the real
// runtime with the world kit's overlay, a saved game entering the world map in a scene mode (8 or
// 9) through the kernel menu and the mode kernel, run host frame by host frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "boot_disc.h"
#include "qel_core/devices/gpu.h"
#include "qel_testkit/golden_picture.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/worldmap/overlay.h"
#include "qel_testkit/worldmap/party.h"
#include "qel_testkit/worldmap/world.h"
#include "qel_testkit/worldmap/world_data.h"
#include "tests/worldmap_run.h"

namespace worldmap_scene_run {

namespace wk = qel_testkit::worldmap;
using boot_disc::words;
using worldmap_run::Bytes;
using worldmap_run::s32;
using worldmap_run::u32;
using worldmap_run::kActorBytes, worldmap_run::kActorSlots, worldmap_run::kAreaEnd,
    worldmap_run::kFrameLimit, worldmap_run::kHandlers, worldmap_run::kImageEnd,
    worldmap_run::kKernelMenu, worldmap_run::kKernelMenuCursor, worldmap_run::kKernelMenuEntry,
    worldmap_run::kKernelMenuRunning, worldmap_run::kLoopRunning, worldmap_run::kModeIndex,
    worldmap_run::kModeTable, worldmap_run::kMovie, worldmap_run::kOverlayArea,
    worldmap_run::kOverlayFile, worldmap_run::kOverlayFiles, worldmap_run::kPadCircle,
    worldmap_run::kWorldmap, worldmap_run::kWorldmapMain, worldmap_run::kGameDataBytes,
    worldmap_run::kGameDataParty, worldmap_run::kGameDataMapOffset, worldmap_run::kGameDataFlagWord,
    worldmap_run::kFlagWord;
using worldmap_run::put16, worldmap_run::resident_mode, worldmap_run::shared_rows;

constexpr u32 kField = 1;
// The scene's enter queues the area's reads its start waits for (the area files' reader).
constexpr u32 kReadAreaFiles = 0x80071EF0;
constexpr u32 kScene8Start = 0x80077214, kScene8Leave = 0x80077480;
constexpr u32 kScene9Start = 0x80077A64, kScene9Leave = 0x80077CC0;
constexpr u32 kPathPoints = 0x8009A3F0;
constexpr u32 kLoopResult = 0x8009D7CC;
constexpr u32 kCameraSlot = 1, kRigSlot = 2;
constexpr u32 kNextSceneChosen = 0x8009BBC4;
constexpr u32 kViewSetup = 0x8009BD40;  // eye, then the look-at point: whole-unit SVECTORs
constexpr u32 kPhase = 32;              // the camera's phase, a u16 of its slot
constexpr u32 kMap = 0x8006F94E;
constexpr int kSceneFrameLimit = 4000;  // two host frames a loop frame
constexpr u32 kLookAround = 8, kRigFlight = 9;
constexpr std::uint16_t kPadCross = 0x4000;  // raw pad bits, bytes swapped as the game reads
// Host frames into the loop at which the shown picture is matched with its golden: the camera
// speeding up round the rig, then cruising past the effect's start.
constexpr int kPictureFrames[] = {120, 600};

// Eleven areas, entries 9 and 10 the scenes': 16 by 16 blocks, holding their fixed points.
inline std::string world_text() {
  std::string areas;
  for (int k = 0; k <= 10; ++k) {
    const int blocks = k >= 9 ? 16 : 1;
    areas += std::string(k == 0 ? "" : ", ") + R"({"file": )" + std::to_string(20 + 20 * k) +
             R"(, "blocks_x": )" + std::to_string(blocks) + R"(, "blocks_z": )" +
             std::to_string(blocks) + R"(, "default_result": 2, "terrain": {"cell": {"tile_u": [0, 1]}}})";
  }
  return R"({"areas": [)" + areas + "]}";
}

// The camera's path round the rig, in whole units from the target, z of the view's sign turned;
// the end mark on the last point.
struct Point {
  std::int16_t x, y, z, pad;
};
constexpr Point kPath[12] = {{-600, -300, 600, 0}, {-300, -350, 700, 0}, {200, -400, 650, 0},
                             {600, -380, 300, 0},  {700, -300, -100, 0}, {500, -250, -500, 0},
                             {100, -200, -700, 0}, {-300, -220, -600, 0}, {-600, -260, -300, 0},
                             {-650, -300, 100, 0}, {-500, -320, 400, 0}, {-200, -340, 600, -1}};

// What the world map reads of the overlay beside the kit's tables: the party's and gears'
// tables, the scene areas' objects (scene 9's rig of fourteen, without models), modes 8 and 9's
// handlers and scene 9's camera path.
inline std::expected<void, std::string> scene_data(qel_core::memory::GameMemory& m, const wk::World& world) {
  static const wk::WorldmapOverlay overlay = wk::WorldmapOverlay::load().value_or(wk::WorldmapOverlay{});
  if (overlay.rows().empty()) return std::unexpected("the kit's overlay did not load");
  if (auto put = overlay.install(m); !put) return put;
  if (auto put = wk::install_world_data(m, world); !put) return put;
  for (const auto& runs : {wk::party_tables().runs(), wk::gear_tables().runs()}) {
    for (const auto& [address, bytes] : runs) {
      if (!m.write(address, bytes)) return std::unexpected("no room for the party's tables");
    }
  }
  for (const u32 scene : {kLookAround, kRigFlight}) {
    auto runs = world.areas[scene + 1].objects->overlay_runs();
    if (!runs) return std::unexpected(runs.error());
    for (const auto& [address, bytes] : *runs) {
      if (!m.write(address, bytes)) return std::unexpected("no room for the objects' tables");
    }
  }
  if (!m.write(kHandlers + 12 * kLookAround, words({kReadAreaFiles, kScene8Start, kScene8Leave})) ||
      !m.write(kHandlers + 12 * kRigFlight, words({kReadAreaFiles, kScene9Start, kScene9Leave}))) {
    return std::unexpected("no handlers");
  }
  for (u32 k = 0; k < 12; ++k) {
    const Point& p = kPath[k];
    const u32 lo = static_cast<std::uint16_t>(p.x) | static_cast<u32>(static_cast<std::uint16_t>(p.y)) << 16;
    const u32 hi = static_cast<std::uint16_t>(p.z) | static_cast<u32>(static_cast<std::uint16_t>(p.pad)) << 16;
    if (!m.write(kPathPoints + 8 * k, words({lo, hi}))) return std::unexpected("no path");
  }
  return {};
}

// A saved game whose next world-map mode is the scene's, started afresh.
inline Bytes game_data(u32 scene) {
  Bytes data(kGameDataBytes, 0);
  for (u32 slot = 0; slot < 31; slot++) data[20 * slot] = 0x0F;
  const std::uint8_t party[3] = {0, 10, 5};
  for (u32 slot = 0; slot < 3; ++slot) data[kGameDataParty + slot] = party[slot];
  put16(data, kGameDataMapOffset, 1024);
  put16(data, kGameDataFlagWord, static_cast<std::uint16_t>(scene));
  return data;
}

class SceneRun {
 public:
  explicit SceneRun(u32 scene) : scene_(scene) {}

  std::expected<void, std::string> start() {
    auto world = wk::read_world(world_text());
    if (!world) return std::unexpected(world.error());
    world_ = std::move(*world);
    wk::ObjectArea rig;
    rig.placements.assign(14, wk::ObjectPlacement{});
    world_.areas[kRigFlight + 1].objects = rig;
    // Scene 8's area: the fixed spinning pair's objects 12 and 14 among its placements.
    wk::ObjectArea around;
    around.placements.assign(15, wk::ObjectPlacement{});
    world_.areas[kLookAround + 1].objects = around;
    worldmap_run::WindowMemory image(kOverlayArea, kImageEnd);
    if (auto put = scene_data(image, world_); !put) return put;
    if (auto put = shared_rows(image, false); !put) return put;
    boot_disc::DiscExtras extras;
    extras.executable = worldmap_run::executable_rows();
    extras.resident = {qel_testkit::lzss::pack(image.image())};
    extras.directories = {{16, {Bytes(16, 1), Bytes(16, 2), game_data(scene_)}},
                          {wk::kWorldmapDirectory, wk::world_directory(world_)}};
    disc_.emplace(qel_testkit::disc::TessaluneDisc::Tables::kInExecutable, extras);
    auto booted = disc_->boot({.sound_output = true});
    if (!booted) return std::unexpected(booted.error());
    booted_.emplace(std::move(*booted));
    auto& memory = runtime().memory();
    if (auto put = scene_data(memory, world_); !put) return put;
    if (auto put = shared_rows(memory, true); !put) return put;
    if (auto put = qel_testkit::geometry_tables::install(memory); !put) return std::unexpected(put.error());
    return worldmap_run::enter_world_map(runtime(), kMovie, [this] { return frame(); });
  }

  std::expected<void, std::string> frame() {
    auto report = runtime().run_frame();
    if (!report) {
      return std::unexpected(report.error().message() + " (mode " +
                             std::to_string(runtime().services().mode) + ")");
    }
    runtime().services().devices.spu->take_output(audio_);
    ++frames_;
    return {};
  }

  qel_game::boot::GameRuntime& runtime() { return booted_->game.runtime(); }
  u32 word(u32 address) { return runtime().memory().read_u32(address).value_or(0); }
  s32 sword(u32 address) { return static_cast<s32>(word(address)); }
  qel_testkit::golden::Picture displayed() {
    auto& gpu = static_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
    auto shown = gpu.display_rgba8();
    return {shown.width, shown.height, std::move(shown.pixels)};
  }
  u32 slot(u32 n) { return word(kActorSlots) + kActorBytes * n; }
  int frames_run() const { return frames_; }  // host frames, boot included
  // Both sides' samples, interleaved, from the boot on.
  const std::vector<std::int16_t>& audio() const { return audio_; }
  // The engine's loudness by the scene's rule: 135 less an eighth of the eye's distance across
  // the ground from the look-at point, in whole units.
  s32 engine_loudness() {
    const auto half = [&](u32 address) {
      return static_cast<std::int16_t>(runtime().memory().read_u16(address).value_or(0));
    };
    const double dx = half(kViewSetup) - half(kViewSetup + 8);
    const double dz = half(kViewSetup + 4) - half(kViewSetup + 12);
    return 135 - (static_cast<s32>(std::sqrt(dx * dx + dz * dz)) >> 3);
  }

 private:
  u32 scene_;
  wk::World world_;
  std::optional<boot_disc::SyntheticDisc> disc_;
  std::optional<qel_game::boot::Booted> booted_;
  std::vector<std::int16_t> audio_;
  int frames_ = 0;
};

}  // namespace worldmap_scene_run
