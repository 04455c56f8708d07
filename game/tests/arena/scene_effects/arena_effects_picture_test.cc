// Thirty bout frames of effects drawn through the real GPU device with the kit's texture bank: a
// hit's burst of sparks with its sparkle, a bolt between two points, two trails following moving
// points and dust thrown from the floor, each frame advanced and drawn as the bout and the view
// do. Every frame the bolt, the trail heads and the dust land where the host's projection puts
// them; the last frame drawn by the reference rasteriser is the golden, drawn alike by the device.
#include <cmath>
#include <filesystem>

#include "arena_scene_effects_fixture.h"
#include "qel_testkit/battle/state_dump.h"
#include "tests/shared/host/gpu_picture.h"

namespace arena_scene_effects_test {
namespace arena_effects_picture_test {
namespace {

constexpr u32 kWidth = 320, kHeight = 240;
constexpr s32 kCx = 16256, kCy = -300, kCz = 16256;  // the view origin
constexpr u32 kTrailKeys[2] = {0x01000A80, 0x02000B01};

class EffectsPicture : public SceneEffects {
 protected:
  void SetUp() override {
    SceneEffects::SetUp();
    lay_pools();
    lay_bank();
    e = make_hit_emitter();
    set_view({4096, 0, 0, 0, 3849, -1401, 0, 1401, 3849}, {0, 60, 1400});  // 20 degrees down
    put_vector(g::arena_view_origin, kCx, kCy, kCz);
    // The layer's table as the layer's start leaves it: each entry leads to the one below.
    set(kOt, kTerminator);
    for (u32 k = 1; k < kOtEntries; ++k) set(kOt + 4 * k, (kOt + 4 * (k - 1)) & 0xFFFFFF);
  }
  void lay_pools() {
    particles = call(kHeapAlloc, {255 * 10, 0});
    cells = call(kHeapAlloc, {540 * 12, 0});
    set(g::arena_effect_ground_particles, particles);
    set(g::arena_effect_thrown_cells, cells);
    for (u32 k = 0; k < 2550; k += 2) set_half(particles + k, 0);
    for (u32 k = 0; k < 6480; k += 4) set(cells + k, 0);
    for (u32 b = 0; b < 2; ++b) {
      const u32 pt = call(kHeapAlloc, {255 * 12, 0}), ct = call(kHeapAlloc, {540 * 16, 0});
      set(g::arena_effect_ground_particle_tiles + 4 * b, pt);
      set(g::arena_effect_thrown_cell_tiles + 4 * b, ct);
      for (u32 k = 0; k < 255; ++k) set(pt + 12 * k + 4, 0x6880B0F0);
      for (u32 k = 0; k < 540; ++k) {
        set(ct + 16 * k + 4, 0x60FFD0A0);
        set(ct + 16 * k + 12, 2 | (3 + k % 2) << 16);
      }
    }
    const u32 grid = call(kHeapAlloc, {128 * 512, 0});
    for (u32 k = 0; k < 128 * 128; ++k) set(grid + 4 * k, 0);
    set(g::arena_stage_height_grid, grid);
  }
  // The kinds' pages and palettes where the kit's bank lies.
  void lay_bank() {
    using gpu_picture::words::clut_word;
    using gpu_picture::words::page_word;
    const auto bank = kit::texture_bank();
    for (u32 f = 0; f < 12; ++f)
      set_half(g::arena_effect_sparkle0_frame_cluts + 2 * f,
               clut_word(bank[f].clut_x, bank[f].clut_y));
    const u16 sheet_clut = clut_word(bank[12].clut_x, bank[12].clut_y);
    const u16 pages[5] = {page_word(0, 1, 960, 256), page_word(0, 1, 896, 256),
                          page_word(0, 1, 896, 256), page_word(0, 2, 896, 256),
                          page_word(0, 1, 896, 256)};
    for (u32 k = 0; k < 5; ++k) {
      set_half(g::arena_effect_sparkle_kinds + 20 * k + 12, k == 0 ? 0 : sheet_clut);
      set_half(g::arena_effect_sparkle_kinds + 20 * k + 14, pages[k]);
    }
    // The trail's page, its palette one row below the image's, the fighters' two colours.
    set_half(g::arena_effect_trail_texture_tpage, page_word(0, 1, bank[13].x, 256));
    set_half(g::arena_effect_side_palette_x, static_cast<u16>(bank[13].clut_x));
    set_half(g::arena_effect_side_palette_y, static_cast<u16>(bank[13].clut_y + 1));
    set_half(g::arena_effect_side_palette_clut, clut_word(bank[13].clut_x, bank[13].clut_y + 1));
    side_palette = {0x8000 | 0x1F | 8 << 5, 0x8000 | 6 << 5 | 0x1F << 10, 0, 0x1111};
  }
  void load_bank(gpu_picture::PictureMemory& pic) {
    const auto bank = kit::texture_bank();
    for (u32 i = 0; i < bank.size(); ++i) {
      const auto& m = bank[i];
      const auto px = kit::bank_pixels(i);
      std::vector<u16> words(px.size() / 2);
      for (u32 k = 0; k < words.size(); ++k)
        words[k] = static_cast<u16>(px[2 * k] | px[2 * k + 1] << 8);
      pic.load(static_cast<u32>(m.x), static_cast<u32>(m.y), static_cast<u32>(m.w),
               static_cast<u32>(m.h), words);
      const auto pal = kit::bank_palette(i);
      pic.load(static_cast<u32>(m.clut_x), static_cast<u32>(m.clut_y), 16, 1,
               std::vector<u16>(pal.begin(), pal.end()));
    }
    std::vector<u16> row(side_palette.begin(), side_palette.end());
    row.resize(16, 0);
    pic.load(static_cast<u32>(bank[13].clut_x), static_cast<u32>(bank[13].clut_y + 1), 16, 1, row);
  }
  u32 make_hit_emitter() {
    const u32 em = call(kCreateEmitter, {kit::kHitSparkShape});
    set_byte(em + emitter::kR, 128);
    set_byte(em + emitter::kR + 1, 128);
    set_byte(em + emitter::kR + 2, 192);
    call(kAllocPool, {em, 96});
    set_half(em + emitter::kGravity, 4);
    set_half(em + emitter::kSpread, 768);
    set_half(em + emitter::kSpeed, 8);
    set_half(em + emitter::kSpeedRange, 32);
    set_half(em + emitter::kLife, 32);
    set(g::arena_effect_hit_spark_emitter, em);
    for (u32 k = 0; k < 8; ++k) set(g::arena_identity_matrix + 4 * k, 0);
    for (u32 k = 0; k < 3; ++k) set_half(g::arena_identity_matrix + 8 * k, 4096);
    return em;
  }
  std::array<s32, 3> trail_point(u32 side, u32 frame) const {
    const double a = 0.25 * frame + (side ? 3.14159 : 0.0);
    return {kCx + static_cast<s32>(std::lround(420 * std::cos(a))), kCy - 250 + (side ? 80 : -60),
            kCz + static_cast<s32>(std::lround(200 * std::sin(a)))};
  }
  std::pair<s16, s16> screen(s32 x, s32 y, s32 z) { return project(x - kCx, y - kCy, z - kCz); }

  // One bout frame and its view, as the bout update and the arena view run them.
  void frame(u32 f) {
    set(g::arena_mode_frame_counter, f + 1);
    set_byte(g::arena_display_buffer_index, (f + 1) % 2 ? 0 : 1);
    set(g::arena_effect_hit_spark_count, 0);
    if (f == 0 || f == 14) {
      put_vector(g::arena_effect_hit_spark_position, kCx - 100 + 40 * s32(f), -380, kCz + 60);
      set(g::arena_effect_hit_spark_count, f == 0 ? 16 : 4);
      call(kSpawnSparkle, {g::arena_effect_hit_spark_position, 0});
    }
    if (f == 3 || f == 17) {
      put_vector(kPoint, kCx + 150, 0, kCz - 120);
      call(kSpawnGround, {kPoint});
    }
    if (f == 5) {
      HostRand r{0x1234 + f};
      for (u32 k = 0; k < 24; ++k) {
        const u32 c = cells + 12 * k;
        set_half(c, static_cast<u16>(kCx - 200 + r.next() % 64));
        set_half(c + 2, static_cast<u16>(-16));
        set_half(c + 4, static_cast<u16>(kCz - 150 + r.next() % 64));
        set_half(c + 6, static_cast<u16>(20 + r.next() % 8));
        set_byte(c + 8, static_cast<u8>(r.next() % 9 - 4));
        set_byte(c + 9, static_cast<u8>(r.next() % 9 - 4));
        set_half(c + 10, static_cast<u16>(-(12 + r.next() % 8)));
      }
    }
    if (f % 6 == 2) {
      call(kSpawnSparkle, {g::arena_effect_hit_spark_position, 9 + f % 4});
    }
    for (u32 side = 0; side < 2; ++side) {
      const auto p = trail_point(side, f);
      put_vector(kPoint, p[0], p[1], p[2]);
      call(kStartTrail, {side, kPoint, kTrailKeys[side], 2});
    }
    put_vector(kPoint, bolt_from[0], bolt_from[1], bolt_from[2]);
    put_vector(kPoint2, bolt_to[0], bolt_to[1], bolt_to[2]);
    call(kBolt, {kPoint, kPoint2, 19});
    call(kAdvance);
    // The view: the effects phase into the layer, then the lines and the hit sparks.
    for (u32 w = 0; w < 3; ++w) set(0x1F800000 + 4 * w, word(g::arena_view_origin + 4 * w));
    const u32 b = byte(g::arena_display_buffer_index);
    const u32 pt = word(g::arena_effect_ground_particle_tiles + 4 * b);
    std::vector<std::array<s16, 3>> dust;
    for (u32 j = b; j < 252; j += 2) {
      const u32 p = particles + 10 * j;
      if (byte(p + 6) != 0) dust.push_back({shalf(p), shalf(p + 2), shalf(p + 4)});
    }
    call(kDrawEffects, {kView});
    call(kDrawLines, {kOt, kView});
    call(kEmitHitSparks, {kOt, kView});
    // Where the host puts them: the bolt's last segments end at its end point, the trails' heads
    // at their points, the dust in whole batches of three.
    for (u32 bolt = 0; bolt < 3; ++bolt) {
      const u32 l = g::arena_effect_lines + 32 * (7 * bolt + 6);
      const auto end = screen(bolt_to[0], bolt_to[1], bolt_to[2]);
      EXPECT_EQ(shalf(l + 12), end.first) << "frame " << f;
      EXPECT_EQ(shalf(l + 14), end.second) << "frame " << f;
    }
    for (u32 i = 0; i < 60; ++i) {
      const u32 s = sparkle_at(i);
      if (byte(s + sparkle::kActive) == 0 || byte(s + sparkle::kType) != 1) continue;
      const auto head =
          screen(shalf(s + sparkle::kX), shalf(s + sparkle::kY), shalf(s + sparkle::kZ));
      EXPECT_EQ(shalf(s + 104), head.first) << "frame " << f << " sparkle " << i;
      EXPECT_EQ(shalf(s + 106), head.second) << "frame " << f << " sparkle " << i;
    }
    for (u32 k = 0; k + 2 < dust.size() + 0 && k < 3 * (dust.size() / 3); ++k) {
      const auto at = screen(dust[k][0], dust[k][1], dust[k][2]);
      EXPECT_EQ(shalf(pt + 12 * k + 8), at.first) << "frame " << f << " dust " << k;
      EXPECT_EQ(shalf(pt + 12 * k + 10), at.second) << "frame " << f << " dust " << k;
    }
  }

  u32 e = 0, particles = 0, cells = 0;
  std::array<u16, 4> side_palette{};
  const std::array<s32, 3> bolt_from{kCx - 700, -900, kCz + 300},
      bolt_to{kCx + 650, -150, kCz - 200};
};

TEST_F(EffectsPicture, ThirtyFramesOfBurstsBoltTrailsAndDust) {
  for (u32 f = 0; f < 30; ++f) {
    if (f + 1 < 30) {
      // Each frame's table starts empty; the last one is kept for the picture.
      set(kOt, kTerminator);
      for (u32 k = 1; k < kOtEntries; ++k) set(kOt + 4 * k, (kOt + 4 * (k - 1)) & 0xFFFFFF);
    }
    if (f + 1 == 30) {
      set(kOt, kTerminator);
      for (u32 k = 1; k < kOtEntries; ++k) set(kOt + 4 * k, (kOt + 4 * (k - 1)) & 0xFFFFFF);
    }
    frame(f);
  }
  u32 trails = 0, falling = 0, sparks = 0;
  for (u32 i = 0; i < 60; ++i) {
    const u32 s = sparkle_at(i);
    if (byte(s + sparkle::kActive) == 0) continue;
    trails += byte(s + sparkle::kType) == 1;
    falling += byte(s + sparkle::kType) == 0;
  }
  for (u32 i = 0; i < 96; ++i) sparks += shalf(word(e + emitter::kSparks) + 80 * i + 6) != 0;
  EXPECT_EQ(trails, 14u);  // the last seven frames of each of the two chains
  EXPECT_GE(falling, 1u);
  EXPECT_GE(sparks, 1u);

  gpu_picture::PictureMemory pic{kWidth, kHeight};
  pic.load_backdrop(
      [](u32 x, u32 y) { return static_cast<u16>(0x0842 + ((x / 32 + y / 32) % 2) * 0x0421); });
  load_bank(pic);
  auto ram = module.memory();
  qel_gpu::reference::DrawState tiles;
  tiles.tiles = true;  // the dust
  const u32 drawn =
      pic.draw_reference_list(ram, kOt + 4 * (kOtEntries - 1), kOtEntries + 2000, tiles);
  EXPECT_GT(drawn, 60u);
  pic.expect_golden(
      std::filesystem::path(QEL_ARENA_SCENE_EFFECTS_GOLDEN_DIR) / "arena_effects_frames.png",
      [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
  pic.draw_module(ram, kOt + 4 * (kOtEntries - 1));
  EXPECT_EQ(pic.differing(), 0u);
}

}  // namespace
}  // namespace arena_effects_picture_test
}  // namespace arena_scene_effects_test
