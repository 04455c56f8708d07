// The slot highlights: rings made, kept and destroyed per slot of the mask, the acting member's
// pulse kept, replaced or ended, the pulse's and ring's per-frame throb, and the ring's draw:
// the matrix it leaves in the coprocessor for the object drawer, against one composed here.
#include <array>
#include <cmath>

#include "battle/global_addresses.h"
#include "battle_hud_fixture.h"
#include "battle_hud_rings_model.h"
#include "gte/gte.h"
#include "sprite/global_addresses.h"
#include "system/global_addresses.h"

namespace battle_hud_test {
namespace {

constexpr u32 kSinTable = game_globals::system_cossin_tbl;
constexpr u32 kAreaSprites = game_globals::battle_area + 35980,
              kAreaTasks = game_globals::battle_area + 36024,
              kActingSlot = game_globals::battle_acting_slot;
constexpr u32 kCurrentPulse = game_globals::battle_current_slot_pulse,
              kMask = game_globals::battle_highlight_slot_mask;
constexpr u32 kSprites = 0x80188000, kSpriteTasks = 0x80187000;
constexpr u32 kRingUpdateCode = 0x800BCFAC;
// Sprite and task fields.
constexpr u32 kRed = 40, kColourFlags = 43, kHeight = 54;
constexpr u32 kTaskOwner = 0, kTaskData = 4, kTaskUpdate = 8, kTaskDestroy = 12, kTaskLink = 20;
// SlotRing and SlotPulse.
constexpr u32 kRingSprite = 56, kRingPosition = 60, kRingAngles = 76, kRingLift = 84;
constexpr u32 kRingTimer = 88, kRingPackets = 92, kRingObject = 100;
constexpr u32 kPulseSprite = 28, kPulseTimer = 32, kPulseSlot = 36;
// The ring's draw.
constexpr u32 kViewMatrix = game_globals::sprite_view_matrix,
              kSpriteOtBase = game_globals::sprite_ot,
              kDrawBuffer = game_globals::battle_drawing_buffer_byte;
constexpr u32 kGteControl = gte::kControl, kGteH = 26;
constexpr u32 kOtAddress = 0x80170000;

u32 sprite(u32 n) { return kSprites + 180 * n; }
u32 sprite_task(u32 n) { return kSpriteTasks + 32 * n; }

// The throb's level as the rule gives it: 128 + ((s + 4096) >> 6), 255 past the top.
u8 level(s32 s) {
  const s32 v = 128 + ((s + 4096) >> 6);
  return static_cast<u8>(std::min(v, 255));
}

class BattleHudRings : public BattleHud {
 protected:
  void SetUp() override {
    BattleHud::SetUp();
    for (u32 i = 0; i < 4096; ++i) set(kSinTable + 4 * i, sine_table_entry(i));
    set(kLiveTasks, 0);
    set(kCurrentPulse, 0);
    for (u32 n = 0; n < 11; ++n) {
      std::memset(memory + sprite(n), 0, 180);
      set(sprite(n), (100 + n) << 16);
      set(sprite(n) + 4, static_cast<u32>(-20 - static_cast<s32>(n)) << 16 | 0x8000);
      set(sprite(n) + 8, (300 + 2 * n) << 16);
      memory[sprite(n) + kColourFlags] = 0x2D;
      set_half(sprite(n) + kHeight, static_cast<u16>(40 + n));
      std::memset(memory + sprite_task(n), 0, 32);
      set(sprite_task(n) + kTaskData, sprite(n));
      set(kAreaSprites + 4 * n, sprite(n));
      // Slot 6 has no sprite task.
      set(kAreaTasks + 4 * n, n == 6 ? 0 : sprite_task(n));
    }
    memory[kActingSlot] = 1;
    clear_log();
  }
  u32 ring_of(u32 n) const {
    const u32 count = word(kLiveTasks);
    for (u32 i = 0; i < count; ++i) {
      const u32 t = word(kLiveTasks + 4 + 4 * i);
      if (word(t + kTaskOwner) == sprite_task(n) && word(t + kTaskUpdate) == kRingUpdateCode) {
        return t;
      }
    }
    return 0;
  }
  u32 rings() const {
    u32 mask = 0;
    for (u32 n = 0; n < 11; ++n) mask |= (ring_of(n) != 0 ? 1u : 0u) << n;
    return mask;
  }
  u32 pulse() const { return word(kCurrentPulse); }
};

TEST_F(BattleHudRings, AMaskMakesARingPerSlotWithATaskAndThePulse) {
  call(kHighlight, {0x07C3});  // slots 0, 1, 6 to 10
  EXPECT_EQ(half(kMask), 0x07C3);
  EXPECT_EQ(rings(), 0x0783u) << "slot 6 has no sprite task";
  const u32 r = ring_of(7);
  EXPECT_EQ(word(r + kRingSprite), sprite(7));
  EXPECT_EQ(word(r + kRingLift), 47u);
  EXPECT_EQ(word(r + kTaskLink) >> 31, 0u) << "the active bit cleared";
  EXPECT_EQ(word(r + kTaskDestroy), 0x800BD024u);
  EXPECT_EQ(word(r + 28 + kTaskUpdate), 0x800BCEACu) << "the draw node";
  EXPECT_EQ(word(r + kRingObject), 0x8001C76Cu + 12);
  const u32 packets = word(r + kRingPackets);
  EXPECT_EQ(word(r + kRingPackets + 4), packets + kRingPacketBytes);
  EXPECT_EQ(std::memcmp(memory + packets, memory + packets + kRingPacketBytes, kRingPacketBytes),
            0);
  EXPECT_EQ(byte(packets + 5), 36) << "the built packets";
  // The ring's first update: the centre above the head, the first level, the spin.
  EXPECT_EQ(static_cast<s32>(word(r + kRingPosition)), 107);
  EXPECT_EQ(static_cast<s32>(word(r + kRingPosition + 4)), -27 - 47 - 32) << "the high half";
  EXPECT_EQ(static_cast<s32>(word(r + kRingPosition + 8)), 314);
  EXPECT_EQ(word(r + kRingTimer), 1u);
  EXPECT_EQ(shalf(r + kRingAngles + 2), 16);
  for (u32 c = 0; c < 3; ++c) EXPECT_EQ(byte(sprite(7) + kRed + c), 198);
  EXPECT_EQ(byte(sprite(7) + kColourFlags), 0x2C);
  // The pulse on the acting slot.
  const u32 p = pulse();
  ASSERT_NE(p, 0u);
  EXPECT_EQ(word(p + kTaskOwner), sprite_task(1));
  EXPECT_EQ(word(p + kTaskUpdate), 0x800BCBB4u);
  EXPECT_EQ(word(p + kTaskDestroy), 0x800BCB54u);
  EXPECT_EQ(word(p + kTaskLink) >> 31, 0u);
  EXPECT_EQ(word(p + kPulseSprite), sprite(1));
  EXPECT_EQ(word(p + kPulseTimer), 0u);
  EXPECT_EQ(word(p + kPulseSlot), 1u);
}

TEST_F(BattleHudRings, TheSameMaskKeepsRingsTimersAndPulse) {
  call(kHighlight, {0x0011});
  const u32 r = ring_of(4), p = pulse();
  set(r + kRingTimer, 17);
  set(p + kPulseTimer, 9);
  clear_log();
  call(kHighlight, {0x0011});
  EXPECT_TRUE(logged({kTagTaskMade, kTagTaskUnlinked}).empty());
  EXPECT_EQ(ring_of(4), r);
  EXPECT_EQ(word(r + kRingTimer), 17u);
  EXPECT_EQ(pulse(), p);
  EXPECT_EQ(word(p + kPulseTimer), 9u);
  // A changed mask: slot 4's ring goes, slot 2 gets one, slot 0's stays.
  call(kHighlight, {0x0005});
  EXPECT_EQ(rings(), 0x0005u);
  EXPECT_EQ(byte(sprite(4) + kColourFlags) & 1, 1) << "the destroyed ring's sprite unshaded";
}

TEST_F(BattleHudRings, BitsAboveTheSlotsMakeNoRings) {
  call(kHighlight, {0xF800});
  EXPECT_EQ(rings(), 0u);
  EXPECT_NE(pulse(), 0u) << "a non-zero mask still marks the acting slot";
}

TEST_F(BattleHudRings, MaskZeroEndsEverythingAndASecondChangesNothing) {
  call(kHighlight, {0x0403});
  const u32 r0 = ring_of(0), p = pulse();
  const u32 packets = word(r0 + kRingPackets);
  clear_log();
  call(kHighlight, {0});
  EXPECT_EQ(rings(), 0u);
  EXPECT_EQ(pulse(), 0u);
  EXPECT_EQ(word(kLiveTasks), 0u);
  for (const u32 n : {0u, 1u, 10u}) EXPECT_EQ(byte(sprite(n) + kColourFlags), 0x2D) << n;
  const auto frees = logged({kTagFree});
  std::vector<u32> freed;
  for (const Call& c : frees) freed.push_back(c.args[0]);
  EXPECT_NE(std::find(freed.begin(), freed.end(), p), freed.end()) << "the pulse freed";
  EXPECT_NE(std::find(freed.begin(), freed.end(), r0), freed.end()) << "the ring freed";
  const auto later = logged({kTagFreeLater});
  ASSERT_FALSE(later.empty());
  EXPECT_EQ(later[0].args[0], packets);
  EXPECT_EQ(logged({kTagTaskOwnedDestroyed}).size(), 3u);
  clear_log();
  call(kHighlight, {0});
  EXPECT_TRUE(logged({kTagFree, kTagFreeLater, kTagTaskUnlinked, kTagTaskMade}).empty());
  call(kPulseDestroy);
  EXPECT_TRUE(logged({kTagFree}).empty()) << "no pulse to end";
}

TEST_F(BattleHudRings, ANewActingSlotReplacesThePulse) {
  call(kHighlight, {0x0001});
  const u32 old = pulse();
  memory[kActingSlot] = 2;
  call(kHighlight, {0x0001});
  EXPECT_EQ(byte(sprite(1) + kColourFlags), 0x2D) << "the old actor's colour restored";
  const u32 p = pulse();
  ASSERT_NE(p, 0u);
  EXPECT_EQ(word(p + kTaskOwner), sprite_task(2));
  EXPECT_EQ(word(p + kPulseSlot), 2u);
  EXPECT_EQ(byte(sprite(2) + kColourFlags), 0x2C);
  const auto unlinked = logged({kTagTaskUnlinked});
  ASSERT_FALSE(unlinked.empty());
  EXPECT_EQ(unlinked[0].args[0], old);
  // An acting slot without a sprite task ends the pulse and makes none.
  memory[kActingSlot] = 6;
  call(kHighlight, {0x0001});
  EXPECT_EQ(pulse(), 0u);
}

// The throbs over frames against the rule: the ring's grey level from the sine of 64 a frame,
// the pulse's red from the sine and its green and blue from the cosine.
TEST_F(BattleHudRings, ThrobsFollowTheSineAndCosine) {
  call(kHighlight, {0x0008});
  const u32 r = ring_of(3), p = pulse();
  for (u32 frame = 0; frame < 80; ++frame) {
    set(sprite(3) + 4, static_cast<u32>(frame) << 16);
    call(kRingUpdate, {r});
    const s32 angle = static_cast<s32>((frame + 2) * 64) & 4095;
    const u8 grey = level(static_cast<s16>(word(kSinTable + 4 * angle)));
    for (u32 c = 0; c < 3; ++c) ASSERT_EQ(byte(sprite(3) + kRed + c), grey) << frame;
    ASSERT_EQ(static_cast<s32>(word(r + kRingPosition + 4)), static_cast<s32>(frame) - 43 - 32)
        << frame;
    ASSERT_EQ(shalf(r + kRingAngles + 2), static_cast<s16>(16 * (frame + 2)));
    call(kPulseUpdate, {p});
    const s32 a = static_cast<s32>(frame * 64) & 4095;
    const u32 entry = word(kSinTable + 4 * a);
    ASSERT_EQ(byte(sprite(1) + kRed), level(static_cast<s16>(entry))) << frame;
    ASSERT_EQ(byte(sprite(1) + kRed + 1), level(static_cast<s16>(entry >> 16))) << frame;
    ASSERT_EQ(byte(sprite(1) + kRed + 2), level(static_cast<s16>(entry >> 16))) << frame;
    ASSERT_EQ(word(p + kPulseTimer), frame + 1);
  }
  // A quarter turn puts the sine at its top: 255.
  set(r + kRingTimer, 15);
  call(kRingUpdate, {r});
  EXPECT_EQ(byte(sprite(3) + kRed), 255);
}

class BattleHudRingDraw : public BattleHudRings {
 protected:
  void put_view(const Mat& v) {
    for (u32 i = 0; i < 3; ++i) {
      for (u32 j = 0; j < 3; ++j) {
        set_half(kViewMatrix + 6 * i + 2 * j, static_cast<u16>(v.m[i][j]));
      }
      set(kViewMatrix + 20 + 4 * i, static_cast<u32>(v.t[i]));
    }
  }
  // The registers the drawer found: rotation rows from control 0-4, translation from 5-7.
  Mat drawn() const {
    std::array<s32, 9> e{};
    for (u32 k = 0; k < 9; ++k) {
      const u32 w = word(kRingDrawn + 20 + 4 * (k / 2));
      e[k] = static_cast<s16>(k % 2 == 0 ? w : w >> 16);
    }
    Mat r;
    for (u32 k = 0; k < 9; ++k) r.m[k / 3][k % 3] = e[k];
    for (u32 i = 0; i < 3; ++i) r.t[i] = static_cast<s32>(word(kRingDrawn + 40 + 4 * i));
    return r;
  }
  s16 sine(s32 a) const { return static_cast<s16>(word(kSinTable + 4 * (a & 4095))); }
  s16 cosine(s32 a) const { return static_cast<s16>(word(kSinTable + 4 * (a & 4095)) >> 16); }
};

// The view turned a quarter about z and moved, so that composing in the wrong order or dropping
// the view shows. Each row: projection distance, view depth, the ring's centre and spin, the
// drawing buffer, and the scale the rule gives (worked by hand: (2^24 / ((H << 12) / tz)) / 2).
struct DrawCase {
  u32 h;
  s32 view_z;
  s32 x, y, z;
  s16 spin;
  u32 buffer;
  s32 scale;
  const char* what;
};

TEST_F(BattleHudRingDraw, TheMatrixKeepsTheRingOneSizeOnScreen) {
  const DrawCase cases[] = {
      {256, 0, 40, -60, 512, 0, 0, 4096, "tz 512: half the model's size, no turn"},
      {256, 300, 40, -60, 724, 1024, 1, 8192, "tz 1024, a quarter turn, buffer 1"},
      {256, 0, 7, 9, 0, 512, 0, 8, "on the projection plane: as if at distance 1"},
      {256, 2000000, 0, 0, 0, 0, 1, 0, "too far: the scale vanishes"},
      {300, 0, 0, 0, 7, 256, 0, 47, "tz 7"},
      {300, -20, 0, 0, 13, 256, 1, -47, "tz -7: the halving rounds toward zero"},
  };
  Mat view;
  view.m = {{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}};
  call(kHighlight, {0x0020});
  const u32 r = ring_of(5);
  ASSERT_NE(r, 0u);
  set(kSpriteOtBase, kOtAddress);
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.what);
    view.t = {-15, 25, c.view_z};
    put_view(view);
    set(kGteControl + 4 * kGteH, c.h);
    set(kDrawBuffer, c.buffer);
    set(r + kRingPosition, static_cast<u32>(c.x));
    set(r + kRingPosition + 4, static_cast<u32>(c.y));
    set(r + kRingPosition + 8, static_cast<u32>(c.z));
    set_half(r + kRingAngles + 2, static_cast<u16>(c.spin));
    set(kRingDrawCount, 0);
    call(kRingDraw, {r + 28});
    ASSERT_EQ(word(kRingDrawCount), 1u);
    EXPECT_EQ(word(kRingDrawn), word(r + kRingObject));
    EXPECT_EQ(word(kRingDrawn + 4), word(r + kRingPackets + 4 * c.buffer));
    EXPECT_EQ(word(kRingDrawn + 8), kOtAddress);
    EXPECT_EQ(word(kRingDrawn + 12), 0u) << "no depth offset";
    EXPECT_EQ(word(kRingDrawn + 16), 0u) << "no blend";
    Mat placed = about_y(sine(c.spin), cosine(c.spin));
    placed.t = {c.x, c.y, c.z};
    Mat want = compose(view, placed);
    for (auto& row : want.m) {
      for (s32& e : row) e = static_cast<s32>((s64{e} * c.scale) >> 12);
    }
    const Mat got = drawn();
    EXPECT_EQ(got.m, want.m);
    EXPECT_EQ(got.t, want.t);
  }
}

// The highlights as the rules describe them, frame by frame: which slots have rings with their
// throb counters and spins, the pulse's slot and counter, and each sprite's unshaded bit in the
// order the highlight call touches them (pulse first, then rings by slot).
struct HighlightModel {
  struct Ring {
    bool live = false;
    s32 tick = 0, spin = 0, lift = 0;
  };
  std::array<Ring, 11> rings{};
  s32 pulse_slot = -1, pulse_tick = 0;
  std::array<bool, 11> unshaded{};

  HighlightModel() { unshaded.fill(true); }

  void highlight(u32 mask, u32 acting, const std::array<bool, 11>& has_task,
                 const std::array<s32, 11>& heights) {
    if (mask == 0 || pulse_slot != static_cast<s32>(acting)) {
      if (pulse_slot >= 0) unshaded[static_cast<u32>(pulse_slot)] = true;
      pulse_slot = -1;
      if (mask != 0 && acting < 11 && has_task[acting]) {
        pulse_slot = static_cast<s32>(acting);
        pulse_tick = 0;
        unshaded[acting] = false;
      }
    }
    for (u32 n = 0; n < 11; ++n) {
      if (!has_task[n]) continue;
      Ring& r = rings[n];
      if ((mask >> n & 1) != 0 && !r.live) {
        r = {true, 0, 0, heights[n]};
        unshaded[n] = false;
        update(n);
      } else if ((mask >> n & 1) == 0 && r.live) {
        r.live = false;
        unshaded[n] = true;
      }
    }
  }
  void update(u32 n) {
    rings[n].tick += 1;
    rings[n].spin += 16;
  }
};

// Three hundred frames of updates and draws while the sprites walk and the view turns, the mask
// and the acting member changing along the way; every frame each sprite's colour and unshaded
// bit, each ring's centre and spin, and the matrix each ring's draw leaves for the object
// drawer, against the model.
TEST_F(BattleHudRingDraw, ThreeHundredFramesFollowTheModel) {
  struct Change {
    u32 frame, mask, acting;
  };
  const Change changes[] = {{0, 0x0213, 1}, {60, 0x0213, 1},   {100, 0x0486, 1}, {150, 0x0486, 4},
                            {200, 0, 4},    {210, 0x07FF, 10}, {260, 0x0001, 0}};
  std::array<bool, 11> has_task{};
  std::array<s32, 11> heights{};
  for (u32 n = 0; n < 11; ++n) {
    has_task[n] = n != 6;
    heights[n] = 40 + static_cast<s32>(n);
  }
  HighlightModel model;
  set(kSpriteOtBase, kOtAddress);
  set(kGteControl + 4 * kGteH, 320);
  const u8* colour = nullptr;
  u32 next_change = 0;
  for (u32 frame = 0; frame < 300; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    if (next_change < std::size(changes) && changes[next_change].frame == frame) {
      const Change& c = changes[next_change++];
      memory[kActingSlot] = static_cast<u8>(c.acting);
      call(kHighlight, {c.mask});
      model.highlight(c.mask, c.acting, has_task, heights);
    }
    // The sprites walk; the heap blocks' colours are what the tasks last wrote.
    for (u32 n = 0; n < 11; ++n) {
      set(sprite(n), (100 + 3 * n + frame) << 16 | 0x4000);
      set(sprite(n) + 4, static_cast<u32>(-static_cast<s32>(frame % 37)) << 16);
      set(sprite(n) + 8, (900 + 20 * n) << 16);
    }
    for (u32 n = 0; n < 11; ++n) {
      if (!model.rings[n].live) continue;
      ASSERT_NE(ring_of(n), 0u) << n;
      call(kRingUpdate, {ring_of(n)});
      model.update(n);
    }
    if (model.pulse_slot >= 0) {
      ASSERT_EQ(word(pulse() + kPulseSlot), static_cast<u32>(model.pulse_slot));
      call(kPulseUpdate, {pulse()});
    }
    ASSERT_EQ(rings(), [&] {
      u32 m = 0;
      for (u32 n = 0; n < 11; ++n) m |= (model.rings[n].live ? 1u : 0u) << n;
      return m;
    }());
    for (u32 n = 0; n < 11; ++n) {
      colour = memory + sprite(n) + kRed;
      ASSERT_EQ(colour[3] & 1, model.unshaded[n] ? 1 : 0) << "slot " << n;
      if (static_cast<s32>(n) == model.pulse_slot) {
        const s32 a = model.pulse_tick * 64;
        ASSERT_EQ(colour[0], level(sine(a))) << n;
        ASSERT_EQ(colour[1], level(cosine(a))) << n;
        ASSERT_EQ(colour[2], level(cosine(a))) << n;
      } else if (model.rings[n].live) {
        const u8 grey = level(sine(model.rings[n].tick * 64));
        for (u32 c = 0; c < 3; ++c) ASSERT_EQ(colour[c], grey) << n;
      }
    }
    if (model.pulse_slot >= 0) ++model.pulse_tick;
    // The draws, the view turning about y and backing away, the buffers alternating.
    Mat view = about_y(sine(static_cast<s32>(frame) * 8), cosine(static_cast<s32>(frame) * 8));
    view.t = {-30 + static_cast<s32>(frame % 50), 12, 200 + 2 * static_cast<s32>(frame)};
    put_view(view);
    const u32 buffer = frame & 1;
    set(kDrawBuffer, buffer);
    for (u32 n = 0; n < 11; ++n) {
      if (!model.rings[n].live) continue;
      const HighlightModel::Ring& m = model.rings[n];
      const u32 r = ring_of(n);
      const s32 centre[3] = {100 + 3 * static_cast<s32>(n) + static_cast<s32>(frame),
                             -static_cast<s32>(frame % 37) - m.lift - 32,
                             900 + 20 * static_cast<s32>(n)};
      for (u32 k = 0; k < 3; ++k)
        ASSERT_EQ(static_cast<s32>(word(r + kRingPosition + 4 * k)), centre[k]);
      ASSERT_EQ(shalf(r + kRingAngles + 2), static_cast<s16>(m.spin));
      set(kRingDrawCount, 0);
      call(kRingDraw, {r + 28});
      ASSERT_EQ(word(kRingDrawCount), 1u);
      ASSERT_EQ(word(kRingDrawn + 4), word(r + kRingPackets) + kRingPacketBytes * buffer);
      Mat placed = about_y(sine(m.spin), cosine(m.spin));
      placed.t = {centre[0], centre[1], centre[2]};
      Mat want = compose(view, placed);
      // The screen-size rule: (2^24 / ((H << 12) / tz)) / 2, both divisions toward zero.
      const s32 per_depth = (320 << 12) / want.t[2];
      const s32 scale = (0x1000000 / per_depth) / 2;
      for (auto& row : want.m) {
        for (s32& e : row) e = static_cast<s32>((s64{e} * scale) >> 12);
      }
      const Mat got = drawn();
      ASSERT_EQ(got.m, want.m) << "slot " << n;
      ASSERT_EQ(got.t, want.t) << "slot " << n;
    }
  }
  EXPECT_EQ(model.pulse_slot, 0);
  EXPECT_EQ(model.pulse_tick, 40);
}

}  // namespace
}  // namespace battle_hud_test
