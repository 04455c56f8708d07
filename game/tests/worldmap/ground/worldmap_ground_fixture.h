// The host side of the world-map ground suite: the ground test module with the world kit's
// overlay (its cull data, always-drawn quarters and sine table), a rough kit area of 8 x 5
// blocks placed with its block table, the area's palette and page tables, the projection's
// centre and depth cue, seeded look-at cameras with the grid round them, and a frame's pool
// and table started from known words.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "gte/gte.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/worldmap/layout.h"
#include "qel_testkit/worldmap/overlay.h"
#include "worldmap/global_addresses.h"
#include "worldmap_ground_ids.h"
#include "worldmap_ground_model.h"

namespace worldmap_ground_test {

namespace kit = qel_testkit::worldmap;
namespace L = qel_testkit::worldmap::layout;

constexpr u32 kBlocks = 0x80040000;  // the area's blocks, 1,808 bytes apart
constexpr u32 kOt = 0x80058000;
constexpr u32 kPool = 0x80060000;
constexpr u32 kCamera = game_globals::worldmap_camera;
constexpr u32 kCameraMatrix = game_globals::worldmap_camera_matrix;
constexpr u32 kVisibleBlocks = game_globals::worldmap_terrain_visible_blocks;
constexpr u32 kQuarterVisibility = game_globals::worldmap_terrain_quarter_visibility;
constexpr u32 kPacketCount = game_globals::worldmap_terrain_packet_count;
constexpr u32 kGte = gte::kData;  // data registers 0-31, control 32-63
constexpr u32 kGteHeader = 0x70000000;
constexpr u32 kAreaX = 8, kAreaZ = 5;
constexpr u32 kPrebuiltCommand = 0x24808080;  // textured triangle, modulated at full brightness

class Imports final : public qel_core::module::ImportHandler {
 public:
  qel_core::module::ImportResult import(const qel_core::module::ImportCall& call,
                                        qel_core::memory::GameMemory&) override {
    message = std::string(call.name);
    return qel_core::module::ImportResult::trap();
  }
  std::string message;
};

// Rough ground: slopes, bumps and steps, with water, every texture field and both banks.
inline kit::Terrain rough_area(std::mt19937& random) {
  auto made = kit::Terrain::make(kAreaX, kAreaZ);
  kit::Terrain t = std::move(*made);
  std::uniform_int_distribution<int> any(0, 1 << 30);
  for (std::int64_t z = 0; z < t.cells_z(); ++z) {
    for (std::int64_t x = 0; x < t.cells_x(); ++x) {
      const double wave =
          30 * std::sin(0.11 * static_cast<double>(x)) * std::cos(0.07 * static_cast<double>(z));
      t.set_height(x, z, static_cast<std::int8_t>(std::lround(wave) + any(random) % 21 - 10));
      kit::CellFields& f = t.cell(x, z);
      const int r = any(random);
      f.texture_page = static_cast<std::uint8_t>(r % 7);
      f.palette_bank = static_cast<std::uint8_t>((r >> 3) & 1);
      f.water = static_cast<std::uint8_t>((r >> 4) % 3 == 0);
      f.texture_flip = static_cast<std::uint8_t>((r >> 6) & 3);
      f.split = static_cast<std::uint8_t>((r >> 8) & 1);
      f.tile_u = static_cast<std::uint8_t>((r >> 9) & 15);
      f.tile_v = static_cast<std::uint8_t>((r >> 13) & 15);
      f.encounter_set = static_cast<std::uint8_t>((r >> 17) & 15);
    }
  }
  return t;
}

// A look-at camera: the eye at `distance` from the point `height` under the target, seen from
// `heading` and `elevation` (radians); x right, y down, z ahead, 4096 = 1.0.
inline HostMatrix look_at(double heading, double elevation, double distance, double height) {
  const double ex = -distance * std::cos(elevation) * std::sin(heading);
  const double ey = height - distance * std::sin(elevation);
  const double ez = -distance * std::cos(elevation) * std::cos(heading);
  std::array<double, 3> f{-ex, height - ey, -ez};
  const auto unit = [](std::array<double, 3> v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return std::array<double, 3>{v[0] / n, v[1] / n, v[2] / n};
  };
  const auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                 a[0] * b[1] - a[1] * b[0]};
  };
  f = unit(f);
  const auto r = unit(cross({0, 1, 0}, f));
  const auto d = cross(f, r);
  HostMatrix m;
  const std::array<std::array<double, 3>, 3> rows{r, d, f};
  for (u32 i = 0; i < 3; ++i) {
    for (u32 j = 0; j < 3; ++j) m.m[3 * i + j] = static_cast<s16>(std::lround(4096 * rows[i][j]));
    m.t[i] = static_cast<s32>(std::lround(-(rows[i][0] * ex + rows[i][1] * ey + rows[i][2] * ez)));
  }
  return m;
}

inline HostMatrix identity() {
  HostMatrix m;
  m.m = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  return m;
}

// The module and the host's state round it, shared by the suite's tests and its benchmark.
class GroundWorld : public qel_testkit::BasicModuleHost<Imports> {
 public:
  // The kit's overlay, the area, its tables, the projection's constants and the cull normals;
  // the text of what failed, or none.
  std::optional<std::string> start() {
    auto overlay = kit::WorldmapOverlay::load();
    if (!overlay) return overlay.error();
    auto ram = module.memory();
    if (auto installed = overlay->install(ram); !installed) return installed.error();
    place_area();
    for (u32 k = 0; k < 64; ++k) scene.palettes[k] = static_cast<u16>(0x7800 + 0x41 * k);
    for (u32 k = 0; k < 7; ++k) scene.pages[k] = static_cast<u16>(0x0108 + 3 * k);
    write_tables();
    // The projection's centre and the depth cue, as the display's start sets them.
    reg(32 + 24, 160u << 16);
    reg(32 + 25, 108u << 16);
    reg(32 + 27, static_cast<u32>(-0x200));
    reg(32 + 28, 0x01000000);
    call(kCullNormals);
    return failure;
  }

  // The area's blocks in memory with the block table.
  void place_area() {
    for (u32 n = 0; n < area.blocks(); ++n) {
      const auto block = area.block(n);
      std::memcpy(memory + kBlocks + kit::kBlockBytes * n, block.data(), block.size());
      set(L::kTerrainBlocks + 4 * n, kBlocks + kit::kBlockBytes * n);
    }
    set(L::kAreaBlocksX, kAreaX);
    set(L::kAreaBlocksZ, kAreaZ);
  }

  // The area's palette and page tables as the scene holds them.
  void write_tables() {
    for (u32 k = 0; k < 64; ++k) set_half(L::kTerrainCluts + 2 * k, scene.palettes[k]);
    for (u32 k = 0; k < 7; ++k) set_half(L::kTerrainTpages + 2 * k, scene.pages[k]);
  }

  // The camera placed, the pool filled with seeded words round each packet's prebuilt command,
  // the table cleared to a list from its last entry to its first; the model starts from the
  // registers the module holds.
  void start_frame(std::vector<u32>& pool, std::vector<u32>& ot, u32 seed) {
    place_camera();
    std::mt19937 random(seed);
    for (u32& v : pool) v = static_cast<u32>(random());
    for (u32 n = 0; n < kPoolPackets; ++n) pool[kPacketWords * n + 1] = kPrebuiltCommand;
    ot[0] = 0xFFFFFF;
    for (u32 k = 1; k < kOtEntries; ++k) ot[k] = (kOt + 4 * (k - 1)) & 0xFFFFFF;
    std::memcpy(memory + kPool, pool.data(), 4 * pool.size());
    std::memcpy(memory + kOt, ot.data(), 4 * ot.size());
    for (u32 k = 0; k < 64; ++k) scene.gte.regs[k] = word(kGte + 4 * k);
    for (u32 k = 0; k < 8; ++k) scene.gte.header[k] = word(kGteHeader + 4 * k);
  }

  void reg(u32 n, u32 v) { set(kGte + 4 * n, v); }

  // An entry's result; a trap is kept in `failure` (the first one) and gives 0xDEADDEAD.
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    const auto result = qel_testkit::call_test(module, entry, a, b, c);
    if (!result && !failure) failure = result.error().text + " " + imports.message;
    return result.value_or(0xDEADDEAD);
  }

  void set_matrix(u32 a, const HostMatrix& m) {
    for (u32 k = 0; k < 9; ++k) set_half(a + 2 * k, static_cast<u16>(m.m[k]));
    set_half(a + 18, 0);
    for (u32 k = 0; k < 3; ++k) set(a + 20 + 4 * k, static_cast<u32>(m.t[k]));
  }

  // The camera and the grid round it: the camera's block at the grid's centre, the window from
  // grid cell (2, 2), each cell naming the area's block there, wrapping round the area.
  void place_camera() {
    set(kCamera, static_cast<u32>(scene.target_x));
    set(kCamera + 4, 0);
    set(kCamera + 8, static_cast<u32>(scene.target_z));
    set_matrix(kCameraMatrix, scene.camera);
    set_matrix(L::kTerrainMatrix, scene.placement);
    set(L::kWavePhaseX, static_cast<u32>(scene.wave_x));
    set(L::kWavePhaseZ, static_cast<u32>(scene.wave_z));
    set_half(L::kCameraBlockCell, 2);
    set_half(L::kCameraBlockCell + 4, 2);
    const s32 cx = scene.target_x >> 23, cz = scene.target_z >> 23;
    for (s32 r = 0; r < 9; ++r) {
      for (s32 c = 0; c < 9; ++c) {
        const s32 bx = ((cx + c - 4) % s32{kAreaX} + s32{kAreaX}) % s32{kAreaX};
        const s32 bz = ((cz + r - 4) % s32{kAreaZ} + s32{kAreaZ}) % s32{kAreaZ};
        set_half(L::kTerrainGrid + 2 * static_cast<u32>(9 * r + c),
                 static_cast<u16>(bz * s32{kAreaX} + bx));
      }
    }
  }

  // A seeded camera; every tenth on a block's x edge, every tenth on a z edge, some by the seam.
  void seed_camera(u32 n, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0, 1);
    const s32 width = s32{kAreaX} << 23, depth = s32{kAreaZ} << 23;
    scene.target_x = static_cast<s32>(unit(random) * width) & ~0xFFF;
    scene.target_z = static_cast<s32>(unit(random) * depth) & ~0xFFF;
    if (n % 10 == 3) scene.target_x &= ~0x7FFFFF;
    if (n % 10 == 7) scene.target_z &= ~0x7FFFFF;
    if (n % 13 == 5) scene.target_x = static_cast<s32>(unit(random) * 0x200000);  // by the seam
    const double heading = 2 * 3.14159265358979 * unit(random);
    // Mostly looking down from above, some flat, a few from below the target.
    const double e = unit(random);
    double elevation = e < 0.1   ? -0.3 * unit(random)
                       : e < 0.3 ? 0.15 * unit(random)
                                 : 1.4 * unit(random);
    double distance = 150 + 2500 * unit(random) * unit(random);
    if (n % 9 == 4) {  // high above, looking nearly straight down: the window fills the budget
      elevation = 1.35 + 0.15 * unit(random);
      distance = 2800 + 700 * unit(random);
    }
    const double height = -300 + 400 * unit(random);
    scene.camera = look_at(heading, elevation, distance, height);
    scene.placement = identity();
    if (n % 7 == 2) {
      scene.placement.m = {4090, 0, -200, 0, 4096, 0, 200, 0, 4090};
      scene.placement.t = {13, -40, 7};
    }
    scene.wave_x = static_cast<s32>(random() & 4095);
    scene.wave_z = static_cast<s32>(random() & 4095);
    const std::array<u32, 4> distances{128, 192, 256, 320};
    reg(32 + 26, distances[random() % 4]);
  }

  std::mt19937 area_random{141};
  kit::Terrain area = rough_area(area_random);
  GroundScene scene;
  std::optional<std::string> failure;
};

class WorldmapGround : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto failed = w.start();
    ASSERT_FALSE(failed) << *failed;
  }
  void TearDown() override { EXPECT_FALSE(w.failure) << *w.failure; }

  GroundWorld w;
};

}  // namespace worldmap_ground_test
