// The effect slots and templates: the reset's defaults, a start's copy, pools and quads, the 65th
// start, stops with and without the kill, releases, the random draw and the clamped add.
#include <algorithm>

#include "field_effects_fixture.h"

namespace field_effects_test {
namespace {

using SlotsTest = EffectsTest;

TEST_F(SlotsTest, TheResetWritesTheDefaultsWithTheActorAndKeepsTheUnsetBytes) {
  for (u32 k = 0; k < 8; ++k) {
    std::vector<u8> noise(kTemplateBytes);
    for (u32 i = 0; i < kTemplateBytes; ++i) noise[i] = static_cast<u8>(0xA5 ^ (7 * i + k));
    std::memcpy(memory + template_address(k), noise.data(), kTemplateBytes);
  }
  set(kEditedTemplate, 9);
  reset(3);
  EXPECT_EQ(word(kEditedTemplate), 0u);
  for (u32 k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const Template t = edited(k);
    EXPECT_EQ(t.unused_00, 0);
    EXPECT_EQ(t.start_delay, 0);
    EXPECT_EQ(t.emit_frames, 128);
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(t.speed, 0x8000);
    EXPECT_EQ(t.spawn_offset, (Vec16{0, 0, 0, t.spawn_offset.pad}));
    EXPECT_EQ(t.aim_point, (Vec16{0, -1000, 0, t.aim_point.pad}));
    EXPECT_EQ(t.acceleration, (Vec16{0, 0, 0, t.acceleration.pad}));
    EXPECT_EQ(t.speed_factor, 1);
    EXPECT_EQ(t.spawn_radius, 0);
    EXPECT_EQ(t.aim_spread, 256);
    EXPECT_EQ(t.flags, 0);
    for (const auto& o : t.facing_offsets) EXPECT_EQ(o[0] | o[1], 0);
    EXPECT_EQ(t.draw_scale, 2048);
    EXPECT_EQ(t.actor, 3);
    EXPECT_EQ(t.sprite, 0);
    EXPECT_EQ(t.spawn_interval, 1);
    EXPECT_EQ(t.life, 28);
    EXPECT_EQ(t.particle_scale, (Vec16{456, 456, 456, t.particle_scale.pad}));
    EXPECT_EQ(t.scale_step, (Vec16{32, 32, 32, t.scale_step.pad}));
    EXPECT_EQ(std::vector<u8>(t.color, t.color + 3), (std::vector<u8>{128, 32, 0}));
    EXPECT_EQ(std::vector<s8>(t.color_step, t.color_step + 3), (std::vector<s8>{-4, -1, 0}));
    EXPECT_EQ(t.angle, 0);
    // Kept: the particles pointer, the unused bytes, the gear actor and node, the pads.
    const u32 a = template_address(k);
    for (const u32 kept : {0x2Cu, 0x2Du, 0x2Eu, 0x2Fu, 0x6Du, 0x71u, 0x72u, 0x73u, 0x74u, 0x75u,
                           0x12u, 0x1Au, 0x22u, 0x60u, 0x68u}) {
      EXPECT_EQ(byte(a + kept), static_cast<u8>(0xA5 ^ (7 * kept + k))) << "offset " << kept;
    }
  }
}

// Templates 1 and 4 in use, with pictures 2 and 5 and blend selectors 0 and 6.
void use_two_templates(EffectsTest& t) {
  t.edit(1, [](Template& e) {
    e.count = 3;
    e.sprite = 2;
    e.flags = 0x0000;
  });
  t.edit(4, [](Template& e) {
    e.count = 2;
    e.sprite = 5;
    e.flags = 0x0600;
  });
}

TEST_F(SlotsTest, AStartCopiesTheTemplatesAndPreparesEachUsedTemplatesQuads) {
  reset(2);
  use_two_templates(*this);
  start(2);
  ASSERT_EQ(state(0), 1);
  EXPECT_EQ(owner(0), 2);
  EXPECT_EQ(sword(kLastOwner), 2);
  // The copies are the templates, apart from the pools of the used ones.
  for (u32 k = 0; k < 8; ++k) {
    std::vector<u8> expected = bytes(template_address(k), kTemplateBytes);
    std::vector<u8> got = bytes(copy_address(0, k), kTemplateBytes);
    if (k == 1 || k == 4) {
      for (u32 i = 0x2C; i < 0x30; ++i) expected[i] = got[i];
      EXPECT_NE(copy(0, k).particles, 0u);
    }
    EXPECT_EQ(got, expected) << "copy " << k;
  }
  struct Case {
    u32 k, count, sprite, rate;
  };
  for (const Case c : {Case{1, 3, 2, 1}, Case{4, 2, 5, 3}}) {
    const auto w = sprite_words(c.sprite);
    const s16 left = static_cast<s16>((w[2] - w[0]) * 16),
              right = static_cast<s16>((w[2] + w[0]) * 16);
    const s16 top = static_cast<s16>((w[3] - w[1]) * 16),
              bottom = static_cast<s16>((w[3] + w[1]) * 16);
    for (u32 p = 0; p < c.count; ++p) {
      SCOPED_TRACE(::testing::Message() << "copy " << c.k << " particle " << p);
      const Particle q = particle(0, c.k, p);
      EXPECT_EQ(q.in_use, 0);
      EXPECT_EQ(q.corners[0], (Vec16{left, top, 0, q.corners[0].pad}));
      EXPECT_EQ(q.corners[1], (Vec16{right, top, 0, q.corners[1].pad}));
      EXPECT_EQ(q.corners[2], (Vec16{left, bottom, 0, q.corners[2].pad}));
      EXPECT_EQ(q.corners[3], (Vec16{right, bottom, 0, q.corners[3].pad}));
      const Quad& f = q.quads[0];
      EXPECT_EQ(f.tag >> 24, 9u);
      EXPECT_EQ(f.code, 0x2C | 2) << "a semi-transparent textured quad";
      EXPECT_EQ(f.r0, 128);
      EXPECT_EQ(f.g0, 128);
      EXPECT_EQ(f.b0, 128);
      EXPECT_EQ(f.u0, w[4]);
      EXPECT_EQ(f.v0, w[5] + 64);
      EXPECT_EQ(f.u1, w[6] - 1);
      EXPECT_EQ(f.v1, w[7] + 64);
      EXPECT_EQ(f.u2, w[8]);
      EXPECT_EQ(f.v2, w[9] + 63);
      EXPECT_EQ(f.u3, w[10] - 1);
      EXPECT_EQ(f.v3, w[11] + 63);
      // Texture page (960, 320), 4-bit, semi-transparency rate (selector + 1) & 3.
      EXPECT_EQ(f.tpage, (c.rate << 5) | (1 << 4) | 15);
      EXPECT_EQ(f.clut, (247 << 6) | (256 >> 4));
      EXPECT_EQ(std::memcmp(&q.quads[1], &q.quads[0], sizeof(Quad)), 0) << "both buffers alike";
    }
  }
  // A count-0 template owns no pool: its pointer stays as the template's.
  EXPECT_EQ(copy(0, 0).particles, edited(0).particles);
}

TEST_F(SlotsTest, StartsTakeTheLowestFreeSlotAndA65thStartsNothing) {
  reset(0);
  edit(0, [](Template& e) { e.count = 1; });
  for (s32 i = 0; i < 64; ++i) start(i % 4);
  ASSERT_EQ(active_slots(), 64u);
  const auto states = bytes(kSlotStates, 64), owners = bytes(kSlotOwners, 128);
  const auto blocks = bytes(kSlotEmitters, 256);
  set(kLastOwner, 77);
  start(3);
  EXPECT_EQ(bytes(kSlotStates, 64), states);
  EXPECT_EQ(bytes(kSlotOwners, 128), owners);
  EXPECT_EQ(bytes(kSlotEmitters, 256), blocks);
  EXPECT_EQ(word(kLastOwner), 77u) << "nothing started";
  // Slot 9 freed is the next start's.
  call(kRelease, {9});
  EXPECT_EQ(state(9), 0);
  EXPECT_EQ(owner(9), -1);
  start(2);
  EXPECT_EQ(state(9), 1);
  EXPECT_EQ(owner(9), 2);
}

TEST_F(SlotsTest, ReleaseAllFreesEverySlotsBlocksThenWaitsForDrawing) {
  reset(0);
  use_two_templates(*this);
  start(1);
  const u32 first_block = block(0), first_pool = copy(0, 1).particles;
  start(2);
  call(kReleaseAll);
  EXPECT_EQ(active_slots(), 0u);
  for (u32 s = 0; s < kSlots; ++s) EXPECT_EQ(owner(s), -1) << s;
  EXPECT_EQ(word(kSyncCount), 1u);
  // The heap has them back: the same start lands where the first did.
  start(1);
  EXPECT_EQ(block(0), first_block);
  EXPECT_EQ(copy(0, 1).particles, first_pool);
}

// Copy 0 with two particles, both placed and flying after three frames.
void start_flying(EffectsTest& t) {
  t.reset(1);
  t.edit(0, [](Template& e) {
    e.count = 2;
    e.emit_frames = 100;
  });
  t.start(1);
  t.stages(3);
}

// After a stop of owner 1 (with `kill`): the frames in which either of its particles is still
// drawn, with the slot released after them and another owner's effect left running.
void stop_and_count_draws(EffectsTest& t, s32 kill, u32 drawn_after_stop) {
  start_flying(t);
  ASSERT_EQ(t.particle(0, 0, 0).delay, 0);
  ASSERT_EQ(t.particle(0, 0, 1).delay, 0);
  const u16 lives[2] = {t.particle(0, 0, 0).life, t.particle(0, 0, 1).life};
  t.start(2);  // another owner's effect runs on
  t.stop(1, kill);
  EXPECT_EQ(t.copy(0, 0).emit_frames, 0);
  EXPECT_EQ(t.copy(1, 0).emit_frames, 100);
  for (u32 p = 0; p < 2; ++p) EXPECT_EQ(t.particle(0, 0, p).life, kill ? 1 : lives[p]) << p;
  u32 drawn = 0;
  for (u32 f = 0; f < 40 && t.state(0) == 1; ++f) {
    t.clear_scene();
    t.stage();
    const auto at_one = t.entry_packets(1);
    for (u32 p = 0; p < 2; ++p) {
      if (std::find(at_one.begin(), at_one.end(), t.quad_address(0, 0, p)) != at_one.end()) {
        ++drawn;
        break;
      }
    }
  }
  EXPECT_EQ(drawn, drawn_after_stop);
  EXPECT_EQ(t.state(0), 0) << "released once nothing is alive";
  EXPECT_EQ(t.state(1), 1);
}

// The particles' lives after three frames are 26 and 27: they finish them.
TEST_F(SlotsTest, AStopWithoutTheKillLetsTheLiveParticlesFinish) {
  stop_and_count_draws(*this, 0, 26);
}

TEST_F(SlotsTest, AStopWithTheKillEndsEveryParticleAtItsNextUpdateUndrawn) {
  stop_and_count_draws(*this, 1, 0);
}

// A stop for owner -1 matches the free slots, whose block pointers are stale: they are left.
TEST_F(SlotsTest, AStopForNoOwnerLeavesTheFreeSlotsOldBlocksAlone) {
  reset(0);
  edit(0, [](Template& e) { e.count = 1; });
  start(0);
  const u32 old = block(0);
  call(kRelease, {0});
  const auto before = bytes(old, 8);
  stop(-1, 1);
  EXPECT_EQ(bytes(old, 8), before);
  EXPECT_EQ(bytes(0x80000000, 8), std::vector<u8>(8, 0)) << "nor through a null block";
}

TEST_F(SlotsTest, TheRandomDrawScalesTheConsolesRandomNumberToItsRange) {
  Random r{1};
  for (const s32 range : {0, 1, 4095, 256, 1000}) {
    const s32 want = r.below(range);
    EXPECT_EQ(static_cast<s32>(call(kRandom, {u(range)})), want) << range;
  }
  EXPECT_EQ(word(kRandSeed), r.seed);
}

TEST_F(SlotsTest, TheClampedAddStopsAtZeroGoingDownAndAt255GoingUp) {
  struct Case {
    s32 value, delta, sum;
  };
  for (const Case c : {Case{250, 10, 255}, Case{3, -4, 0}, Case{100, 20, 120}, Case{100, -20, 80},
                       Case{255, 0, 255}, Case{0, -1, 0}, Case{5, -5, 0}, Case{245, 10, 255},
                       Case{246, 10, 255}}) {
    EXPECT_EQ(static_cast<s32>(call(kClampedAdd, {u(c.value), u(c.delta)})), c.sum)
        << c.value << " + " << c.delta;
  }
}

}  // namespace
}  // namespace field_effects_test
