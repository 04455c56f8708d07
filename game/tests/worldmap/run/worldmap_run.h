// The world map run's harness: a synthetic disc carrying the world kit's overlay as mode 3's
// packed overlay, a kit world's area files in directory 36 and a saved game on the map; the game
// program booted from it through the real runtime and devices, the kernel menu's third line
// entering the world map, the frame loop running the open map.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mode/global_addresses.h"
#include "models/global_addresses.h"
#include "qel_core/devices/gpu.h"
#include "qel_game/digests.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/disc/overlay_code.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/worldmap/layout.h"
#include "qel_testkit/worldmap/overlay.h"
#include "qel_testkit/worldmap/party.h"
#include "qel_testkit/worldmap/spawn_lists.h"
#include "qel_testkit/worldmap/view_tables.h"
#include "qel_testkit/worldmap/world.h"
#include "qel_testkit/worldmap/world_data.h"
#include "sprite/global_addresses.h"
#include "tests/mode/boot/boot_disc.h"
#include "worldmap/global_addresses.h"

namespace worldmap_run {

namespace wk = qel_testkit::worldmap;
using boot_disc::words;
using u32 = std::uint32_t;
using s32 = std::int32_t;
using Bytes = std::vector<std::uint8_t>;

// The executable's tables.
constexpr u32 kModeTable = game_globals::mode_table;
constexpr u32 kOverlayFiles = game_globals::mode_overlay_files;
constexpr u32 kKernelMenuEntry = 0x8001A4B4;
constexpr u32 kKernelMenuCursor = game_globals::mode_kernel_menu_cursor;
constexpr u32 kKernelMenuRunning = game_globals::mode_kernel_menu_running;
constexpr u32 kKernelMenu = 0, kWorldmap = 3, kMovie = 6;
constexpr u32 kOverlayFile = 8;  // the first file after the resident ones
// The overlay's window: from the overlay area past the world map's last global; its heap above.
constexpr u32 kOverlayArea = game_globals::mode_overlay_area;
constexpr u32 kImageEnd = 0x8009D860;
constexpr u32 kAreaEnd = 0x800A0000;
constexpr u32 kWorldmapMain = 0x80070CFC;
// World-map globals and overlay data.
constexpr u32 kHandlers =
    game_globals::worldmap_mode_handlers;  // WorldmapMode[19]: enter, start, leave
constexpr u32 kThresholds = game_globals::worldmap_area_thresholds;
constexpr u32 kOpenStart = 0x80072238, kOpenLeave = 0x8007299C;
constexpr u32 kReadPartyModels = 0x80071CDC;
constexpr u32 kModeIndex = game_globals::worldmap_mode_index,
              kLoopRunning = game_globals::worldmap_loop_running,
              kAreaIndex = game_globals::worldmap_area_index;
constexpr u32 kTerrainBlocks = game_globals::worldmap_terrain_blocks, kBlockTableEntries = 256;
constexpr u32 kActorSlots = game_globals::worldmap_actor_slots;
constexpr u32 kBufferIndex = game_globals::worldmap_display_buffer_index;
constexpr u32 kActorBytes = 128, kActorPosition = 40, kLeaderSlot = 1;
constexpr u32 kInWorldmap = game_globals::sprite_in_worldmap;
// Game data.
constexpr u32 kGameDataBytes = 9048;
constexpr u32 kGameDataParty = 0x1D34;
constexpr u32 kGameDataMapOffset = 0x231A, kGameDataFlagWord = 0x2320;
constexpr u32 kReturnOffset = 0x1820;  // WorldmapReturn
constexpr u32 kReturnFlyingPlace = 12, kReturnVehicleHeading = 18, kReturnFlags = 20;
constexpr u32 kGameDataInGear = 0x22B1;
constexpr std::uint16_t kSpot[2] = {1000, 1500}, kSpotHeading = 1024;
constexpr u32 kPlayerPosition = game_globals::worldmap_player_position,
              kPlayerHeading = game_globals::worldmap_player_heading;
constexpr std::uint16_t kPadCircle = 0x2000;  // raw pad bits, bytes swapped as the game reads
constexpr std::uint16_t kPadUp = 0x0010;
constexpr std::uint16_t kPadCross = 0x4000;
constexpr int kWalkFrames = 400;  // two host frames a loop frame, 8 units a step
constexpr int kEncounterFrameLimit = 4000;
constexpr u32 kBattle = 2;
constexpr u32 kFlagWord = game_globals::game_data + 8992;
constexpr s32 kBlockUnits = wk::layout::kBlockSpan >> 12;
using qel_dispatch_test::kDigestTable;
constexpr int kFrameLimit = 1500;
constexpr int kLoopFrameHostLimit = 64;
constexpr u32 kMainMemory = 0x80000000, kMainMemoryBytes = 0x200000;
constexpr u32 kDisplayBuffers = game_globals::worldmap_display_buffers, kDisplayBufferBytes = 120,
              kDisplayBufferOt = 112;
constexpr u32 kOtEntries = 1024;
constexpr u32 kModelScreenLimits =
    game_globals::model_screen_x_limit;  // x limit, then y limit in the high half

// The run's area: 16 x 12 blocks, more than the grid holds at once, the loop run again after
// each leave. Its corners are shaken by at most 16 units (a height unit is 8): neighbours 128
// apart, so a slope stays gentle. A band of water crosses it beside the party's spot.
inline constexpr const char* kWorld =
    R"({"areas": [{"file": 200, "blocks_x": 16, "blocks_z": 12, "default_result": 2,
  "terrain": {"cell": {"tile_u": [0, 1, 2, 3]},
    "regions": [{"width": 256, "depth": 192, "height_noise": {"seed": 11, "amplitude": 2}},
                {"x": 12, "width": 4, "depth": 192, "water": 1, "tile_v": 2}]}}]})";

// Game memory that keeps what lands in one window and drops the rest, reading 0 there: the
// overlay's window while its image is made (the digests and the executable's tables, which the
// test writes into the booted game's memory itself, dropped), or a copy of main memory.
class WindowMemory final : public qel_core::memory::GameMemory {
 public:
  using Span = qel_core::memory::GameMemory::Bytes;
  using OutOfBounds = qel_core::memory::OutOfBounds;
  WindowMemory(u32 base, u32 end) : base_(base), bytes_(end - base, 0) {}
  std::expected<void, OutOfBounds> read(u32 a, std::span<std::uint8_t> out) override {
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = inside(a + k) ? bytes_[a + k - base_] : 0;
    return {};
  }
  std::expected<void, OutOfBounds> write(u32 a, std::span<const std::uint8_t> in) override {
    for (std::size_t k = 0; k < in.size(); ++k) {
      if (inside(a + k)) bytes_[a + k - base_] = in[k];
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
    if (!inside(a) || a - base_ + n > bytes_.size()) return std::nullopt;
    return Span(bytes_.data() + (a - base_), n);
  }
  std::expected<u32, OutOfBounds> read_u32(u32 a) override {
    std::uint8_t b[4];
    (void)read(a, b);
    return static_cast<u32>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
  }
  std::expected<void, OutOfBounds> write_u32(u32 a, u32 v) override { return write(a, words({v})); }
  const std::vector<std::uint8_t>& image() const { return bytes_; }

 private:
  bool inside(std::uint64_t a) const { return a >= base_ && a < base_ + bytes_.size(); }
  u32 base_;
  std::vector<std::uint8_t> bytes_;
};

// The low camera: 512 units from the party, 15 degrees down (the picture's top 13 degrees
// above the level), its clearance below any ground.
constexpr u32 kLowCameraDistance = 0x200000;
constexpr s32 kLowCameraPitch = -176, kLowCameraMargin = -1024;

// What the disc holds beside the world map: with `battle_is_kernel_menu`, the battle mode's row
// runs the kernel menu, so a battle ends in a menu that can enter the map again.
struct RunOptions {
  const char* world = kWorld;
  bool battle_is_kernel_menu = false;
  // The area's path tables (none: placeholders).
  std::array<std::vector<wk::PathRegion>, 4> paths;
  // The area's objects (none: an empty set).
  std::optional<wk::ObjectArea> objects;
  // Open-map spawn entries put in place of the kit's, by slot.
  std::vector<std::pair<u32, wk::SpawnEntry>> spawns;
  // The saved game's flying vehicle: its place in whole units, heading and return flags (the
  // kind in the low bits), and the members riding their gears.
  std::array<s32, 3> flying_place{};
  std::uint16_t vehicle_heading = 0, return_flags = 0;
  std::array<std::uint8_t, 3> in_gear{};
  // The camera's first pitch choice low over the ground and near the party, its clearance
  // needing nothing, so the orbit takes it at once and eases from its steep start toward it:
  // the horizon and the sky come into view.
  bool low_camera = false;
  // What the disc holds beside the map's directory (none: directory 16 with the saved game):
  // given the options, it fills the disc's extras and may add files to the map's directory.
  std::function<void(const RunOptions&, boot_disc::DiscExtras&, std::vector<Bytes>&)> disc;
  // Mode 1's enter handler (0: none), run once as the map is entered: the party's models
  // read, which the members' sprites are made from (without them they have no frames).
  u32 enter = kReadPartyModels;
  // The world-map mode the saved game enters, and overlay data written beside the kit's.
  std::uint16_t mode = 1;
  std::vector<std::pair<u32, Bytes>> overlay_runs;
};

// What the world map reads of the overlay beside the kit's tables: the party's and gears'
// tables, the objects', mode 1's handlers (the open map's start and leave) and thresholds that
// keep the story in area 0.
inline std::expected<void, std::string> run_data(qel_core::memory::GameMemory& m,
                                                 const wk::World& world,
                                                 const RunOptions& options) {
  static const wk::WorldmapOverlay overlay =
      wk::WorldmapOverlay::load().value_or(wk::WorldmapOverlay{});
  if (overlay.rows().empty()) return std::unexpected("the kit's overlay did not load");
  if (auto put = overlay.install(m); !put) return put;
  if (auto put = wk::install_world_data(m, world); !put) return put;
  for (const auto& runs : {wk::party_tables().runs(), wk::gear_tables().runs()}) {
    for (const auto& [address, bytes] : runs) {
      if (!m.write(address, bytes)) return std::unexpected("no room for the party's tables");
    }
  }
  if (world.areas[0].objects) {
    auto runs = world.areas[0].objects->overlay_runs();
    if (!runs) return std::unexpected(runs.error());
    for (const auto& [address, bytes] : *runs) {
      if (!m.write(address, bytes)) return std::unexpected("no room for the objects' tables");
    }
  }
  if (!m.write(kHandlers + 12 * 1, words({options.enter, kOpenStart, kOpenLeave}))) {
    return std::unexpected("no handlers");
  }
  for (const auto& [slot, entry] : options.spawns) {
    if (slot >= 15) return std::unexpected("no open-map slot " + std::to_string(slot));
    if (!m.write(wk::SpawnLists::kOpenMapList + 8 * slot, words({entry.start, entry.update}))) {
      return std::unexpected("no spawn list");
    }
  }
  for (const auto& [address, bytes] : options.overlay_runs) {
    if (!m.write(address, bytes)) return std::unexpected("no room for the overlay's runs");
  }
  for (u32 k = 1; k < 10; ++k) {
    if (!m.write_u16(kThresholds + 2 * k, 0xFFFF)) return std::unexpected("no thresholds");
  }
  if (options.low_camera) {
    using View = wk::ViewTables;
    if (!m.write_u32(View::kOrbitDistances, kLowCameraDistance) ||
        !m.write_u16(View::kGroundPitches, static_cast<std::uint16_t>(kLowCameraPitch)) ||
        !m.write_u16(View::kGroundMargins, static_cast<std::uint16_t>(kLowCameraMargin))) {
      return std::unexpected("no camera tables");
    }
  }
  return {};
}

// The rows whose code any overlay may hold (the empty routines) lie in the world map's window
// too; no overlay's place gives boot their digests, so the run brings the code and its digests
// itself.
inline std::expected<void, std::string> shared_rows(qel_core::memory::GameMemory& m, bool digests) {
  for (const qel_game::digests::Check& c : qel_game::digests::map_checks()) {
    if (c.overlay != "any" || c.address < kOverlayArea || c.address + c.length > kImageEnd)
      continue;
    const Bytes code = qel_testkit::disc::group_code(c.group, c.length);
    if (!m.write(c.address, code)) return std::unexpected("no room for shared code");
    if (!digests) continue;
    if (!boot_disc::put_known_digest(m, c.group, boot_disc::fnv1a64(code.data(), code.size())))
      return std::unexpected("no digest table");
  }
  return {};
}

inline void put16(Bytes& data, u32 offset, std::uint16_t v) {
  data[offset] = static_cast<std::uint8_t>(v);
  data[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A saved game on the world map, on foot in mode 1, its return record asking to place the party
// by movement mode at the run's spot.
// Over `base` (the menu set's saved game, its party kept), or over zeros.
inline Bytes game_data(const RunOptions& options, const Bytes* base = nullptr) {
  Bytes data = base != nullptr ? *base : Bytes(kGameDataBytes, 0);
  data.resize(std::max<std::size_t>(data.size(), kGameDataBytes), 0);
  for (u32 slot = 0; slot < 31; slot++) data[20 * slot] = 0x0F;
  const std::uint8_t party[3] = {0, 10, 5};
  if (base == nullptr) {
    for (u32 slot = 0; slot < 3; ++slot) data[kGameDataParty + slot] = party[slot];
  }
  put16(data, kGameDataMapOffset, 1024);
  put16(data, kGameDataFlagWord, options.mode);
  put16(data, kReturnOffset, kSpot[0]);
  put16(data, kReturnOffset + 2, kSpot[1]);
  put16(data, kReturnOffset + 4, kSpotHeading);
  put16(data, kReturnOffset + 22, 1);  // reposition
  for (u32 k = 0; k < 3; ++k) {
    put16(data, kReturnOffset + kReturnFlyingPlace + 2 * k,
          static_cast<std::uint16_t>(options.flying_place[k]));
    data[kGameDataInGear + k] = options.in_gear[k];
  }
  put16(data, kReturnOffset + kReturnVehicleHeading, options.vehicle_heading);
  put16(data, kReturnOffset + kReturnFlags, options.return_flags);
  return data;
}

inline Bytes resident_mode(u32 entry) { return words({entry, 0x80080000, 0x80080400, 0}); }

// The boot executable's rows every world-map run needs: the kernel menu in the menu's and the
// movie's places, the world map's mode row and overlay file, and the library data the boot
// leaves to the disc.
inline std::vector<std::pair<u32, Bytes>> executable_rows() {
  std::vector<std::pair<u32, Bytes>> rows = {
      {kModeTable + 16 * kKernelMenu, resident_mode(kKernelMenuEntry)},
      {kModeTable + 16 * kMovie, resident_mode(kKernelMenuEntry)},
      {kModeTable + 16 * kWorldmap, words({kWorldmapMain, kImageEnd - 4, kAreaEnd, 1})},
      {kOverlayFiles + 4 * kWorldmap, words({kOverlayFile})}};
  for (auto& row : boot_disc::library_rows()) rows.push_back(std::move(row));
  return rows;
}

// From the kernel menu, running as mode `menu_mode`, the third line chosen: the world map
// entered and its frame loop running; `frame` runs one host frame.
template <class Frame>
std::expected<void, std::string> enter_world_map(qel_game::boot::GameRuntime& runtime,
                                                 u32 menu_mode, Frame frame) {
  const auto word = [&](u32 address) { return console_memory::word(runtime.memory(), address); };
  for (int n = 0; word(kKernelMenuRunning) != 1 || runtime.services().mode != menu_mode; ++n) {
    if (n == kFrameLimit) return std::unexpected("the kernel menu never ran");
    if (auto ran = frame(); !ran) return ran;
  }
  if (!runtime.memory().write_u32(kKernelMenuCursor, kWorldmap - 1))
    return std::unexpected("no cursor");
  runtime.services().pads.ports[0].buttons = kPadCircle;
  for (int n = 0; runtime.services().mode != kWorldmap; ++n) {
    if (n == kFrameLimit) {
      return std::unexpected("the world map was never entered (mode " +
                             std::to_string(runtime.services().mode) + ")");
    }
    if (auto ran = frame(); !ran) return ran;
  }
  runtime.services().pads.ports[0].buttons = 0;
  for (int n = 0; word(kLoopRunning) == 0; ++n) {
    if (n == kFrameLimit) return std::unexpected("the frame loop never ran");
    if (auto ran = frame(); !ran) return ran;
  }
  return {};
}

class WorldmapRun {
 public:
  // Booted from the run's disc and entered from the kernel menu: the frame loop running.
  std::expected<void, std::string> start(RunOptions options = {}) {
    if (auto booted = boot(std::move(options)); !booted) return booted;
    return enter_from_kernel_menu(kMovie);
  }

  // Booted from the run's disc, the game's memory holding what the player's disc brings; the
  // kernel menu not yet reached.
  std::expected<void, std::string> boot(RunOptions options = {}) {
    const char* world_json = options.world;
    auto world = wk::read_world(world_json);
    if (!world) return std::unexpected(world.error());
    world_ = std::move(*world);
    world_.areas[0].objects = options.objects.value_or(wk::ObjectArea{});
    world_.areas[0].paths = options.paths;
    WindowMemory image(kOverlayArea, kImageEnd);
    if (auto put = run_data(image, world_, options); !put) return put;
    if (auto put = shared_rows(image, false); !put) return put;
    boot_disc::DiscExtras extras;
    extras.executable = executable_rows();
    // Placed objects are drawn through the model drawer's primitive types, executable data.
    if (options.objects) {
      namespace models_kit = qel_testkit::models;
      const u32 bytes = models_kit::kPrimitiveTypeBytes * models_kit::kPrimitiveTypeCount;
      WindowMemory table(models_kit::kPrimitiveTypes, models_kit::kPrimitiveTypes + bytes);
      if (auto put = models_kit::install_primitive_types(table); !put)
        return std::unexpected(put.error());
      extras.executable.push_back({models_kit::kPrimitiveTypes, table.image()});
      // The drawer's screen bounds as the field's start leaves them for the map (entered here
      // straight from the kernel menu, no field run before it): 320 x 240.
      extras.executable.push_back({kModelScreenLimits, words({320, (240 - 1) << 16})});
    }
    if (options.battle_is_kernel_menu) {
      extras.executable.push_back({kModeTable + 16 * kBattle, resident_mode(kKernelMenuEntry)});
    }
    extras.resident = {qel_testkit::lzss::pack(image.image())};
    std::vector<Bytes> map_files = wk::world_directory(world_);
    if (options.disc) {
      options.disc(options, extras, map_files);
    } else {
      extras.directories = {{16, {Bytes(16, 1), Bytes(16, 2), game_data(options)}}};
    }
    extras.directories.push_back({wk::kWorldmapDirectory, std::move(map_files)});
    disc_.emplace(qel_testkit::disc::TessaluneDisc::Tables::kInExecutable, extras);
    auto booted = disc_->boot({.sound_output = true});
    if (!booted) return std::unexpected(booted.error());
    booted_.emplace(std::move(*booted));
    auto& memory = runtime().memory();
    // The digests boot took from the packed overlay stand; the executable's geometry tables
    // and the overlay's again, as the player's disc brings them.
    if (auto put = run_data(memory, world_, options); !put) return put;
    if (auto put = shared_rows(memory, true); !put) return put;
    if (auto put = qel_testkit::geometry_tables::install(memory); !put)
      return std::unexpected(put.error());
    return {};
  }

  // From the kernel menu, running as mode `menu_mode`, the third line chosen: the world map
  // entered and its frame loop running.
  std::expected<void, std::string> enter_from_kernel_menu(u32 menu_mode) {
    return enter_world_map(runtime(), menu_mode, [this] { return frame(); });
  }

  std::expected<void, std::string> frame() {
    auto report = runtime().run_frame();
    if (!report) {
      return std::unexpected(report.error().message() + " (mode " +
                             std::to_string(runtime().services().mode) + ")");
    }
    runtime().services().devices.spu->take_output(audio_);
    ++host_frames_;
    return {};
  }

  // Host frames until the loop swaps its buffers once more: one loop frame, the picture of the
  // one before handed to the device and its list left whole in the buffer no longer current.
  std::expected<void, std::string> loop_frame() {
    const u32 index = word(kBufferIndex);
    for (int n = 0; word(kBufferIndex) == index; ++n) {
      if (n == kLoopFrameHostLimit) return std::unexpected("the loop never swapped its buffers");
      if (auto ran = frame(); !ran) return ran;
    }
    return {};
  }

  qel_game::boot::GameRuntime& runtime() { return booted_->game.runtime(); }
  qel_core::devices::gpu::Gpu& gpu() {
    return static_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
  }
  // Display buffer n's record and its ordering table's last entry, where the device's walk
  // starts.
  // Main memory as it is now.
  std::expected<WindowMemory, std::string> memory_copy() {
    WindowMemory copy(kMainMemory, kMainMemory + kMainMemoryBytes);
    std::vector<std::uint8_t> bytes(kMainMemoryBytes);
    if (!runtime().memory().read(kMainMemory, bytes))
      return std::unexpected("main memory unreadable");
    (void)copy.write(kMainMemory, bytes);
    return copy;
  }
  static u32 display_buffer(u32 n) { return kDisplayBuffers + kDisplayBufferBytes * n; }
  u32 ot_last_entry(u32 n) {
    return word(display_buffer(n) + kDisplayBufferOt) + 4 * (kOtEntries - 1);
  }
  u32 word(u32 address) { return console_memory::word(runtime().memory(), address); }
  const wk::World& world() const { return world_; }
  const std::vector<std::int16_t>& audio() const { return audio_; }
  int host_frames() const { return host_frames_; }

 private:
  wk::World world_;
  std::optional<boot_disc::SyntheticDisc> disc_;
  std::optional<qel_game::boot::Booted> booted_;
  std::vector<std::int16_t> audio_;
  int host_frames_ = 0;
};

}  // namespace worldmap_run
