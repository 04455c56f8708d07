// The host side of the arena scene effects suite: the module with the kit's overlay tables laid
// at the arena's globals (the shape and rule tables with the code their rows check, the sparkle
// kinds and their frame tables, the trail widths, the command tables), a heap that keeps the
// overlay's area, the screen, and host models of the game's random sequence and the projection.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "arena/global_addresses.h"
#include "arena_scene_effects_ids.h"
#include "qel_testkit/arena/effect_tables.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/module_test.h"
#include "system/global_addresses.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"
#include "tests/shared/host/arena_kit_code.h"

namespace arena_scene_effects_test {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
namespace kit = qel_testkit::arena::effects;
namespace g = game_globals;
using gear_model_test::HostGte;
using gear_model_test::HostMatrix;

// The game's one random sequence, drawn on the host.
struct HostRand {
  u32 seed;
  s32 next() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<s32>((seed >> 16) & 0x7FFF);
  }
};

// Record offsets the tests read (the game's header checks the same at compile time).
namespace sparkle {
constexpr u32 kBytes = 124, kActive = 80, kFrame = 81, kFrameCount = 82, kType = 83, kX = 84,
              kY = 86, kZ = 88, kKind = 96, kGravity = 100, kFallSpeed = 102, kTrailScreen = 96,
              kTrailPrev = 108, kTrailSize = 116, kTrailKey = 120, kLinePrev = 96, kLineKey = 112;
}
namespace emitter {
constexpr u32 kGravity = 0, kCount = 10, kSize = 12, kSparks = 16, kBase = 20, kOrigin = 28,
              kRange = 36, kOffset = 44, kAngles = 52, kTurn = 60, kSpread = 68, kSpeed = 72,
              kSpeedRange = 74, kReset = 80, kDraw = 84, kSetup = 88, kPlace = 92, kUpdate = 96,
              kLife = 106, kR = 116;
}

inline constexpr u32 kOverlayEnd = 0x800A2000, kOverlayStart = 0x8006FB00;
inline constexpr u32 kFrameTables = 0x80095600;  // kit frame tables, 32 bytes each
inline constexpr u32 kOt = 0x80180000, kOtEntries = 4096;
inline constexpr u32 kView = 0x80010000, kPoint = 0x80010040, kPoint2 = 0x80010050,
                     kColour = 0x80010060;
inline constexpr u32 kFollow = 0x80010070;
inline constexpr u32 kTerminator = 0xFFFFFF;
inline constexpr s32 kOffsetX = 160, kOffsetY = 120, kDistance = 256;

// The module with the kit's tables laid, for the tests and the benchmarks alike.
struct SceneEffectsWorld : qel_testkit::ModuleHost {
  // False when the kit's tables or the code rows could not be laid.
  bool lay_world() {
    auto ram = module.memory();
    if (!qel_testkit::geometry_tables::install(ram)) return false;
    hosted.attach(imports);
    set_half(game_globals::gpu_max_width, 1024);  // the GPU's limits, as the reset leaves them
    set_half(game_globals::gpu_max_height, 512);
    call(kHeapInit);
    const u32 overlay = call(kHeapAlloc, {kOverlayEnd - kOverlayStart, 0});
    if (overlay > g::arena_second_actor) return false;
    call(kSetScreen,
         {static_cast<u32>(kOffsetX), static_cast<u32>(kOffsetY), static_cast<u32>(kDistance)});
    gte.set_screen(kOffsetX << 16, kOffsetY << 16, kDistance, 0);
    if (!place_code()) return false;
    lay_tables();
    set_view({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 1000});
    clear_ot();
    return true;
  }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }

  // The code the kit's tables name, with its digests, as the loaded arena overlay has them.
  bool place_code() { return arena_kit_code::place(memory, kit::code_rows()); }

  // Frame tables of kind k at kFrameTables + 64 k (u) and + 32 (v).
  static u32 u_table(u32 k) { return kFrameTables + 64 * k; }
  static u32 v_table(u32 k) { return kFrameTables + 64 * k + 32; }

  void lay_tables() {
    const auto shapes = kit::spark_shapes();
    for (u32 k = 0; k < shapes.size(); ++k) set(g::arena_spark_shapes + 4 * k, shapes[k]);
    const auto rules = kit::placement_rules();
    for (u32 k = 0; k < rules.size(); ++k) set(g::arena_spark_placement_rules + 4 * k, rules[k]);
    set(g::arena_spark_update_callbacks, kit::update_callback());
    for (u32 k = 0; k < 3; ++k)
      set_half(g::arena_effect_trail_sizes + 2 * k, static_cast<u16>(kit::kTrailSizes[k]));
    // The five kinds as the load fills them (kind 3 is kind 1 with subtractive blending).
    struct Kind {
      u32 table;
      u8 w, h, frames, corners;
      u16 clut, tpage;
      s16 gravity;
    };
    const Kind kinds[5] = {{0, 38, 38, 12, 0, 0, 0x2F, 0},
                           {1, 31, 31, 16, 0, 0x6538, 0x2E, -2},
                           {2, 15, 15, 12, 1, 0x6539, 0x2E, 0},
                           {1, 31, 31, 16, 0, 0x6538, 0x4E, -2},
                           {4, 15, 15, 16, 2, 0x6539, 0x2E, 0}};
    for (u32 k = 0; k < 5; ++k) {
      const u32 r = g::arena_effect_sparkle_kinds + 20 * k;
      const Kind& d = kinds[k];
      const u32 ut = d.table == 4 ? u_table(2) : u_table(d.table);
      set(r, ut);
      set(r + 4, v_table(d.table));
      set_byte(r + 8, d.w);
      set_byte(r + 9, d.h);
      set_byte(r + 10, d.frames);
      set_byte(r + 11, d.corners);
      set_half(r + 12, d.clut);
      set_half(r + 14, d.tpage);
      set_half(r + 16, static_cast<u16>(d.gravity));
    }
    for (const u32 k : {0u, 1u, 2u, 4u}) {
      const auto t = kit::sparkle_frames(k);
      for (u32 f = 0; f < t.u.size(); ++f) set_byte(u_table(k) + f, t.u[f]);
      for (u32 f = 0; f < t.v.size(); ++f) set_byte(v_table(k) + f, t.v[f]);
    }
    for (u32 f = 0; f < 12; ++f)
      set_half(g::arena_effect_sparkle0_frame_cluts + 2 * f, static_cast<u16>(0x6400 + f));
    // The mode's load: the quads' length, colour and code, the lines' code and length.
    for (u32 i = 0; i < 60; ++i) {
      const u32 s = sparkle_at(i);
      for (u32 q = 0; q < 2; ++q) {
        set(s + 40 * q, 9u << 24);
        set(s + 40 * q + 4, 0x2E808080);
      }
      set_byte(s + sparkle::kActive, 0);
      set_byte(s + sparkle::kFrame, 0);
    }
    for (u32 i = 0; i < 100; ++i) {
      set(g::arena_effect_lines + 32 * i, 3u << 24);
      set(g::arena_effect_lines + 32 * i + 4, 0x40000000);
    }
    set(g::arena_effect_queued_line_count, 0);
    set(g::arena_effect_latched_line_count, 0);
    set(g::arena_effect_frame_count, 0x8000);
    set_half(g::arena_effect_trail_texture_tpage, 0x2D);
    set_half(g::arena_effect_side_palette_x, 832);
    set_half(g::arena_effect_side_palette_y, 406);
    set_half(g::arena_effect_side_palette_clut, static_cast<u16>(406 << 6 | 832 >> 4));
    for (u32 w = 0; w < 4; ++w) set(g::arena_view_origin + 4 * w, 0);
    set_byte(g::arena_display_buffer_index, 0);
    set(g::arena_mode_frame_counter, 0);
    set(g::arena_display_layer_ot, kOt);
  }

  static u32 sparkle_at(u32 i) { return g::arena_effect_sparkles + sparkle::kBytes * i; }

  void set_view(const std::array<s16, 9>& r, const std::array<s32, 3>& t) {
    for (u32 k = 0; k < 9; ++k) set_half(kView + 2 * k, static_cast<u16>(r[k]));
    set_half(kView + 18, 0);
    for (u32 k = 0; k < 3; ++k) set(kView + 20 + 4 * k, static_cast<u32>(t[k]));
    view.m = r;
    view.t = t;
    gte.load(view);
  }
  void clear_ot() {
    for (u32 k = 0; k < kOtEntries; ++k) set(kOt + 4 * k, kTerminator);
  }
  // The primitives linked at an entry of the table, first drawn first.
  std::vector<u32> linked(u32 entry) const {
    std::vector<u32> out;
    u32 link = word(kOt + 4 * entry) & 0xFFFFFF;
    while (link != kTerminator && out.size() < 4096) {
      out.push_back(0x80000000 | link);
      link = word(0x80000000 | link) & 0xFFFFFF;
    }
    return out;
  }
  std::vector<std::pair<u32, u32>> all_linked() const {
    std::vector<std::pair<u32, u32>> out;
    for (u32 e = 0; e < kOtEntries; ++e)
      for (const u32 p : linked(e)) out.push_back({e, p});
    return out;
  }
  void put_vector(u32 a, s32 x, s32 y, s32 z) {
    set(a, static_cast<u32>(x));
    set(a + 4, static_cast<u32>(y));
    set(a + 8, static_cast<u32>(z));
    set(a + 12, 0);
  }
  u32 seed() const { return word(g::system_rand_seed); }
  void set_seed(u32 s) { set(g::system_rand_seed, s); }
  u32 active_count() const {
    u32 n = 0;
    for (u32 i = 0; i < 60; ++i) n += byte(sparkle_at(i) + sparkle::kActive) != 0;
    return n;
  }
  // A screen point of the host projection of a view-relative point.
  std::pair<s16, s16> project(s32 x, s32 y, s32 z) {
    const u32 sxy = gte.rtps(x, y, z).first;
    return {static_cast<s16>(sxy & 0xFFFF), static_cast<s16>(sxy >> 16)};
  }
  s32 depth(s32 x, s32 y, s32 z) { return gte.rtps(x, y, z).second; }

  HostGte gte;
  HostMatrix view;
  qel_testkit::HostedGpu hosted;
};

class SceneEffects : public ::testing::Test, public SceneEffectsWorld {
 protected:
  void SetUp() override { ASSERT_TRUE(lay_world()); }
};

}  // namespace arena_scene_effects_test
