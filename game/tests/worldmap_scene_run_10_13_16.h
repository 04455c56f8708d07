// The booted runs of scenes 10, 13 and 16: the game program booted from a synthetic disc through
// the real runtime with the world kit's overlay and its cue tables, a saved game entering the
// world map in the scene's mode through the kernel menu and the mode kernel, run host frame by
// host frame until the scene sends the game on.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "qel_testkit/worldmap/scene_cues.h"
#include "tests/worldmap_scene_run.h"

namespace worldmap_scene_run_10_13_16 {

using namespace worldmap_scene_run;

constexpr u32 kLanding = 10, kHalo = 13, kHaze = 16;

struct Scene {
  u32 mode, start, leave;
  u32 objects;  // placements in its area
  std::uint16_t map, mode_word;
};
constexpr Scene kScenes[] = {{kLanding, 0x80078A60, 0x80078D24, 17, 272, 0},
                             {kHalo, 0x8007FF70, 0x80080218, 2, 132, 2},
                             {kHaze, 0x80080D00, 0x8008106C, 3, 506, 0}};

inline const Scene& scene(u32 mode) {
  for (const Scene& s : kScenes) {
    if (s.mode == mode) return s;
  }
  return kScenes[0];
}

// Eighteen areas, the scenes' entries (mode + 1) of 16 by 16 blocks holding their fixed points.
inline std::string world_text() {
  std::string areas;
  for (int k = 0; k <= 17; ++k) {
    const bool scene_area = k == 11 || k == 14 || k == 17;
    const int blocks = scene_area ? 16 : 1;
    areas += std::string(k == 0 ? "" : ", ") + R"({"file": )" + std::to_string(20 + 20 * k) +
             R"(, "blocks_x": )" + std::to_string(blocks) + R"(, "blocks_z": )" +
             std::to_string(blocks) + R"(, "default_result": 2, "terrain": {"cell": {"tile_u": [0, 1]}}})";
  }
  return R"({"areas": [)" + areas + "]}";
}

// The overlay's code and data, the party's tables, the scene area's objects (without models),
// the scene's handlers and both cue tables.
inline std::expected<void, std::string> scene_data(qel_core::memory::GameMemory& m, const wk::World& world,
                                                   const Scene& s) {
  static const wk::WorldmapOverlay overlay = wk::WorldmapOverlay::load().value_or(wk::WorldmapOverlay{});
  if (overlay.rows().empty()) return std::unexpected("the kit's overlay did not load");
  if (auto put = overlay.install(m); !put) return put;
  if (auto put = wk::install_world_data(m, world); !put) return put;
  for (const auto& runs : {wk::party_tables().runs(), wk::gear_tables().runs(), wk::scene_cues().runs()}) {
    for (const auto& [address, bytes] : runs) {
      if (!m.write(address, bytes)) return std::unexpected("no room for the overlay's tables");
    }
  }
  auto runs = world.areas[s.mode + 1].objects->overlay_runs();
  if (!runs) return std::unexpected(runs.error());
  for (const auto& [address, bytes] : *runs) {
    if (!m.write(address, bytes)) return std::unexpected("no room for the objects' tables");
  }
  if (!m.write(kHandlers + 12 * s.mode, words({kReadAreaFiles, s.start, s.leave}))) {
    return std::unexpected("no handlers");
  }
  return {};
}

class LaterSceneRun {
 public:
  explicit LaterSceneRun(u32 mode) : scene_(scene(mode)) {}

  std::expected<void, std::string> start() {
    auto world = wk::read_world(world_text());
    if (!world) return std::unexpected(world.error());
    world_ = std::move(*world);
    for (const Scene& s : kScenes) {
      wk::ObjectArea area;
      area.placements.assign(s.objects, wk::ObjectPlacement{});
      world_.areas[s.mode + 1].objects = area;
    }
    worldmap_run::WindowMemory image(kOverlayArea, kImageEnd);
    if (auto put = scene_data(image, world_, scene_); !put) return put;
    if (auto put = shared_rows(image, false); !put) return put;
    boot_disc::DiscExtras extras;
    extras.executable = worldmap_run::executable_rows();
    extras.resident = {qel_testkit::lzss::pack(image.image())};
    extras.directories = {{16, {Bytes(16, 1), Bytes(16, 2), game_data(scene_.mode)}},
                          {wk::kWorldmapDirectory, wk::world_directory(world_)}};
    disc_.emplace(qel_testkit::disc::TessaluneDisc::Tables::kInExecutable, extras);
    auto booted = disc_->boot({.sound_output = true});
    if (!booted) return std::unexpected(booted.error());
    booted_.emplace(std::move(*booted));
    auto& memory = runtime().memory();
    if (auto put = scene_data(memory, world_, scene_); !put) return put;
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
    audio_.clear();
    runtime().services().devices.spu->take_output(audio_);
    ++frames_;
    return {};
  }

  // Host frames until the scene's loop stops (at most `limit`), `each` after every frame.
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
  // Host frames until the world map has left for another mode.
  std::expected<void, std::string> leave(int limit = 200) {
    for (int n = 0; n < limit && runtime().services().mode == kWorldmap; ++n) {
      if (auto ran = frame(); !ran) return ran;
    }
    return {};
  }

  const Scene& info() const { return scene_; }
  int frames_run() const { return frames_; }  // host frames, boot included
  qel_game::boot::GameRuntime& runtime() { return booted_->game.runtime(); }
  u32 word(u32 address) { return runtime().memory().read_u32(address).value_or(0); }
  s32 sword(u32 address) { return static_cast<s32>(word(address)); }
  std::uint16_t half(u32 address) { return runtime().memory().read_u16(address).value_or(0); }
  u32 slot(u32 n) { return word(kActorSlots) + kActorBytes * n; }
  qel_testkit::golden::Picture displayed() {
    auto& gpu = static_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
    auto shown = gpu.display_rgba8();
    return {shown.width, shown.height, std::move(shown.pixels)};
  }

 private:
  Scene scene_;
  wk::World world_;
  std::optional<boot_disc::SyntheticDisc> disc_;
  std::optional<qel_game::boot::Booted> booted_;
  std::vector<std::int16_t> audio_;
  int frames_ = 0;
};

}  // namespace worldmap_scene_run_10_13_16
