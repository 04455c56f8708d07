// The slot highlights' picture: two rings spinning above their slots, seen from above at a
// slant, with the real object drawer linking the ring model's packets into the sprite table,
// over three stand-in bodies for the slot sprites (flat quads the test tints with the colours
// the ring and pulse tasks left, since the sprite drawer is not in this module): the middle one
// the acting member's pulse, the outer two the rings' throb. The golden is the host model's
// drawing: each ring's matrix composed by the rules, its corners projected by the coprocessor
// model, the facing quads kept, drawn by the reference rasteriser; the module's table handed to
// the GPU device gives the same video memory pixel for pixel.
#include <array>
#include <cmath>
#include <filesystem>

#include "battle/global_addresses.h"
#include "battle_hud_fixture.h"
#include "battle_hud_rings_model.h"
#include "field/global_addresses.h"
#include "gte/gte.h"
#include "qel_gpu_reference/commands.h"
#include "qel_testkit/battle/objects.h"
#include "qel_testkit/battle/state_dump.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/gte/gte/gte_reference.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_hud_test {
namespace battle_hud_rings_picture_test {
namespace {

namespace kit = qel_testkit::battle;
using Packet = std::vector<u32>;
using namespace gpu_picture::words;

constexpr u32 kWidth = 192, kHeight = 128;
constexpr u32 kSinTable = game_globals::system_cossin_tbl;
constexpr u32 kAreaSprites = game_globals::battle_area + 35980,
              kAreaTasks = game_globals::battle_area + 36024,
              kActingSlot = game_globals::battle_acting_slot;
constexpr u32 kSprites = 0x80188000, kSpriteTasks = 0x80187000;
constexpr u32 kRingModel = game_globals::battle_ring_model,
              kViewMatrix = game_globals::sprite_view_matrix,
              kOtDepthShift = game_globals::field_model_ot_depth_shift;
constexpr u32 kSpriteOtBase = game_globals::sprite_ot,
              kDrawBuffer = game_globals::battle_drawing_buffer_byte;
constexpr u32 kGteControl = gte::kControl;
constexpr u32 kOfx = 24, kOfy = 25, kH = 26, kZsf4 = 30;
constexpr u32 kTable = 0x80140000, kEntries = 4096;
constexpr u32 kBodies = 0x80150000, kBodyBytes = 40;
constexpr u32 kRingTimer = 88, kRingAngles = 76, kRingPosition = 60;
constexpr u32 kTaskOwner = 0, kTaskUpdate = 8;
constexpr s32 kProjection = 320, kViewDepth = 600;
constexpr s32 kTilt = 640;  // the view's slant about x, 4,096 a turn
constexpr u32 kFrames = 21;
constexpr s32 kSlotX[3] = {-100, 0, 100};
constexpr u32 kSegments = 16;
constexpr s16 kOuter = 48, kInner = 34;

u32 sprite(u32 n) { return kSprites + 180 * n; }
u32 sprite_task(u32 n) { return kSpriteTasks + 32 * n; }

// The ring model: an annulus of sixteen segments in the ground's plane, each segment twice (both
// windings, so one side always faces), the outer corners brighter than the inner, the colour
// stepping round the ring so that its spin shows.
std::vector<kit::TmdVector> ring_vertices() {
  std::vector<kit::TmdVector> v;
  for (u32 i = 0; i < kSegments; ++i) {
    const double a = 2 * M_PI * i / kSegments;
    for (const s16 r : {kOuter, kInner}) {
      v.push_back({static_cast<s16>(std::lround(r * std::cos(a))), 0,
                   static_cast<s16>(std::lround(r * std::sin(a)))});
    }
  }
  return v;
}

std::vector<kit::TmdPrimitive> ring_primitives() {
  std::vector<kit::TmdPrimitive> p;
  for (u32 i = 0; i < kSegments; ++i) {
    const u16 o0 = static_cast<u16>(2 * i), i0 = static_cast<u16>(2 * i + 1);
    const u16 o1 = static_cast<u16>(2 * ((i + 1) % kSegments)), i1 = static_cast<u16>(o1 + 1);
    const u8 r = static_cast<u8>(i % 2 == 0 ? 250 : 60), g = static_cast<u8>(40 + 12 * i);
    const u8 b = static_cast<u8>(230 - 12 * i);
    const std::array<u8, 3> bright{r, g, b};
    const std::array<u8, 3> dim{static_cast<u8>(r / 2), static_cast<u8>(g / 2),
                                static_cast<u8>(b / 2)};
    for (const bool flipped : {false, true}) {
      kit::TmdPrimitive q;
      q.kind = {.lit = false, .gouraud = true, .quad = true, .textured = false};
      q.vertices =
          flipped ? std::array<u16, 4>{o1, o0, i1, i0} : std::array<u16, 4>{o0, o1, i0, i1};
      q.colors = {bright, bright, dim, dim};
      p.push_back(q);
    }
  }
  return p;
}

class BattleHudRingsPicture : public BattleHud {
 protected:
  void SetUp() override {
    BattleHud::SetUp();
    for (u32 i = 0; i < 4096; ++i) set(kSinTable + 4 * i, sine_table_entry(i));
    set(kLiveTasks, 0);
    set(game_globals::battle_current_slot_pulse, 0);
    for (u32 n = 0; n < 11; ++n) {
      std::memset(memory + sprite(n), 0, 180);
      std::memset(memory + sprite_task(n), 0, 32);
      set(sprite_task(n) + 4, sprite(n));
      set(kAreaSprites + 4 * n, sprite(n));
      set(kAreaTasks + 4 * n, n < 3 ? sprite_task(n) : 0);
      memory[sprite(n) + 43] = 1;
    }
    for (u32 n = 0; n < 3; ++n) {
      set(sprite(n), static_cast<u32>(kSlotX[n]) << 16);
      set(sprite(n) + 8, 0);
      set_half(sprite(n) + 54, static_cast<u16>(30 + 4 * n));
    }
    const auto tmd = kit::build_tmd(ring_vertices(), {}, ring_primitives());
    std::memcpy(memory + kRingModel, tmd.data(), tmd.size());
    set(kOtDepthShift, 0);
    control(kOfx, (kWidth / 2) << 16);
    control(kOfy, (kHeight / 2 + 8) << 16);
    control(kH, kProjection);
    control(kZsf4, 1024);
    // The view: a slant about x, the slots ahead.
    view.m = {{{4096, 0, 0}, {0, cosine(kTilt), -sine(kTilt)}, {0, sine(kTilt), cosine(kTilt)}}};
    view.t = {0, 0, kViewDepth};
    for (u32 i = 0; i < 3; ++i) {
      for (u32 j = 0; j < 3; ++j) {
        set_half(kViewMatrix + 6 * i + 2 * j, static_cast<u16>(view.m[i][j]));
      }
      set(kViewMatrix + 20 + 4 * i, static_cast<u32>(view.t[i]));
    }
    // A reversed table: each entry links to the one below it, entry 0 ends the list.
    set(kSpriteOtBase, kTable);
    set(kTable, 0x00FFFFFF);
    for (u32 i = 1; i < kEntries; ++i) set(kTable + 4 * i, (kTable + 4 * (i - 1)) & 0xFFFFFF);
    pic.load_backdrop([](u32 x, u32 y) {
      return static_cast<u16>(((x / 12 + y / 12) % 2 ? 5 : 2) | (3 + y / 10) << 5 |
                              (6 + x / 16) << 10);
    });
  }
  void control(u32 reg, u32 v) { set(kGteControl + 4 * reg, v); }
  s16 sine(s32 a) const { return static_cast<s16>(word(kSinTable + 4 * (a & 4095))); }
  s16 cosine(s32 a) const { return static_cast<s16>(word(kSinTable + 4 * (a & 4095)) >> 16); }
  u32 ring_of(u32 n) const {
    for (u32 i = 0; i < word(kLiveTasks); ++i) {
      const u32 t = word(kLiveTasks + 4 + 4 * i);
      if (word(t + kTaskOwner) == sprite_task(n) && word(t + kTaskUpdate) == 0x800BCFAC) return t;
    }
    return 0;
  }

  // The ring's matrix by the rules, its quads projected by the coprocessor model; the facing
  // ones as the packets the console would draw.
  void model_ring(s32 cx, s32 cy, s32 cz, s16 spin, std::vector<Packet>& out) const {
    Mat placed;
    placed = about_y(sine(spin), cosine(spin));
    placed.t = {cx, cy, cz};
    Mat m = compose(view, placed);
    const s32 scale = (0x1000000 / ((kProjection << 12) / m.t[2])) / 2;
    for (auto& row : m.m) {
      for (s32& e : row) e = static_cast<s32>((s64{e} * scale) >> 12);
    }
    gte_test::GteState g;
    const auto pack = [](s32 lo, s32 hi) {
      return static_cast<u32>(static_cast<u16>(lo)) | static_cast<u32>(static_cast<u16>(hi)) << 16;
    };
    g.regs[32 + 0] = pack(m.m[0][0], m.m[0][1]);
    g.regs[32 + 1] = pack(m.m[0][2], m.m[1][0]);
    g.regs[32 + 2] = pack(m.m[1][1], m.m[1][2]);
    g.regs[32 + 3] = pack(m.m[2][0], m.m[2][1]);
    g.regs[32 + 4] = static_cast<u32>(m.m[2][2]);
    for (u32 i = 0; i < 3; ++i) g.regs[32 + 5 + i] = static_cast<u32>(m.t[i]);
    g.regs[32 + kOfx] = (kWidth / 2) << 16;
    g.regs[32 + kOfy] = (kHeight / 2 + 8) << 16;
    g.regs[32 + kH] = kProjection;
    const auto vertices = ring_vertices();
    const auto load = [&](u32 slot, const kit::TmdVector& v) {
      g.regs[2 * slot] = pack(v.x, v.y);
      g.regs[2 * slot + 1] = static_cast<u32>(v.z);
    };
    for (const kit::TmdPrimitive& q : ring_primitives()) {
      for (u32 k = 0; k < 3; ++k) load(k, vertices[q.vertices[k]]);
      gte_test::reference_execute(g, 0x00080030);  // the first three corners
      std::array<s32, 8> screen{};
      for (u32 k = 0; k < 3; ++k) {
        screen[2 * k] = static_cast<s16>(g.regs[12 + k]);
        screen[2 * k + 1] = static_cast<s16>(g.regs[12 + k] >> 16);
      }
      const auto& v = screen;
      const s64 winding = s64{v[0]} * v[3] + s64{v[2]} * v[5] + s64{v[4]} * v[1] -
                          s64{v[0]} * v[5] - s64{v[2]} * v[1] - s64{v[4]} * v[3];
      if (winding <= 0) continue;
      load(0, vertices[q.vertices[3]]);
      gte_test::reference_execute(g, 0x00080001);  // the fourth
      screen[6] = static_cast<s16>(g.regs[14]);
      screen[7] = static_cast<s16>(g.regs[14] >> 16);
      Packet p;
      for (u32 k = 0; k < 4; ++k) {
        const auto& col = q.colors[k];
        p.push_back(rgb(col[0], col[1], col[2]) | (k == 0 ? 0x39u << 24 : 0));
        p.push_back(xy(screen[2 * k], screen[2 * k + 1]));
      }
      out.push_back(p);
    }
  }

  Mat view;
  gpu_picture::PictureMemory pic{kWidth, kHeight};
};

// Rings over slots 0 and 2, slot 1 acting; twenty-one frames of the tasks, then one drawing.
TEST_F(BattleHudRingsPicture, RingsAndPulseDrawTheModelsGoldenPicture) {
  memory[kActingSlot] = 1;
  call(kHighlight, {0x0005});
  const u32 rings[2] = {ring_of(0), ring_of(2)};
  ASSERT_NE(rings[0], 0u);
  ASSERT_NE(rings[1], 0u);
  const u32 pulse = word(game_globals::battle_current_slot_pulse);
  ASSERT_NE(pulse, 0u);
  for (u32 f = 1; f < kFrames; ++f) {
    for (const u32 r : rings) call(kRingUpdate, {r});
    call(kPulseUpdate, {pulse});
  }
  set(kDrawBuffer, 1);
  for (const u32 r : rings) call(kRingDraw, {r + 28});
  // The stand-in bodies in the table's last entry, drawn first, under the rings.
  std::vector<Packet> model;
  u32 link = word(kTable + 4 * (kEntries - 1));
  for (u32 n = 0; n < 3; ++n) {
    const u32 body = kBodies + kBodyBytes * n;
    const s32 x = static_cast<s32>(kWidth / 2) + kSlotX[n] * 8 / 15, y = 72;
    const u8* c = memory + sprite(n) + 40;
    const Packet p = {rgb(c[0], c[1], c[2]) | 0x28u << 24, xy(x - 12, y), xy(x + 12, y),
                      xy(x - 12, y + 40), xy(x + 12, y + 40)};
    set(body, 5u << 24 | link);
    for (u32 k = 0; k < 5; ++k) set(body + 4 + 4 * k, p[k]);
    link = body & 0xFFFFFF;
    model.insert(model.begin(), p);
  }
  set(kTable + 4 * (kEntries - 1), link);
  for (const u32 r : rings) {
    model_ring(static_cast<s32>(word(r + kRingPosition)),
               static_cast<s32>(word(r + kRingPosition + 4)),
               static_cast<s32>(word(r + kRingPosition + 8)), shalf(r + kRingAngles + 2), model);
  }
  ASSERT_EQ(model.size(), 3u + 2 * kSegments) << "one side of every segment faces";
  qel_gpu::reference::DrawState state;
  for (const Packet& p : model) {
    ASSERT_TRUE(qel_gpu::reference::draw_packet(pic.vram, p, state, pic.area()));
  }
  pic.expect_golden(std::filesystem::path(QEL_BATTLE_HUD_GOLDEN_DIR) / "battle_hud_rings.png",
                    [](const std::string& png) { return kit::digest_of(png); });

  auto ram = module.memory();
  pic.draw_module(ram, kTable + 4 * (kEntries - 1));
  EXPECT_EQ(pic.differing(), 0u);
}

}  // namespace
}  // namespace battle_hud_rings_picture_test
}  // namespace battle_hud_test
