// The booted runs of scenes 15, 17 and 18: the game program booted from a synthetic disc through
// the real runtime with the world kit's overlay and its data for these scenes, a saved game
// entering the world map in the scene's mode (and, for scene 15, its entry) through the kernel
// menu and the mode kernel, run host frame by host frame.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "boot_disc.h"
#include "qel_core/devices/gpu.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/golden_picture.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/worldmap/overlay.h"
#include "qel_testkit/worldmap/party.h"
#include "qel_testkit/worldmap/scenes_15_17_18.h"
#include "qel_testkit/worldmap/world.h"
#include "qel_testkit/worldmap/world_data.h"
#include "tests/worldmap_run.h"

namespace worldmap_scenes_15_17_18_run {

namespace wk = qel_testkit::worldmap;
using boot_disc::words;
using worldmap_run::Bytes;
using worldmap_run::s32;
using worldmap_run::u32;
using worldmap_run::kActorBytes, worldmap_run::kActorSlots, worldmap_run::kHandlers,
    worldmap_run::kImageEnd, worldmap_run::kLoopRunning, worldmap_run::kModeIndex,
    worldmap_run::kMovie, worldmap_run::kOverlayArea, worldmap_run::kWorldmap,
    worldmap_run::kGameDataBytes, worldmap_run::kGameDataParty, worldmap_run::kGameDataMapOffset,
    worldmap_run::kGameDataFlagWord, worldmap_run::kFlagWord, worldmap_run::kPlayerPosition;
using worldmap_run::put16, worldmap_run::shared_rows;

constexpr u32 kField = 1;
constexpr u32 kReadAreaFiles = 0x80071EF0;  // the scenes' enter: the area files' reader
constexpr u32 kTimeline = 15, kScripted = 17, kLift = 18;
// The fields after the scene follow the order of a handler row's second and third words. The first
// word is the shared reader, so it is not kept here.
struct Handlers {
  u32 scene, start, leave;
};
// Rows pair by index with kObjectsHeld, so a reordering here must be matched there: row 1, scene
// 17, takes 86 objects.
constexpr Handlers kSceneHandlers[] = {
    {kTimeline, 0x8007D918, 0x8007DCE0},
    {kScripted, 0x80082324, 0x800826B4},
    {kLift, 0x8008355C, 0x800837DC},
};
constexpr u32 kLoopResult = 0x8009D7CC, kNextSceneChosen = 0x8009BBC4, kMap = 0x8006F94E;
constexpr u32 kGameDataEntryIndex = 0x231E;  // the entry's second word
constexpr u32 kTerrainBlocks = 0x8009C184, kTerrainGrid = 0x8009D570;
// At two host frames a loop frame, the limit allows 3000 loop frames.
constexpr int kSceneFrameLimit = 6000;  // host frames; two a loop frame
// The objects each scene drives, so that its area places that many.
constexpr u32 kObjectsHeld[3] = {11, 86, 9};

// Twenty areas, the scenes' (entries 16, 18 and 19) 16 by 16 blocks.
inline std::string world_text() {
  std::string areas;
  for (int k = 0; k < 20; ++k) {
    // These indices must stay in step with area_of(), which gives 16, 18 and 19 for scenes 15, 17
    // and 18.
    const int blocks = (k == 16 || k == 18 || k == 19) ? 16 : 1;
    // File numbers step by 20 from 20, so area 16 starts at file 340.
    areas += std::string(k == 0 ? "" : ", ") + R"({"file": )" + std::to_string(20 + 20 * k) +
             R"(, "blocks_x": )" + std::to_string(blocks) + R"(, "blocks_z": )" +
             std::to_string(blocks) + R"(, "default_result": 2, "terrain": {"cell": {"tile_u": [0, 1]}}})";
  }
  return R"({"areas": [)" + areas + "]}";
}

inline u32 area_of(u32 scene) { return scene + 1; }

// Works on whatever memory it is given, because start() needs the same bytes twice: in the image
// packed onto the disc and in the booted machine. The three scenes' areas must already hold their
// objects, which are dereferenced here without a test.
inline std::expected<void, std::string> scene_data(qel_core::memory::GameMemory& m, const wk::World& world) {
  // Loaded once and shared by later calls. A failed load leaves a default overlay, which the
  // empty-rows test below turns into an error.
  static const wk::WorldmapOverlay overlay = wk::WorldmapOverlay::load().value_or(wk::WorldmapOverlay{});
  if (overlay.rows().empty()) return std::unexpected("the kit's overlay did not load");
  if (auto put = overlay.install(m); !put) return put;
  if (auto put = wk::install_world_data(m, world); !put) return put;
  // These runs go in after the overlay and the world data, so their bytes win wherever the ranges
  // overlap.
  for (const auto& runs : {wk::party_tables().runs(), wk::gear_tables().runs(), wk::scenes_15_17_18().runs()}) {
    for (const auto& [address, bytes] : runs) {
      if (!m.write(address, bytes)) return std::unexpected("no room for the scenes' tables");
    }
  }
  // The handlers of all three scenes are installed whichever one is run; the saved game makes the
  // choice.
  for (const Handlers& h : kSceneHandlers) {
    auto runs = world.areas[area_of(h.scene)].objects->overlay_runs();
    if (!runs) return std::unexpected(runs.error());
    for (const auto& [address, bytes] : *runs) {
      if (!m.write(address, bytes)) return std::unexpected("no room for the objects' tables");
    }
    // A handler row is three words, 12 bytes, indexed by the scene number itself: scene 15's row
    // lies 180 bytes into the table.
    if (!m.write(kHandlers + 12 * h.scene, words({kReadAreaFiles, h.start, h.leave}))) {
      return std::unexpected("no handlers");
    }
  }
  return {};
}

// A saved game whose next world-map mode is the scene's, with the entry index given.
inline Bytes game_data(u32 scene, u32 entry) {
  Bytes data(kGameDataBytes, 0);
  for (u32 slot = 0; slot < 31; slot++) data[20 * slot] = 0x0F;
  // No slot holds 255, the value the party model reader skips as an empty slot.
  const std::uint8_t party[3] = {0, 10, 5};
  for (u32 slot = 0; slot < 3; ++slot) data[kGameDataParty + slot] = party[slot];
  put16(data, kGameDataMapOffset, 1024);
  put16(data, kGameDataEntryIndex, static_cast<std::uint16_t>(entry));
  put16(data, kGameDataFlagWord, static_cast<std::uint16_t>(scene));
  return data;
}

// start() must succeed before anything that reaches runtime(), since that dereferences booted_
// unchecked. Members are destroyed in reverse order, so the booted game goes before the disc it
// came from.
class SceneRun {
 public:
  SceneRun(u32 scene, u32 entry) : scene_(scene), entry_(entry) {}

  std::expected<void, std::string> start() {
    auto world = wk::read_world(world_text());
    if (!world) return std::unexpected(world.error());
    world_ = std::move(*world);
    // The objects have to be in place before the first scene_data() call, which builds their
    // overlay tables from them.
    for (u32 k = 0; k < 3; ++k) {
      wk::ObjectArea area;
      area.placements.assign(kObjectsHeld[k], wk::ObjectPlacement{});
      world_.areas[area_of(kSceneHandlers[k].scene)].objects = area;
    }
    worldmap_run::WindowMemory image(kOverlayArea, kImageEnd);
    // First install: this image is packed below as the disc's resident file, so both sets of rows
    // must be written before the packing.
    if (auto put = scene_data(image, world_); !put) return put;
    if (auto put = shared_rows(image, false); !put) return put;
    boot_disc::DiscExtras extras;
    extras.executable = worldmap_run::executable_rows();
    extras.resident = {qel_testkit::lzss::pack(image.image())};
    // The saved game has to be the third file of its directory; two 16-byte fillers take the
    // places before it.
    extras.directories = {{16, {Bytes(16, 1), Bytes(16, 2), game_data(scene_, entry_)}},
                          {wk::kWorldmapDirectory, wk::world_directory(world_)}};
    disc_.emplace(qel_testkit::disc::TessaluneDisc::Tables::kInExecutable, extras);
    auto booted = disc_->boot({.sound_output = false});
    if (!booted) return std::unexpected(booted.error());
    booted_.emplace(std::move(*booted));
    auto& memory = runtime().memory();
    // Second install, straight into the running machine's memory. It has to follow the boot, as
    // runtime() has nothing to refer to earlier.
    if (auto put = scene_data(memory, world_); !put) return put;
    if (auto put = shared_rows(memory, true); !put) return put;
    if (auto put = qel_testkit::geometry_tables::install(memory); !put) return std::unexpected(put.error());
    // Frames run on the way in pass through frame(), so they count in frames_run() but not in
    // play()'s result.
    return worldmap_run::enter_world_map(runtime(), kMovie, [this] { return frame(); });
  }

  // A failed frame is not counted, and its error carries the mode the game was in.
  std::expected<void, std::string> frame() {
    auto report = runtime().run_frame();
    if (!report) {
      return std::unexpected(report.error().message() + " (mode " +
                             std::to_string(runtime().services().mode) + ")");
    }
    ++frames_;
    return {};
  }

  // Frames until the loop stops (or the limit, or a failure); then on until the game has left
  // the world map. The hook sees every frame in the loop.
  template <typename Hook>
  std::expected<int, std::string> play(Hook hook) {
    // The hook runs after the frame, with counts from 1, so it also sees the frame during which
    // the loop stopped.
    int frames = 0;
    while (frames < kSceneFrameLimit && word(kLoopRunning) == 1) {
      if (auto ran = frame(); !ran) return std::unexpected(ran.error());
      ++frames;
      hook(frames);
    }
    // Tests the flag and not the count: a loop that stops exactly on frame 6000 still passes,
    // while a flag holding neither 0 nor 1 is an error.
    if (word(kLoopRunning) != 0) return std::unexpected("the scene never ended");
    // Taken before the leaving frames, which are neither counted in the result nor shown to the
    // hook.
    const int in_loop = frames;
    // Reaching 400 frames is no error here, so a caller that needs the world map left must check
    // the mode itself.
    for (int n = 0; n < 400 && runtime().services().mode == kWorldmap; ++n) {
      if (auto ran = frame(); !ran) return std::unexpected(ran.error());
    }
    return in_loop;
  }

  qel_game::boot::GameRuntime& runtime() { return booted_->game.runtime(); }
  // A failed read gives 0, which a caller cannot tell from a stored 0.
  u32 word(u32 address) { return runtime().memory().read_u32(address).value_or(0); }
  s32 sword(u32 address) { return static_cast<s32>(word(address)); }
  std::uint16_t half(u32 address) { return runtime().memory().read_u16(address).value_or(0); }
  // The table is a heap block, so its base is read afresh from its pointer on each call.
  u32 slot(u32 n) { return word(kActorSlots) + kActorBytes * n; }
  qel_testkit::golden::Picture displayed() {
    // The downcast is unchecked and relies on the runtime's graphics device being this Gpu class.
    auto& gpu = static_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
    auto shown = gpu.display_rgba8();
    return {shown.width, shown.height, std::move(shown.pixels)};
  }
  int frames_run() const { return frames_; }

 private:
  u32 scene_, entry_;
  wk::World world_;
  std::optional<boot_disc::SyntheticDisc> disc_;
  std::optional<qel_game::boot::Booted> booted_;
  int frames_ = 0;
};

}  // namespace worldmap_scenes_15_17_18_run
