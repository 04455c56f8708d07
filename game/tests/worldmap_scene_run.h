// The scene runs' harness: the game program booted from a synthetic disc through the real
// runtime with the world kit's overlay, a saved game entering the world map in a scene mode (8 or
// 9) through the kernel menu and the mode kernel, run host frame by host frame.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "boot_disc.h"
#include "qel_core/devices/gpu.h"
#include "qel_game/digests.h"
#include "qel_testkit/disc/overlay_code.h"
#include "qel_testkit/golden_picture.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/worldmap/layout.h"
#include "qel_testkit/worldmap/overlay.h"
#include "qel_testkit/worldmap/party.h"
#include "qel_testkit/worldmap/world.h"
#include "qel_testkit/worldmap/world_data.h"

namespace worldmap_scene_run {


namespace wk = qel_testkit::worldmap;
using boot_disc::words;
using u32 = std::uint32_t;
using s32 = std::int32_t;
using Bytes = std::vector<std::uint8_t>;

// The executable's tables.
constexpr u32 kModeTable = 0x8001808C;
constexpr u32 kOverlayFiles = 0x8004EAA0;
constexpr u32 kKernelMenuEntry = 0x8001A4B4;
constexpr u32 kKernelMenuCursor = 0x8004F2D8;
constexpr u32 kKernelMenuRunning = 0x800592D0;
constexpr u32 kKernelMenu = 0, kField = 1, kWorldmap = 3, kMovie = 6;
constexpr u32 kOverlayFile = 8;
constexpr u32 kOverlayArea = 0x8006FAF0;
constexpr u32 kImageEnd = 0x8009D860;
constexpr u32 kAreaEnd = 0x800A0000;
constexpr u32 kWorldmapMain = 0x80070CFC;
// World-map globals and overlay data.
constexpr u32 kHandlers = 0x8009A058;
// The scene's enter queues the area's reads its start waits for (the area files' reader).
constexpr u32 kReadAreaFiles = 0x80071EF0;
constexpr u32 kScene8Start = 0x80077214, kScene8Leave = 0x80077480;
constexpr u32 kScene9Start = 0x80077A64, kScene9Leave = 0x80077CC0;
constexpr u32 kPathPoints = 0x8009A3F0;
constexpr u32 kModeIndex = 0x8009C5A8, kLoopRunning = 0x8009D554, kLoopResult = 0x8009D7CC;
constexpr u32 kActorSlots = 0x8009BE24, kActorBytes = 128;
constexpr u32 kCameraSlot = 1, kRigSlot = 2;
constexpr u32 kNextSceneChosen = 0x8009BBC4;
// Game data.
constexpr u32 kGameDataBytes = 9048;
constexpr u32 kGameDataParty = 0x1D34;
constexpr u32 kGameDataMapOffset = 0x231A, kGameDataFlagWord = 0x2320;
constexpr u32 kMap = 0x8006F94E, kFlagWord = 0x8006F954;
constexpr u32 kDigestTable = 0x60000000;
constexpr int kFrameLimit = 1500;
constexpr int kSceneFrameLimit = 4000;  // two host frames a loop frame
constexpr u32 kLookAround = 8, kRigFlight = 9;
constexpr std::uint16_t kPadCircle = 0x2000;  // raw pad bits, bytes swapped as the game reads
constexpr std::uint16_t kPadCross = 0x4000;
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

// Game memory that keeps what lands in the overlay's window and drops the rest (the digests and
// the executable's tables, which the test writes into the booted game's memory itself).
class ImageMemory final : public qel_core::memory::GameMemory {
 public:
  using Span = qel_core::memory::GameMemory::Bytes;
  using OutOfBounds = qel_core::memory::OutOfBounds;
  ImageMemory() : bytes_(kImageEnd - kOverlayArea, 0) {}
  std::expected<void, OutOfBounds> read(u32 a, std::span<std::uint8_t> out) override {
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = inside(a + k) ? bytes_[a + k - kOverlayArea] : 0;
    return {};
  }
  std::expected<void, OutOfBounds> write(u32 a, std::span<const std::uint8_t> in) override {
    for (std::size_t k = 0; k < in.size(); ++k) {
      if (inside(a + k)) bytes_[a + k - kOverlayArea] = in[k];
    }
    return {};
  }
  std::expected<void, OutOfBounds> with_bytes(u32 a, std::uint64_t n,
                                              qel_core::FunctionRef<void(Span)> fn) override {
    auto b = bytes(a, n);
    if (!b) return std::unexpected(OutOfBounds{a, n});
    fn(*b);
    return {};
  }
  std::optional<Span> bytes(u32 a, std::uint64_t n) override {
    if (!inside(a) || a - kOverlayArea + n > bytes_.size()) return std::nullopt;
    return Span(bytes_.data() + (a - kOverlayArea), n);
  }
  std::expected<u32, OutOfBounds> read_u32(u32 a) override {
    std::uint8_t b[4];
    (void)read(a, b);
    return static_cast<u32>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
  }
  std::expected<void, OutOfBounds> write_u32(u32 a, u32 v) override { return write(a, words({v})); }
  const std::vector<std::uint8_t>& image() const { return bytes_; }

 private:
  bool inside(std::uint64_t a) const { return a >= kOverlayArea && a < kImageEnd; }
  std::vector<std::uint8_t> bytes_;
};

// What the world map reads of the overlay beside the kit's tables: the party's and gears'
// tables, the scene areas' objects (scene 9's rig of fourteen, without models), modes 8 and 9's
// handlers and scene 9's camera path.
inline std::expected<void, std::string> run_data(qel_core::memory::GameMemory& m, const wk::World& world) {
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

// The rows whose code any overlay may hold (the idle start routine the spawn lists name among
// them) lie in the world map's window too; no overlay's place gives boot their digests, so the
// run brings the code and its digests itself.
inline std::expected<void, std::string> shared_rows(qel_core::memory::GameMemory& m, bool digests) {
  for (const qel_game::digests::Check& c : qel_game::digests::map_checks()) {
    if (c.overlay != "any" || c.address < kOverlayArea || c.address + c.length > kImageEnd) continue;
    const Bytes code = qel_testkit::disc::group_code(c.group, c.length);
    if (!m.write(c.address, code)) return std::unexpected("no room for shared code");
    if (!digests) continue;
    const std::uint64_t digest = boot_disc::fnv1a(code.data(), code.size());
    const Bytes entry = words({static_cast<u32>(digest), static_cast<u32>(digest >> 32), 1});
    if (!m.write(kDigestTable + 16 * c.group, entry)) return std::unexpected("no digest table");
  }
  return {};
}

inline void put16(Bytes& data, u32 offset, std::uint16_t v) {
  data[offset] = static_cast<std::uint8_t>(v);
  data[offset + 1] = static_cast<std::uint8_t>(v >> 8);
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

inline Bytes resident_mode(u32 entry) { return words({entry, 0x80080000, 0x80080400, 0}); }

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
    ImageMemory image;
    if (auto put = run_data(image, world_); !put) return put;
    if (auto put = shared_rows(image, false); !put) return put;
    boot_disc::DiscExtras extras;
    extras.executable = {
        {kModeTable + 16 * kKernelMenu, resident_mode(kKernelMenuEntry)},
        {kModeTable + 16 * kMovie, resident_mode(kKernelMenuEntry)},
        {kModeTable + 16 * kWorldmap, words({kWorldmapMain, kImageEnd - 4, kAreaEnd, 1})},
        {kOverlayFiles + 4 * kWorldmap, words({kOverlayFile})},
        {0x80050594, words({0x800370DC})},
        {0x8005698C, words({0x00FFFFFF})},
        {0x80056978, words({0x04FFFFFF, 0x80000000})},
        {0x80056950, words({1024, 1024, 1024, 1024, 1024})},
        {0x80056964, words({512, 512, 512, 512, 512})},
        {0x8005917C, words({0x8004FB40})},
        {0x8004FB40, words({0xFFFFFFFF})},
        {0x8004F32C, words({0xFFFFFFFF})},
        {0x8004F334, words({0xFFFFFFFF})},
        {0x8004F338, words({255})},
        {0x800501E8, words({0x00020001, 0x00080004, 0x00200010, 0x00800040})}};
    extras.resident = {qel_testkit::lzss::pack(image.image())};
    extras.directories = {{16, {Bytes(16, 1), Bytes(16, 2), game_data(scene_)}},
                          {wk::kWorldmapDirectory, wk::world_directory(world_)}};
    disc_.emplace(qel_testkit::disc::TessaluneDisc::Tables::kInExecutable, extras);
    auto booted = disc_->boot({.sound_output = true});
    if (!booted) return std::unexpected(booted.error());
    booted_.emplace(std::move(*booted));
    auto& memory = runtime().memory();
    if (auto put = run_data(memory, world_); !put) return put;
    if (auto put = shared_rows(memory, true); !put) return put;
    if (auto put = qel_testkit::geometry_tables::install(memory); !put) return std::unexpected(put.error());
    for (int n = 0; word(kKernelMenuRunning) != 1 || runtime().services().mode != kMovie; ++n) {
      if (n == kFrameLimit) return std::unexpected("the kernel menu never ran");
      if (auto ran = frame(); !ran) return ran;
    }
    if (!memory.write_u32(kKernelMenuCursor, kWorldmap - 1)) return std::unexpected("no cursor");
    runtime().services().pads.ports[0].buttons = kPadCircle;
    for (int n = 0; runtime().services().mode != kWorldmap; ++n) {
      if (n == kFrameLimit) return std::unexpected("the world map was never entered");
      if (auto ran = frame(); !ran) return ran;
    }
    runtime().services().pads.ports[0].buttons = 0;
    for (int n = 0; word(kLoopRunning) == 0; ++n) {
      if (n == kFrameLimit) return std::unexpected("the frame loop never ran");
      if (auto ran = frame(); !ran) return ran;
    }
    return {};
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

 private:
  u32 scene_;
  wk::World world_;
  std::optional<boot_disc::SyntheticDisc> disc_;
  std::optional<qel_game::boot::Booted> booted_;
  std::vector<std::int16_t> audio_;
  int frames_ = 0;
};

}  // namespace worldmap_scene_run
